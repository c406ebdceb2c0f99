#pragma once
// The frame of one document window inside the main window's MDI area. It
// holds one view, is captioned with the document's title and asks the
// document before it closes.

#include "CCmdTarget.h"

#include <QMdiSubWindow>

class CDocument;
class CView;

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
public:
    CMDIChildWnd();

    CView* GetActiveView() const { return m_pView; }
    CDocument* GetActiveDocument() const;
    void SetView(CView* pView);

    // Runs the view's first update, then shows and activates the frame.
    void InitialUpdateFrame();
    void ActivateFrame();
    void OnUpdateFrameTitle();
    // The client area becomes clientWidth by clientHeight, as far as the MDI
    // area holds it: the frame is never made larger than the area.
    void SetClientSize(int clientWidth, int clientHeight);
    // The MDI area is now of this size, or its windows were arranged: a frame
    // still at the size its client asked for follows the area up to that
    // size, and no frame reaches beyond the area.
    void FitInto(const QSize& area);
    QSize sizeHint() const override;
    // Hides the frame at once and deletes it once pending events are handled,
    // so a command or close event running inside it can still return.
    void DestroyFrame();
    bool IsBeingDestroyed() const { return m_bDestroying; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static void FitSpan(int& start, int& length, int room, int least);

    CView* m_pView = nullptr;
    bool m_bDestroying = false;
    QSize m_wantedSize;  // the frame's size for the client size asked for
    QSize m_givenSize;   // what the frame got of it; another size means it was arranged since
};
