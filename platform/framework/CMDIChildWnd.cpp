#include "CMDIChildWnd.h"

#include "CDocument.h"
#include "CMDIFrameWnd.h"
#include "CView.h"
#include "CWinApp.h"

#include <QCloseEvent>
#include <QLayout>

CMDIChildWnd::CMDIChildWnd()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CDocument* CMDIChildWnd::GetActiveDocument() const
{
    return m_pView ? m_pView->GetDocument() : nullptr;
}

void CMDIChildWnd::SetView(CView* pView)
{
    m_pView = pView;
    setWidget(pView);
}

void CMDIChildWnd::InitialUpdateFrame()
{
    if (m_pView)
        m_pView->OnInitialUpdate();
    OnUpdateFrameTitle();
    show();
    ActivateFrame();
}

void CMDIChildWnd::ActivateFrame()
{
    if (isMinimized())
        showNormal();
    if (CMDIFrameWnd* mainFrame = AfxGetMainWnd())
        mainFrame->MDIActivate(this);
}

void CMDIChildWnd::OnUpdateFrameTitle()
{
    if (CDocument* document = GetActiveDocument())
        setWindowTitle(document->GetTitle());
    if (CMDIFrameWnd* mainFrame = AfxGetMainWnd())
        mainFrame->OnUpdateFrameTitle();
}

void CMDIChildWnd::SetClientSize(int width, int height)
{
    if (!m_pView)
        return;
    // A fixed-size widget is what keeps the sub-window's border from resizing it.
    m_pView->setFixedSize(qMax(width, 0), qMax(height, 0));
    if (layout())
        layout()->activate();
    adjustSize();
}

void CMDIChildWnd::DestroyFrame()
{
    if (m_bDestroying)
        return;
    m_bDestroying = true;
    hide();
    if (CMDIFrameWnd* mainFrame = AfxGetMainWnd())
        mainFrame->OnChildFrameDestroyed(this);
    deleteLater();
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    if (m_bDestroying) {
        event->accept();
        return;
    }
    // Closing is the document's decision; if it agrees it destroys this frame.
    event->ignore();
    CDocument* document = GetActiveDocument();
    if (!document)
        DestroyFrame();
    else if (document->SaveModified())
        document->OnCloseDocument();
}
