#include "CPolygonSelector.h"

// While tracking, the list holds the vertices and then the rubber-band
// point, which follows the mouse and is never counted in the bounds.

bool CPolygonSelector::OnLButtonDown(POINT point)
{
    if (!m_bTracking) {
        StartSelection();
        m_points.push_back(point);
    }
    m_points.back() = point;
    m_points.push_back(point);
    WidenBounds(point);
    return true;
}

bool CPolygonSelector::OnLButtonUp(POINT point)
{
    return CSelectorNoOp(point);
}

bool CPolygonSelector::OnMouseMove(POINT point)
{
    if (!m_bTracking || m_points.empty())
        return false;
    m_points.back() = point;
    return true;
}

bool CPolygonSelector::OnRButtonDown(POINT /*point*/)
{
    m_bTracking = false;
    // Three vertices and the closing point make the smallest polygon.
    m_bEmpty = m_points.size() < 4;
    if (m_points.empty())
        return false;
    m_points.back() = m_points.front();
    return true;
}

void CPolygonSelector::Draw(CDC* pDC)
{
    DrawPolyline(pDC, 2);
}

BYTE CPolygonSelector::GetKind()
{
    return SELECTOR_POLYGON;
}
