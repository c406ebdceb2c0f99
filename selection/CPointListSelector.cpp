/*
 * Implements what the point-list selectors share: starting a fresh outline, widening its bounding
 * box, drawing it in the dotted XOR style, and copying the enclosed pixels. CopyRegion rasterises
 * the outline with CRegionMask over the box, fills a staged solver from the image, and hands it to
 * StoreRegion with the box's centre.
 */
#include "CPointListSelector.h"

#include "CBlendSolver.h"
#include "CDC.h"
#include "CDottedOutline.h"
#include "CImageBuffer.h"
#include "CRegionMask.h"
#include "RegionCopy.h"

bool CPointListSelector::CopyRegion(CImageBuffer* image, CBlendSolver* solver)
{
    if (!HasSomethingToCopy())
        return false;
    CRegionMask mask;
    CBlendSolver staged;
    // The solver passed in is touched only by StoreRegion, and only after the mask is built and
    // filled.
    if (!mask.Build(m_points, RECT{m_nMinX, m_nMinY, m_nMaxX, m_nMaxY}) || !mask.FillGrid(&staged, image->m_image))
        return false;
    // A box starting at x 10 with a width of 21 has its centre at 10 + 10 = 20.
    return StoreRegion(staged, m_points, POINT{m_nMinX + mask.Width() / 2, m_nMinY + mask.Height() / 2}, solver);
}

// Three points and the closing one make the smallest outline.
bool CPointListSelector::HasSomethingToCopy() const
{
    return !m_bEmpty && m_points.size() >= 4;
}

void CPointListSelector::StartSelection()
{
    m_points.clear();
    m_nMinX = m_nMinY = BOUNDS_INIT_MIN;
    m_nMaxX = m_nMaxY = BOUNDS_INIT_MAX;
    m_bEmpty = false;
    m_bTracking = true;
}

void CPointListSelector::WidenBounds(POINT point)
{
    if (point.x < m_nMinX)
        m_nMinX = point.x;
    if (point.y < m_nMinY)
        m_nMinY = point.y;
    if (point.x > m_nMaxX)
        m_nMaxX = point.x;
    if (point.y > m_nMaxY)
        m_nMaxY = point.y;
}

void CPointListSelector::DrawPolyline(CDC* pDC, std::size_t minimumPoints) const
{
    if (m_bEmpty || m_points.size() < minimumPoints)
        return;
    // The style restores the device context when it goes out of scope after the polyline.
    CDottedOutline style(pDC);
    pDC->Polyline(m_points.data(), int(m_points.size()));
}
