#pragma once
// What the polygon and the free-area selectors share: a selection that is a
// closed outline of mouse points, kept with the points' bounding box, drawn
// as a dotted polyline, and copied by rasterising the outline over its box.

#include "CSelector.h"

#include <vector>

// Bounds of an empty box: the first point counted sets all four.
constexpr std::int32_t BOUNDS_INIT_MIN = 2000000000;
constexpr std::int32_t BOUNDS_INIT_MAX = -2000000000;

class CPointListSelector : public CSelector {
public:
    // Refuses (false, solver untouched) an empty selection, one of fewer than
    // three points and the closing one, one whose box is too large to copy,
    // and one whose canvas or matrix cannot be had.
    bool CopyRegion(CImageBuffer* image, CBlendSolver* solver) override;
    bool HasSomethingToCopy() const override;

    std::vector<POINT> m_points;
    std::int32_t m_nMinX = BOUNDS_INIT_MIN;
    std::int32_t m_nMinY = BOUNDS_INIT_MIN;
    std::int32_t m_nMaxX = BOUNDS_INIT_MAX;
    std::int32_t m_nMaxY = BOUNDS_INIT_MAX;

protected:
    void StartSelection();
    void WidenBounds(POINT point);
    void DrawPolyline(CDC* pDC, std::size_t minimumPoints) const;
};
