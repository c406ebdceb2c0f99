#pragma once
// A window that shows a document inside a child frame. Painting composes
// what the window system asks for through OnDraw, on a bitmap of the client
// area's size kept from paint to paint, one rectangle of the exposed region
// at a time with the device context clipped to it, and then puts it on the
// screen in one copy.

#include "AfxRes.h"
#include "CBitmap.h"
#include "CCmdTarget.h"

#include <QWidget>

class CDC;
class CDocument;
class CMDIChildWnd;

class CView : public QWidget, public CCmdTarget {
public:
    CView();

    CDocument* GetDocument() const { return m_pDocument; }
    CMDIChildWnd* GetParentFrame() const;

    // Once, after the document has been opened or created and before the frame shows.
    virtual void OnInitialUpdate();
    // The document changed (CDocument::UpdateAllViews); repaints the whole view.
    virtual void OnUpdate(CView* pSender);
    virtual void OnDraw(CDC* pDC);

    // A box owned by this view; the application title when caption is empty.
    int MessageBox(const QString& text, const QString& caption = {}, UINT type = MB_OK);
    // The whole client area is repainted once pending events are handled.
    void Invalidate();

protected:
    // Gives bitmap the client area's size, keeping its pixels when it has it
    // already; false when it cannot be made.
    bool SizeToClient(CBitmap& bitmap) const;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
    CBitmap m_surface;  // the composed frame; only the parts just painted are current
};
