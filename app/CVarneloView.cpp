#include "CVarneloView.h"

#include "CMDIChildWnd.h"
#include "CVarneloDoc.h"

#include <new>

CView* CVarneloView::CreateObject()
{
    return new (std::nothrow) CVarneloView;
}

CVarneloDoc* CVarneloView::GetDocument() const
{
    return static_cast<CVarneloDoc*>(CView::GetDocument());
}

void CVarneloView::OnInitialUpdate()
{
    const CVarneloDoc* document = GetDocument();
    if (CMDIChildWnd* frame = GetParentFrame(); frame && document)
        frame->SetClientSize(document->m_current.m_image.GetWidth(), document->m_current.m_image.GetHeight());
}

void CVarneloView::OnDraw(CDC* pDC)
{
    if (const CVarneloDoc* document = GetDocument())
        document->m_current.Draw(pDC);
}
