#pragma once
// The main window: menu bar, accelerators, bars and the MDI area of the
// document windows. Every command, whether from a menu item, a toolbar
// button or a key, takes one path: its update handler runs first, a
// disabled command is dropped, and otherwise it goes to the active view,
// that view's document, its child frame, the application and this frame,
// where the first handler found runs.

#include "CCmdTarget.h"
#include "CMDIChildWnd.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <map>
#include <vector>

class CControlBar;
class CDocument;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
struct MenuItemResource;

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Title, icon, menu and accelerators of resource idResource, then
    // OnCreate; false when any of them fails.
    bool LoadFrame(UINT idResource);
    // Makes the MDI area; -1 on failure.
    virtual int OnCreate();

    const CMessageMap* GetMessageMap() const override;

    QMdiArea* MDIClient() const { return m_pMdiArea; }
    CMDIChildWnd* MDIGetActive() const { return m_pActiveChild; }
    CDocument* GetActiveDocument() const;
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    void AddChildFrame(CMDIChildWnd* pFrame, const QIcon& icon);
    void MDIActivate(CMDIChildWnd* pFrame);
    void OnChildFrameDestroyed(CMDIChildWnd* pFrame);

    // The one QAction of a command, shared by menu items and toolbar buttons.
    QAction* CommandAction(UINT id);
    // Runs the command as a menu item or key would; false when it was
    // disabled or nothing handled it.
    bool ExecuteCommand(UINT id);
    void UpdateCommand(CCmdUI& ui);
    void UpdateAction(QAction* action);
    // What the program does whenever it goes idle: refresh every bar.
    void OnIdleUpdateCmdUI();

    void OnUpdateFrameTitle();
    void RegisterBar(UINT id, QWidget* bar, CControlBar* updater);
    QWidget* GetControlBar(UINT id) const;
    // Shows text in the status bar's message pane at once, for work about to
    // hold the program; an empty text brings the idle message back.
    void SetMessageText(const QString& text);
    // The text shown over the idle message; empty when there is none.
    QString GetMessageText() const;
    UINT GetMenuResource() const { return m_nMenuShown; }

    void OnViewToolbar();
    void OnUpdateViewToolbar(CCmdUI* pCmdUI);
    void OnViewStatusBar();
    void OnUpdateViewStatusBar(CCmdUI* pCmdUI);
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<CCmdTarget*> CommandRoute() const;
    QStatusBar* MessageBar() const;
    void ShowMenu(UINT idResource);
    void AddMenuItems(QMenu* menu, const std::vector<MenuItemResource>& items);
    bool LoadAccelTable(UINT idResource);
    void OnSubWindowActivated(QMdiSubWindow* window);
    void ActiveChildChanged();
    void ToggleBar(UINT id);
    // Keeps every document window within the MDI area.
    void FitChildFrames();
    void UpdateBarCheck(UINT id, CCmdUI* pCmdUI);

    UINT m_nIDResource = 0;
    UINT m_nMenuShown = 0;
    QString m_strTitle;
    QMdiArea* m_pMdiArea = nullptr;
    QPointer<CMDIChildWnd> m_pActiveChild;
    std::map<UINT, QAction*> m_actions;
    std::vector<QMenu*> m_menus;  // the top-level menus shown now
    // A bar may go before the frame does (the members of a derived frame);
    // it then reads as null.
    std::map<UINT, std::pair<QPointer<QWidget>, CControlBar*>> m_bars;
    QTimer m_idleTimer;
};
