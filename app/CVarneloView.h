#pragma once
// The view of an image document: the image unscaled at the client origin,
// the selection's outline and the floating paste drawn over it. The mouse
// goes to the view's selector, or, while the view holds none and a paste
// floats, to the paste layer, which then works on this view's document.
//
// The view keeps what its client area shows of the image ready for the
// screen, made again only when the image or the view's size changes, and a
// change to an outline or to the floating paste repaints only what it
// covered and what it covers now.

#include "CBitmap.h"
#include "CView.h"
#include "WinTypes.h"

#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

class CSelector;
class CVarneloDoc;

class CVarneloView : public CView {
public:
    CVarneloView();
    ~CVarneloView() override;

    static CView* CreateObject();

    CVarneloDoc* GetDocument() const;
    const CMessageMap* GetMessageMap() const override;

    // Sizes the document's frame so that the whole image shows.
    void OnInitialUpdate() override;
    // The document's image changed: shown afresh, all of it.
    void OnUpdate(CView* pSender) override;
    // Image, then selection outline, then the floating paste.
    void OnDraw(CDC* pDC) override;

    // Runs a change to the floating paste, which shows in every image view;
    // when it answers true each view repaints what the paste covered before
    // and covers now. Returns the change's answer.
    static bool ChangeFloatingPaste(const std::function<bool()>& change);

    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnMouseMove(POINT point);
    void OnRButtonDown(POINT point);

    void OnSelectorRectangle();
    void OnUpdateSelectorRectangle(CCmdUI* pCmdUI);
    void OnSelectorPolygon();
    void OnUpdateSelectorPolygon(CCmdUI* pCmdUI);
    void OnSelectorFree();
    void OnUpdateSelectorFree(CCmdUI* pCmdUI);
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnFileSaveAs();

    std::unique_ptr<CSelector> m_pSelector;  // null before the first selector command and after Paste

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ChooseSelector(std::unique_ptr<CSelector> selector);
    bool CopySelection();
    void UpdateSelectorMark(CCmdUI* pCmdUI, BYTE kind) const;
    void PointPasteLayerHere() const;
    bool IsInClientArea(POINT point) const;

    // Runs a change to the selection; when it answers true the view
    // repaints what the outline covered before and covers now.
    void ChangeSelection(const std::function<bool()>& change);
    // The points through which the selection's outline is drawn.
    std::vector<POINT> SelectionOutline() const;
    QRegion FloatingPasteArea() const;

    // The background and the image, as far as the device context's clip box reaches.
    void DrawImage(CDC* pDC) const;
    bool RefreshScreenCopy();

    CBitmap m_screenCopy;           // the client area showing the image alone
    bool m_bScreenCopyStale = true;
};
