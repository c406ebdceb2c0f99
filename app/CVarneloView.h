#pragma once
// The view of an image document: the image unscaled at the client origin,
// the selection's outline and the floating paste drawn over it. The mouse
// goes to the view's selector, or, while the view holds none and a paste
// floats, to the paste layer, which then works on this view's document.

#include "CView.h"
#include "WinTypes.h"

#include <memory>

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
    // Image, then selection outline, then the floating paste.
    void OnDraw(CDC* pDC) override;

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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ChooseSelector(std::unique_ptr<CSelector> selector);
    void UpdateSelectorMark(CCmdUI* pCmdUI, BYTE kind) const;
    void PointPasteLayerHere() const;
    void RepaintIf(bool needed);
    bool IsInClientArea(POINT point) const;
};
