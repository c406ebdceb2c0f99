#include "CFreeSelector.h"

bool CFreeSelector::OnLButtonDown(POINT point)
{
    // A press while still tracking means the view missed the release (it
    // happened outside the view): the stroke goes on.
    if (!m_bTracking)
        StartSelection();
    AddPoint(point);
    return true;
}

bool CFreeSelector::OnLButtonUp(POINT /*point*/)
{
    // A closed stroke is never marked empty, however short: drawing and
    // copying ignore the ones too short for them.
    m_bEmpty = false;
    m_bTracking = false;
    if (m_points.empty())
        return false;
    // A copy, not a reference into the list, which may move as it grows.
    const POINT first = m_points.front();
    m_points.push_back(first);
    return true;
}

bool CFreeSelector::OnMouseMove(POINT point)
{
    if (!m_bTracking)
        return false;
    AddPoint(point);
    return true;
}

bool CFreeSelector::OnRButtonDown(POINT point)
{
    return CSelectorNoOp(point);
}

void CFreeSelector::Draw(CDC* pDC)
{
    DrawPolyline(pDC, 4);
}

BYTE CFreeSelector::GetKind()
{
    return SELECTOR_FREE;
}

void CFreeSelector::AddPoint(POINT point)
{
    m_points.push_back(point);
    WidenBounds(point);
}
