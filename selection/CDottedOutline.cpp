#include "CDottedOutline.h"

#include "CDC.h"

CDottedOutline::CDottedOutline(CDC* pDC)
    : m_pDC(pDC)
    , m_nSavedState(pDC->SaveDC())
{
    m_pDC->SelectStockObject(NULL_BRUSH);
    m_pDC->SetROP2(R2_XORPEN);
    m_pDC->SetBkMode(TRANSPARENT);
    m_pen.CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    m_pDC->SelectObject(&m_pen);
}

CDottedOutline::~CDottedOutline()
{
    // The pen may go only once the restored state no longer selects it.
    m_pDC->RestoreDC(m_nSavedState);
    m_pen.DeleteObject();
}
