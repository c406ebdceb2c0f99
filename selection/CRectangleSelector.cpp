/*
 * Implements dragging out a rectangle and copying its pixels into a blend solver. The left press
 * anchors one corner, and the moves and the release set the opposite corner. CopyRegion normalises
 * the corners, marks the cells strictly inside as interior and the border ring as boundary, then
 * stores them with the five-point closed outline and the box's centre.
 */
#include "CRectangleSelector.h"

#include "CBlendSolver.h"
#include "CDC.h"
#include "CDottedOutline.h"
#include "CImageBuffer.h"
#include "RegionCopy.h"
#include "SourcePixel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

bool CRectangleSelector::OnLButtonDown(POINT point)
{
    m_bEmpty = false;
    m_rect = RECT{point.x, point.y, point.x, point.y};
    m_bTracking = true;
    return true;
}

bool CRectangleSelector::OnLButtonUp(POINT point)
{
    m_rect.right = point.x;
    m_rect.bottom = point.y;
    m_bTracking = false;
    // A drag up or to the left, or one of zero width or height, is refused; from (5,5) to (3,9)
    // fails because right 3 is not greater than left 5.
    m_bEmpty = !IsAccepted();
    return true;
}

bool CRectangleSelector::OnMouseMove(POINT point)
{
    if (!m_bTracking)
        return false;
    m_rect.right = point.x;
    m_rect.bottom = point.y;
    return true;
}

bool CRectangleSelector::OnRButtonDown(POINT point)
{
    return CSelectorNoOp(point);
}

BYTE CRectangleSelector::GetKind()
{
    return SELECTOR_RECTANGLE;
}

bool CRectangleSelector::IsAccepted() const
{
    return m_rect.right > m_rect.left && m_rect.bottom > m_rect.top;
}

void CRectangleSelector::Draw(CDC* pDC)
{
    if (m_bEmpty)
        return;
    CDottedOutline style(pDC);
    pDC->Rectangle(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
}

bool CRectangleSelector::CopyRegion(CImageBuffer* image, CBlendSolver* solver)
{
    const RECT box{std::min(m_rect.left, m_rect.right), std::min(m_rect.top, m_rect.bottom),
                   std::max(m_rect.left, m_rect.right), std::max(m_rect.top, m_rect.bottom)};
    // Both edges count, so 10 to 20 gives 11 cells. Working in 64 bits keeps the subtraction from
    // overflowing before IsCopyableBox judges it.
    const std::int64_t w = std::int64_t(box.right) - box.left + 1;
    const std::int64_t h = std::int64_t(box.bottom) - box.top + 1;
    if (!IsCopyableBox(w, h))
        return false;
    const CxImage& source = image->m_image;
    CBlendSolver staged;
    // The grid is sized before any cell is set, since cells are addressed relative to the box.
    staged.ResizeGrid(int(w), int(h));

    // Interior first, column by column, so the solver numbers the unknowns
    // in the order its matrix expects.
    for (int x = box.left + 1; x < box.right; ++x)
        for (int y = box.top + 1; y < box.bottom; ++y) {
            const RGBQUAD colour = SourcePixel(source, x, y);
            // Box-relative coordinates put interior cells at 1 to w - 2 across and 1 to h - 2
            // down.
            staged.SetCellRGB(x - box.left, y - box.top, CELL_INTERIOR, &colour);
        }
    // The ring is filled after the interior and in its own order.
    FillRing(&staged, source, box);

    return StoreRegion(staged,
                       {{box.left, box.top}, {box.left, box.bottom}, {box.right, box.bottom},
                        {box.right, box.top}, {box.left, box.top}},
                       POINT{box.left + int(w / 2), box.top + int(h / 2)}, solver);
}

// Walks the border anticlockwise from the top-left corner, each cell once.
void CRectangleSelector::FillRing(CBlendSolver* solver, const CxImage& image, const RECT& box) const
{
    const auto setBoundary = [&](int x, int y) {
        const RGBQUAD colour = SourcePixel(image, x, y);
        solver->SetCellRGB(x - box.left, y - box.top, CELL_BOUNDARY, &colour);
    };
    // The left side runs top to bottom with both of its corners; a 3x3 box sets 3 + 2 + 2 + 1 = 8
    // cells in all, which is 2w + 2h - 4.
    for (int y = box.top; y <= box.bottom; ++y)
        setBoundary(box.left, y);
    // The bottom runs from the second column through the bottom-right corner.
    for (int x = box.left + 1; x <= box.right; ++x)
        setBoundary(x, box.bottom);
    // The right side runs upward through the top-right corner.
    for (int y = box.bottom - 1; y >= box.top; --y)
        setBoundary(box.right, y);
    // The top runs back leftward and stops before the top-left corner, which is already set.
    for (int x = box.right - 1; x > box.left; --x)
        setBoundary(x, box.top);
}
