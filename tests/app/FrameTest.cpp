/*
 * Checks the main window through ShellFixture's frame. It covers menu contents with and without a
 * document, toolbar buttons and their enabling, status bar prompts and lock panes, the title,
 * child window flags and arranging, resource loading, icon sizes, and a screenshot. Menus are
 * compared as flattened text dumps from DumpMenu, and a menu is found by a slash-separated path of
 * item texts. Before reading enabled and checked states, several checks call OnIdleUpdateCmdUI or
 * pop a menu up so that the update handlers refresh those states.
 */
#include "ShellFixture.h"

#include "CKeyboardLocks.h"

#include <QDir>
#include <QMenuBar>
#include <QToolButton>

using namespace shelltest;

namespace {

// "text" per item, indented two spaces per level, "-" for a separator.
void DumpMenu(const QList<QAction*>& actions, int depth, QStringList& out)
{
    // Depth first, so a submenu's items follow their parent item: "&Options" at depth 0, then "
    // &Preview" at 1 and "    &Enable" at 2, as kOptions lists them.
    for (QAction* action : actions) {
        const QString indent(depth * 2, ' ');
        out << indent + (action->isSeparator() ? QString("-") : action->text());
        if (action->menu())
            DumpMenu(action->menu()->actions(), depth + 1, out);
    }
}

QStringList MenuDump(QMenuBar* bar)
{
    QStringList out;
    DumpMenu(bar->actions(), 0, out);
    return out;
}

// For "&View/&Bars" it matches "&View" among items that have submenus, then recurses with "&Bars".
// It returns null when any part of the path has no match.
QMenu* FindMenu(const QList<QAction*>& actions, const QString& path)
{
    const QString first = path.section('/', 0, 0);
    for (QAction* action : actions) {
        if (action->menu() && action->text() == first)
            return path.contains('/') ? FindMenu(action->menu()->actions(), path.section('/', 1)) : action->menu();
    }
    return nullptr;
}

// Opens the menu as the user would, so its update handlers run, and closes it again.
QMenu* ShowMenu(QMenuBar* bar, const QString& path)
{
    QMenu* menu = FindMenu(bar->actions(), path);
    if (menu) {
        // Popping the menu up is what runs its update handlers; hiding it at once leaves no menu
        // open for the next step.
        menu->popup(QPoint(0, 0));
        menu->hide();
    }
    return menu;
}

// Both menu layouts share these, with kBars nested under &View.
const QStringList kOptions = {
    "&Options", "  &Preview", "    &Enable", "    &Disable",
    "  &Mode", "    &Normal", "    &Seamless", "    &Engrave",
};
const QStringList kBars = {"  &Bars", "    &Toolbar", "    &Status Bar"};

} // namespace

class FrameTest : public ShellFixture {};

TEST_F(FrameTest, MainMenuWithoutDocumentAndImageMenuWithOne)
{
    // With no document the File menu has only Open, a separator and Exit, and there are no Edit or
    // Window menus.
    const QStringList mainMenu = QStringList{"&File", "  &Open...\tCtrl+O", "  -", "  E&xit"}
        + kOptions + QStringList{"&View"} + kBars + QStringList{"&Help", "  &About Varnelo..."};
    const QStringList imageMenu = QStringList{
        "&File", "  &Open...\tCtrl+O", "  &Save\tCtrl+S", "  Save As...", "  &Close", "  -", "  E&xit",
        "&Edit", "  &Selectors", "    &Rectangle", "    &Polygon", "    &Free Area", "  -",
        "  &Copy\tCtrl+C", "  &Paste\tCtrl+V", "  &Undo\tCtrl+Z"}
        + kOptions + QStringList{"&View"} + kBars
        + QStringList{"  &Window", "    &Cascade", "    &Tile", "    &Arrange Icons", "&Help", "  &About Varnelo..."};

    EXPECT_EQ(MenuDump(frame->menuBar()), mainMenu);
    Open(MakeImageFile("a.png"));
    EXPECT_EQ(MenuDump(frame->menuBar()), imageMenu);
    // Closing the only document brings back the menu used without a document.
    ActiveDocument()->OnFileClose();
    EXPECT_EQ(MenuDump(frame->menuBar()), mainMenu);
}

TEST_F(FrameTest, BarsToggleFromTheViewMenuWithTheirCheckMarks)
{
    struct Case {
        const char* item;
        UINT id;
        QWidget* bar;
    } cases[] = {
        {"&Toolbar", ID_VIEW_TOOLBAR, &frame->m_wndToolBar},
        {"&Status Bar", ID_VIEW_STATUS_BAR, &frame->m_wndStatusBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Shown again before each check so the check mark is refreshed. Each command toggles its
        // bar, so two runs leave both bars as they started.
        QMenu* bars = ShowMenu(frame->menuBar(), "&View/&Bars");
        ASSERT_TRUE(bars);
        QAction* action = frame->CommandAction(c.id);
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(c.bar->isVisible());

        ASSERT_TRUE(frame->ExecuteCommand(c.id));
        ShowMenu(frame->menuBar(), "&View/&Bars");
        EXPECT_FALSE(action->isChecked());
        EXPECT_FALSE(c.bar->isVisible());

        ASSERT_TRUE(frame->ExecuteCommand(c.id));
        ShowMenu(frame->menuBar(), "&View/&Bars");
        EXPECT_TRUE(action->isChecked());
        EXPECT_TRUE(c.bar->isVisible());
    }
}

TEST_F(FrameTest, ToolbarHasItsButtonsInOrderAndOnlyOpenWithoutDocument)
{
    // ID_SEPARATOR marks a separator slot; every other slot must be the command's own QAction.
    const std::vector<UINT> expected = {ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_COPY,
                                        ID_EDIT_PASTE, ID_EDIT_UNDO, ID_SEPARATOR,
                                        ID_SELECTOR_RECTANGLE, ID_SELECTOR_POLYGON, ID_SELECTOR_FREE};
    const QList<QAction*> buttons = frame->m_wndToolBar.actions();
    ASSERT_EQ(buttons.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == ID_SEPARATOR) {
            EXPECT_TRUE(buttons[qsizetype(i)]->isSeparator()) << i;
            continue;
        }
        // The button and the menu item share one QAction, so enabling and check marks stay the
        // same in both places.
        EXPECT_EQ(buttons[qsizetype(i)], frame->CommandAction(expected[i])) << i;
        EXPECT_FALSE(buttons[qsizetype(i)]->icon().isNull()) << i;
    }

    // With no document open, Open is the only enabled button.
    frame->OnIdleUpdateCmdUI();
    for (QAction* button : buttons) {
        if (!button->isSeparator()) {
            EXPECT_EQ(button->isEnabled(), button == frame->CommandAction(ID_FILE_OPEN))
                << button->toolTip().toStdString();
        }
    }
}

TEST_F(FrameTest, ToolbarFollowsTheDocumentWhenTheProgramGoesIdle)
{
    QAction* save = frame->CommandAction(ID_FILE_SAVE);
    frame->OnIdleUpdateCmdUI();
    ASSERT_FALSE(save->isEnabled());
    // This gives an active, modified document, yet Save stays disabled until the next idle update.
    KeyClick(QKeySequence(Qt::CTRL | Qt::Key_N));
    ActiveDocument()->SetModifiedFlag(true);
    EXPECT_FALSE(save->isEnabled());

    // Any input, then an empty queue, brings the buttons up to date.
    QTest::mouseMove(frame->MDIClient());
    // Handling the pending input lets the idle update run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(FrameTest, FrameWithoutItsResourcesIsNotCreated)
{
    // There is no accelerator table 129 and no resource 300 at all.
    for (UINT resource : {IDR_IMAGETYPE, 300u}) {
        CMainFrame other;
        EXPECT_FALSE(other.LoadFrame(resource)) << resource;
    }
}

TEST_F(FrameTest, ToolbarImagesAreDrawnAtButtonSize)
{
    const QPixmap strip(":/res/toolbar.xpm");
    EXPECT_EQ(strip.size(), QSize(128, 15));
    for (const char* icon : {":/res/varnelo-32.xpm", ":/res/image-32.xpm"})
        EXPECT_EQ(QPixmap(icon).size(), QSize(32, 32)) << icon;
    for (const char* icon : {":/res/varnelo-16.xpm", ":/res/image-16.xpm"})
        EXPECT_EQ(QPixmap(icon).size(), QSize(16, 16)) << icon;
}

TEST_F(FrameTest, PromptShowsWhileAButtonOrItemIsUnderTheMouseThenReady)
{
    CStatusBar& status = frame->m_wndStatusBar;
    // With nothing under the mouse, the status bar shows "Ready".
    EXPECT_EQ(status.GetMessageText(), "Ready");

    auto* undoButton = qobject_cast<QToolButton*>(
        frame->m_wndToolBar.widgetForAction(frame->CommandAction(ID_EDIT_UNDO)));
    ASSERT_TRUE(undoButton);
    EXPECT_EQ(undoButton->toolTip(), "Delete the pasted layer");
    // The enter event is sent straight to the button, at a point inside it, instead of moving the
    // real mouse.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(undoButton, &enter);
    EXPECT_EQ(status.GetMessageText(), "Delete the pasted layer");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(undoButton, &leave);
    EXPECT_EQ(status.GetMessageText(), "Ready");

    Open(MakeImageFile("a.png"));
    QMenu* selectors = FindMenu(frame->menuBar()->actions(), "&Edit/&Selectors");
    ASSERT_TRUE(selectors);
    selectors->popup(QPoint(0, 0));
    // Highlighting the item, as hovering would, shows its prompt.
    selectors->setActiveAction(frame->CommandAction(ID_SELECTOR_RECTANGLE));
    EXPECT_EQ(status.GetMessageText(), "Select a rectangular region");
    selectors->hide();
    // The prompt only goes back to "Ready" once pending events have been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(status.GetMessageText(), "Ready");

    // The active child's system menu has its own prompts, checked here on its Close item.
    QMenu* systemMenu = frame->MDIGetActive()->systemMenu();
    ASSERT_TRUE(systemMenu);
    const QList<QAction*> commands = systemMenu->actions();
    const auto close = std::find_if(commands.begin(), commands.end(),
                                    [](QAction* action) { return action->text() == "&Close"; });
    ASSERT_NE(close, commands.end());
    systemMenu->popup(QPoint(0, 0));
    systemMenu->setActiveAction(*close);
    EXPECT_EQ(status.GetMessageText(), "Close the active window and prompts to save the documents");
    systemMenu->hide();
}

TEST_F(FrameTest, LockPanesShowOnlyWhatTheWindowSystemReports)
{
    frame->OnIdleUpdateCmdUI();
    const struct {
        UINT id;
        const char* text;
    } panes[] = {{ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"}, {ID_INDICATOR_SCRL, "SCRL"}};
    // A pane is empty while its lock is off; comparing with CKeyboardLocks makes the test hold
    // whatever the keyboard's state.
    for (const auto& pane : panes)
        EXPECT_EQ(frame->m_wndStatusBar.GetIndicatorText(pane.id),
                  CKeyboardLocks::IsOn(pane.id) ? QString(pane.text) : QString()) << pane.text;
}

TEST_F(FrameTest, TitleFollowsTheActiveDocument)
{
    // The title is "Varnelo - " plus the active document's name. After a close it follows
    // whichever document becomes active, and it returns to the bare name when none is left.
    EXPECT_EQ(frame->windowTitle(), "Varnelo");
    Open(MakeImageFile("first.png"));
    EXPECT_EQ(frame->windowTitle(), "Varnelo - first.png");
    CDocument* second = Open(MakeImageFile("second.png"));
    EXPECT_EQ(frame->windowTitle(), "Varnelo - second.png");
    second->OnFileClose();
    EXPECT_EQ(frame->windowTitle(), "Varnelo - first.png");
    ActiveDocument()->OnFileClose();
    EXPECT_EQ(frame->windowTitle(), "Varnelo");
}

TEST_F(FrameTest, DocumentWindowHasNoMaximiseAndItsBorderDoesNotResizeIt)
{
    CVarneloDoc* document = Open(MakeImageFile("a.png", 40, 30));
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->windowTitle(), document->GetTitle());
    const Qt::WindowFlags flags = child->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The image shows whole, and dragging the frame's corner resizes nothing.
    CView* view = child->GetActiveView();
    // The view is at least as large as the 40 by 30 image.
    const QSize shown = view->size();
    EXPECT_GE(shown.width(), 40);
    EXPECT_GE(shown.height(), 30);
    // Two pixels in from the bottom-right corner, on the window's border.
    const QPoint corner(child->width() - 2, child->height() - 2);
    QTest::mouseMove(child, corner);
    QTest::mousePress(child, Qt::LeftButton, {}, corner);
    QTest::mouseMove(child, corner + QPoint(60, 40));
    QTest::mouseRelease(child, Qt::LeftButton, {}, corner + QPoint(60, 40));
    EXPECT_EQ(view->size(), shown);

    // Minimising and restoring must not change the view's size either.
    child->showMinimized();
    EXPECT_TRUE(child->isMinimized());
    child->showNormal();
    EXPECT_EQ(view->size(), shown);
}

TEST_F(FrameTest, WindowCommandsArrangeTheDocumentWindows)
{
    Open(MakeImageFile("a.png"));
    Open(MakeImageFile("b.png"));
    const std::vector<CMDIChildWnd*> children = frame->GetChildFrames();
    ASSERT_EQ(children.size(), 2u);

    ASSERT_TRUE(frame->ExecuteCommand(ID_WINDOW_CASCADE));
    // Cascading offsets the two windows from each other.
    EXPECT_NE(children[0]->pos(), children[1]->pos());

    for (CMDIChildWnd* child : children)
        child->showMinimized();
    // Arranging places minimised windows along the bottom of the client area, side by side.
    // QRect's bottom() is top + height - 1, hence the + 1 below.
    ASSERT_TRUE(frame->ExecuteCommand(ID_WINDOW_ARRANGE));
    const int bottom = frame->MDIClient()->viewport()->height();
    for (CMDIChildWnd* child : children)
        EXPECT_EQ(child->geometry().bottom() + 1, bottom);
    EXPECT_NE(children[0]->x(), children[1]->x());
}

TEST_F(FrameTest, ScreenshotOfTwoDocuments)
{
    Open(MakeImageFile("sky.png", 220, 150, "PNG", QColor(90, 150, 220)));
    Open(MakeImageFile("grass.bmp", 180, 120, "BMP", QColor(60, 150, 70)));
    // The idle update and the event pass bring the toolbar and windows up to date before the grab.
    frame->OnIdleUpdateCmdUI();
    QCoreApplication::processEvents();
    const QString path = QDir::current().filePath("main-window-two-documents.png");
    ASSERT_TRUE(frame->grab().save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
}
