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
    // The client area becomes width by height and the border no longer resizes it.
    void SetClientSize(int width, int height);
    // Hides the frame at once and deletes it once pending events are handled,
    // so a command or close event running inside it can still return.
    void DestroyFrame();
    bool IsBeingDestroyed() const { return m_bDestroying; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CView* m_pView = nullptr;
    bool m_bDestroying = false;
};
