#pragma once
// Selects an axis-aligned rectangle by dragging with the left button.

#include "CSelector.h"

class CxImage;

class CRectangleSelector : public CSelector {
public:
    bool OnLButtonDown(POINT point) override;
    bool OnLButtonUp(POINT point) override;
    bool OnMouseMove(POINT point) override;
    bool OnRButtonDown(POINT point) override;
    // Refuses (false, solver untouched) a box too large to copy and one whose
    // matrix cannot be had.
    bool CopyRegion(CImageBuffer* image, CBlendSolver* solver) override;
    void Draw(CDC* pDC) override;
    BYTE GetKind() override;

    // (left, top) is where the drag began, (right, bottom) its latest point,
    // unordered while dragging up or to the left. Both start at (0, 0) so a
    // release that reaches a fresh selector judges defined corners.
    RECT m_rect{};

private:
    bool IsAccepted() const;
    void FillRing(CBlendSolver* solver, const CxImage& image, const RECT& box) const;
};
