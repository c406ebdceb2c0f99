#include "CMDIChildWnd.h"

#include "AfxRes.h"
#include "CDocument.h"
#include "CMDIFrameWnd.h"
#include "CResources.h"
#include "CView.h"
#include "CWinApp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>

namespace {

// The system menu's commands, known by the texts Qt gives them, with the
// prompt each shows in the status bar while highlighted.
void SetSystemMenuPrompts(QMenu* menu)
{
    const struct {
        const char* text;
        UINT prompt;
    } commands[] = {
        {"&Restore", AFX_IDS_SCRESTORE}, {"&Move", AFX_IDS_SCMOVE},
        {"&Size", AFX_IDS_SCSIZE},       {"Mi&nimize", AFX_IDS_SCMINIMIZE},
        {"Ma&ximize", AFX_IDS_SCMAXIMIZE}, {"&Close", AFX_IDS_SCCLOSE},
    };
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        for (const auto& command : commands) {
            if (action->text() == command.text)
                action->setStatusTip(CResources::String(command.prompt));
        }
    }
}

} // namespace

CMDIChildWnd::CMDIChildWnd()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetSystemMenuPrompts(systemMenu());
    if (systemMenu())
        systemMenu()->installEventFilter(this);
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

bool CMDIChildWnd::eventFilter(QObject* watched, QEvent* event)
{
    // The system menu is a window of its own, so its prompts would stop
    // there; passed on here they travel up to the main window's status bar.
    if (watched == systemMenu() && event->type() == QEvent::StatusTip) {
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    return QMdiSubWindow::eventFilter(watched, event);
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
