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

void CMDIChildWnd::SetClientSize(int clientWidth, int clientHeight)
{
    const QMargins decorations = contentsMargins();
    m_wantedSize = QSize(qMax(clientWidth, 0) + decorations.left() + decorations.right(),
                         qMax(clientHeight, 0) + decorations.top() + decorations.bottom());
    if (!parentWidget())
        return;
    const QSize area = parentWidget()->size();
    resize(m_wantedSize.boundedTo(area).expandedTo(minimumSizeHint()));
    m_givenSize = size();
    // Wholly inside the area, moved back from its far edges as far as needed.
    move(qBound(0, x(), qMax(area.width() - width(), 0)), qBound(0, y(), qMax(area.height() - height(), 0)));
}

QSize CMDIChildWnd::sizeHint() const
{
    // What a cascade gives each window.
    if (!m_wantedSize.isValid() || !parentWidget())
        return QMdiSubWindow::sizeHint();
    return m_wantedSize.boundedTo(parentWidget()->size()).expandedTo(minimumSizeHint());
}

void CMDIChildWnd::FitInto(const QSize& area)
{
    if (isMinimized() || !m_wantedSize.isValid())
        return;
    // A frame arranged since it was sized keeps its size wherever the area allows.
    const bool following = size() == m_givenSize;
    const QSize wanted = (following ? m_wantedSize : size()).boundedTo(area);
    const QSize least = minimumSizeHint();
    int left = x();
    int top = y();
    int width = wanted.width();
    int height = wanted.height();
    FitSpan(left, width, area.width(), least.width());
    FitSpan(top, height, area.height(), least.height());
    setGeometry(left, top, width, height);
    if (following)
        m_givenSize = size();
}

// From where it starts a span takes the room up to the far edge, and moves
// back only where that room is less than its least length.
void CMDIChildWnd::FitSpan(int& start, int& length, int room, int least)
{
    start = qMax(start, 0);
    if (start + length <= room)
        return;
    if (room - start >= least)
        length = room - start;
    else
        start = qMax(room - length, 0);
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
