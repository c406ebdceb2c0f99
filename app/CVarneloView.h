#pragma once
// The view of an image document. For now it shows the image and sizes its
// frame to it; selection, pasting and the view's commands come with it later.

#include "CView.h"

class CVarneloDoc;

class CVarneloView : public CView {
public:
    static CView* CreateObject();

    CVarneloDoc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
};
