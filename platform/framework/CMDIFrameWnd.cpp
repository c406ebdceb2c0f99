/*
 * Implements the main window: it reads its title, icon, menu and accelerators from the resource
 * tables, creates the MDI area and tracks which document window is active, swapping the menu bar
 * for the active document type's menu. Each command number gets one QAction, made on first use.
 * Menu clicks, shortcuts and bar updates all pass through UpdateCommand and ExecuteCommand, which
 * walk the route: view, document, child frame, application, this frame. Input events, commands and
 * activation changes restart a zero-interval timer that refreshes the registered bars once pending
 * events are handled. LoadFrame must run first, because several methods use the MDI area without
 * checking it.
 */
#include "CMDIFrameWnd.h"

#include "AfxRes.h"
#include "CControlBar.h"
#include "CDocManager.h"
#include "CDocument.h"
#include "CMDIChildWnd.h"
#include "CMultiDocTemplate.h"
#include "CResources.h"
#include "CView.h"
#include "CWinApp.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>

namespace {

// The first newline-separated field of the command's string is its status-bar prompt: "Open a
// file\nOpen" gives "Open a file".
QString PromptOf(UINT id)
{
    return CResources::String(id).section('\n', 0, 0);
}

// The second field becomes the tooltip: "Open a file\nOpen" gives "Open", and a string without a
// newline gives an empty tip.
QString TipOf(UINT id)
{
    return CResources::String(id).section('\n', 1, 1);
}

// Events that count as user activity and so schedule a refresh of the bars' command states.
bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        return true;
    default:
        return false;
    }
}

// A radio mark is drawn for actions of an exclusive group; a group of its
// own gives the look without tying the action to any other.
void ShowAsRadio(QAction* action, bool radio)
{
    // ExclusiveOptional leaves the lone action free to be unchecked again.
    if (radio && !action->actionGroup()) {
        // The group is a child of the action and is deleted with it.
        auto* group = new QActionGroup(action);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(action);
    } else if (!radio && action->actionGroup()) {
        // Removing the action leaves actionGroup() null, so a later radio state makes a fresh
        // group.
        action->actionGroup()->removeAction(action);
    }
}

} // namespace

CMDIFrameWnd::CMDIFrameWnd()
{
    // Bars are shown and hidden from the View menu, not from a menu of Qt's own.
    setContextMenuPolicy(Qt::NoContextMenu);
    // A single-shot timer with zero interval fires once the pending events are handled, so many
    // triggers before then cause a single bar refresh.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { OnIdleUpdateCmdUI(); });
    // The application-wide filter sees events for every widget, including resizes of the MDI
    // viewport.
    qApp->installEventFilter(this);
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    qApp->removeEventFilter(this);
    // Documents outliving their windows would point at deleted views.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->GetDocManager()->CloseAllDocuments();
        // This keeps the application from holding a pointer to a deleted frame.
        app->m_pMainWnd = nullptr;
    }
    // Qt's own teardown still activates and hides sub-windows; this frame
    // no longer listens by then.
    if (m_pMdiArea)
        m_pMdiArea->disconnect(this);
}

bool CMDIFrameWnd::LoadFrame(UINT idResource)
{
    m_nIDResource = idResource;
    // The first field of the template string is the frame's own title.
    m_strTitle = CResources::String(idResource).section('\n', 0, 0);
    setWindowIcon(CResources::Icon(idResource));
    // The menu and the accelerator table must both exist. The && skips loading accelerators when
    // the menu is missing.
    if (!CResources::Menu(idResource) || !LoadAccelTable(idResource))
        return false;
    ShowMenu(idResource);
    // No document is active yet, so the caption is the bare title.
    OnUpdateFrameTitle();
    // OnCreate is virtual, so a derived frame can add its bars there after the MDI area is made.
    return OnCreate() != -1;
}

int CMDIFrameWnd::OnCreate()
{
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_pMdiArea);
    // Activation by clicking reaches the frame through this signal. MDIActivate sets the active
    // child itself.
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* window) { OnSubWindowActivated(window); });
    return 0;
}

const CMessageMap* CMDIFrameWnd::GetMessageMap() const
{
    // The map chains to CCmdTarget's map. All three Window commands share one update handler.
    static const CMessageMap map{CCmdTarget::GetMessageMap(), {
        ON_COMMAND(ID_VIEW_TOOLBAR, &CMDIFrameWnd::OnViewToolbar),
        ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CMDIFrameWnd::OnUpdateViewToolbar),
        ON_COMMAND(ID_VIEW_STATUS_BAR, &CMDIFrameWnd::OnViewStatusBar),
        ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CMDIFrameWnd::OnUpdateViewStatusBar),
        ON_COMMAND(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnWindowCascade),
        ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
        ON_COMMAND(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnWindowTile),
        ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
        ON_COMMAND(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnWindowArrange),
        ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnUpdateMDIWindowCmd),
    }};
    return &map;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const
{
    return m_pActiveChild ? m_pActiveChild->GetActiveDocument() : nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> frames;
    if (!m_pMdiArea)
        return frames;
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        // Sub-windows that are not CMDIChildWnd are skipped. So are frames being destroyed, which
        // are already hidden and waiting for deletion.
        auto* frame = dynamic_cast<CMDIChildWnd*>(window);
        if (frame && !frame->IsBeingDestroyed())
            frames.push_back(frame);
    }
    return frames;
}

void CMDIFrameWnd::AddChildFrame(CMDIChildWnd* pFrame, const QIcon& icon)
{
    pFrame->setWindowIcon(icon);
    // The frame's own window flags are passed on, so the area keeps them.
    m_pMdiArea->addSubWindow(pFrame, pFrame->windowFlags());
    pFrame->hide();  // shown once its document is ready
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* pFrame)
{
    m_pMdiArea->setActiveSubWindow(pFrame);
    // Setting m_pActiveChild here makes the activation signal, if it follows, see the same frame
    // and return early. ActiveChildChanged therefore runs once.
    m_pActiveChild = pFrame;
    ActiveChildChanged();
    activateWindow();
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* window)
{
    // Null only means the program lost the focus; the document window stays the active one.
    auto* frame = dynamic_cast<CMDIChildWnd*>(window);
    // Returning on the same frame avoids rebuilding the menu and title on repeated activation.
    if (!frame || frame->IsBeingDestroyed() || frame == m_pActiveChild)
        return;
    m_pActiveChild = frame;
    ActiveChildChanged();
}

void CMDIFrameWnd::OnChildFrameDestroyed(CMDIChildWnd* pFrame)
{
    if (pFrame != m_pActiveChild)
        return;
    m_pActiveChild = nullptr;
    // In this order the most recently activated window comes last, so the backward walk picks the
    // latest other frame that is still shown.
    const QList<QMdiSubWindow*> history = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* frame = dynamic_cast<CMDIChildWnd*>(*it);
        if (frame && !frame->IsBeingDestroyed() && !frame->isHidden()) {
            MDIActivate(frame);
            return;
        }
    }
    // With no window left, the frame's own menu and the bare title come back.
    ActiveChildChanged();
}

void CMDIFrameWnd::ActiveChildChanged()
{
    CDocument* document = GetActiveDocument();
    const CMultiDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    // With an active document whose template has menu 200, menu 200 is shown. When the template
    // number has no menu, the frame's own menu is used.
    const UINT menu = docTemplate ? docTemplate->GetResourceId() : m_nIDResource;
    ShowMenu(CResources::Menu(menu) ? menu : m_nIDResource);
    OnUpdateFrameTitle();
    m_idleTimer.start();
}

void CMDIFrameWnd::OnUpdateFrameTitle()
{
    CDocument* document = GetActiveDocument();
    // With the title "App" and document "Image1", the caption is "App - Image1".
    setWindowTitle(document ? m_strTitle + " - " + document->GetTitle() : m_strTitle);
}

QAction* CMDIFrameWnd::CommandAction(UINT id)
{
    // operator[] inserts a null entry on the first request for an id. The reference then stores
    // the new action in place, so each id has one QAction, owned by the frame.
    QAction*& action = m_actions[id];
    if (!action) {
        action = new QAction(this);
        action->setStatusTip(PromptOf(id));
        action->setToolTip(TipOf(id));
        // A triggered action goes through ExecuteCommand, so a menu click is checked and routed
        // the same way a key is.
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    }
    return action;
}

std::vector<CCmdTarget*> CMDIFrameWnd::CommandRoute() const
{
    std::vector<CCmdTarget*> route;
    // Without an active child, the route is only the application and this frame.
    if (m_pActiveChild) {
        if (CView* view = m_pActiveChild->GetActiveView())
            route.push_back(view);
        if (CDocument* document = m_pActiveChild->GetActiveDocument())
            route.push_back(document);
        route.push_back(m_pActiveChild);
    }
    if (CWinApp* app = AfxGetApp())
        route.push_back(app);
    route.push_back(const_cast<CMDIFrameWnd*>(this));
    return route;
}

void CMDIFrameWnd::UpdateCommand(CCmdUI& ui)
{
    const std::vector<CCmdTarget*> route = CommandRoute();
    for (CCmdTarget* target : route) {
        // The first target whose update handler takes this id decides the state.
        if (target->OnCmdMsg(ui.m_nID, &ui))
            return;
    }
    // With no update handler, a command that some target handles keeps the state the CCmdUI was
    // made with; a command nobody handles is disabled.
    const bool handled = std::any_of(route.begin(), route.end(), [&](const CCmdTarget* target) {
        return target->HasCommandHandler(ui.m_nID);
    });
    if (!handled)
        ui.Enable(false);
}

bool CMDIFrameWnd::ExecuteCommand(UINT id)
{
    CCmdUI ui(id);
    // The update handler decides first, so a key cannot run a command that the menu would show
    // disabled.
    UpdateCommand(ui);
    if (!ui.m_bEnabled)
        return false;
    // The bars are refreshed after the handler has run.
    m_idleTimer.start();
    // The handler may close windows or documents of the route; nothing of it is used afterwards.
    for (CCmdTarget* target : CommandRoute()) {
        // A null CCmdUI asks the target to run the command rather than update its state.
        if (target->OnCmdMsg(id, nullptr))
            return true;
    }
    return false;
}

void CMDIFrameWnd::UpdateAction(QAction* action)
{
    // Actions not made by CommandAction, such as submenu entries, are not in the map and are left
    // alone.
    const auto found = std::find_if(m_actions.begin(), m_actions.end(),
                                    [action](const auto& entry) { return entry.second == action; });
    if (found == m_actions.end())
        return;
    CCmdUI ui(found->first);
    UpdateCommand(ui);
    action->setEnabled(ui.m_bEnabled);
    // An action becomes checkable only once a handler sets a check, and it stays checkable
    // afterwards.
    if (ui.m_checked) {
        action->setCheckable(true);
        ShowAsRadio(action, ui.m_bRadio);
        action->setChecked(*ui.m_checked);
    }
}

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    for (const auto& [id, bar] : m_bars) {
        // bar.first reads as null once the bar widget is gone, and the updater may be null.
        if (bar.first && bar.second)
            bar.second->OnUpdateCmdUI(this);
    }
}

void CMDIFrameWnd::ShowMenu(UINT idResource)
{
    // Switching between documents of one type does not rebuild the menu bar.
    if (idResource == m_nMenuShown)
        return;
    const std::vector<MenuItemResource>* items = CResources::Menu(idResource);
    // An unknown number leaves the current menu in place.
    if (!items)
        return;
    m_nMenuShown = idResource;
    // The shared QActions in m_actions survive the clear and are reused by the new menus.
    menuBar()->clear();
    // A command from the old menu may still be on its way out of it.
    for (QMenu* menu : m_menus)
        menu->deleteLater();
    m_menus.clear();
    for (const MenuItemResource& item : *items) {
        auto* menu = new QMenu(item.text, menuBar());
        AddMenuItems(menu, item.popup);
        menuBar()->addMenu(menu);
        m_menus.push_back(menu);
    }
}

void CMDIFrameWnd::AddMenuItems(QMenu* menu, const std::vector<MenuItemResource>& items)
{
    // States are updated just before each menu opens. Each submenu gets its own connection through
    // the recursive call below.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions())
            UpdateAction(action);
    });
    for (const MenuItemResource& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            AddMenuItems(menu->addMenu(item.text), item.popup);
        } else {
            QAction* action = CommandAction(item.id);
            // One QAction can sit in several menus, so setText changes its text in all of them.
            action->setText(item.text);
            menu->addAction(action);
        }
    }
}

bool CMDIFrameWnd::LoadAccelTable(UINT idResource)
{
    const std::vector<AcceleratorResource>* table = CResources::Accelerators(idResource);
    if (!table)
        return false;
    for (const AcceleratorResource& entry : *table) {
        // The shortcuts are children of the frame, with Qt's default window scope.
        auto* shortcut = new QShortcut(entry.keys, this);
        const UINT id = entry.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { ExecuteCommand(id); });
    }
    return true;
}

void CMDIFrameWnd::RegisterBar(UINT id, QWidget* bar, CControlBar* updater)
{
    // Registering the same id again replaces the earlier bar.
    m_bars[id] = {bar, updater};
}

QWidget* CMDIFrameWnd::GetControlBar(UINT id) const
{
    const auto found = m_bars.find(id);
    return found == m_bars.end() ? nullptr : found->second.first;
}

QStatusBar* CMDIFrameWnd::MessageBar() const
{
    // qobject_cast gives null when the status-bar id holds some other widget.
    return qobject_cast<QStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
}

QString CMDIFrameWnd::GetMessageText() const
{
    const QStatusBar* bar = MessageBar();
    return bar ? bar->currentMessage() : QString();
}

void CMDIFrameWnd::SetMessageText(const QString& text)
{
    QStatusBar* bar = MessageBar();
    if (!bar)
        return;
    if (text.isEmpty())
        bar->clearMessage();
    else
        bar->showMessage(text);
    bar->repaint();   // now: the event loop will not run before the work is done
}

void CMDIFrameWnd::ToggleBar(UINT id)
{
    if (QWidget* bar = GetControlBar(id))
        bar->setVisible(bar->isHidden());
}

void CMDIFrameWnd::UpdateBarCheck(UINT id, CCmdUI* pCmdUI)
{
    QWidget* bar = GetControlBar(id);
    // A bar that is missing shows as disabled and unchecked.
    pCmdUI->Enable(bar != nullptr);
    pCmdUI->SetCheck(bar && !bar->isHidden());
}

void CMDIFrameWnd::OnViewToolbar() { ToggleBar(AFX_IDW_TOOLBAR); }
void CMDIFrameWnd::OnUpdateViewToolbar(CCmdUI* pCmdUI) { UpdateBarCheck(AFX_IDW_TOOLBAR, pCmdUI); }
void CMDIFrameWnd::OnViewStatusBar() { ToggleBar(AFX_IDW_STATUS_BAR); }
void CMDIFrameWnd::OnUpdateViewStatusBar(CCmdUI* pCmdUI) { UpdateBarCheck(AFX_IDW_STATUS_BAR, pCmdUI); }

void CMDIFrameWnd::OnWindowCascade()
{
    m_pMdiArea->cascadeSubWindows();
    // Qt's arrangement changes the frames' sizes, which FitInto takes as arranged, and each frame
    // is clamped to the area.
    FitChildFrames();
}

void CMDIFrameWnd::OnWindowTile()
{
    m_pMdiArea->tileSubWindows();
    FitChildFrames();
}

void CMDIFrameWnd::FitChildFrames()
{
    // The viewport is the visible client rectangle of the area, without its scroll bars.
    for (CMDIChildWnd* frame : GetChildFrames())
        frame->FitInto(m_pMdiArea->viewport()->size());
}

void CMDIFrameWnd::OnWindowArrange()
{
    // Minimised windows in a row along the bottom of the area, left to right.
    int x = 0;
    const int bottom = m_pMdiArea->viewport()->height();
    for (CMDIChildWnd* frame : GetChildFrames()) {
        // Three minimised frames 160 wide land at x 0, 160 and 320, each with its bottom edge on
        // the area's bottom. Hidden frames are skipped.
        if (!frame->isMinimized() || frame->isHidden())
            continue;
        frame->move(x, bottom - frame->height());
        x += frame->width();
    }
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pActiveChild != nullptr);
}

bool CMDIFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pMdiArea && watched == m_pMdiArea->viewport() && event->type() == QEvent::Resize)
        FitChildFrames();
    // The isActive check keeps a stream of mouse moves from pushing back a refresh that is already
    // pending.
    if (IsInputEvent(event->type()) && !m_idleTimer.isActive())
        m_idleTimer.start();
    return QMainWindow::eventFilter(watched, event);
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    CWinApp* app = AfxGetApp();
    // When saving is declined or fails, the close is refused and every document stays open.
    if (app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    if (app)
        app->GetDocManager()->CloseAllDocuments();
    event->accept();
}
