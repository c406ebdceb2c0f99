/*
 * Starts the real application once per case: SetUp makes a fresh CVarneloApp, Start gives it
 * command-line arguments and runs InitInstance, and TearDown deletes the main window and then the
 * app. Loops call TearDown and SetUp themselves to restart inside one test, so SetUp also empties
 * the recorded dialogs. The tests check which image the command line opens, that an oversized
 * photo leaves the window maximised, and the messages shown when an open fails. They also cover
 * the Options menu marks and the paste layer, and the File Open, File New and About commands.
 */
#include "ViewFixture.h"

#include "CAboutDlg.h"

#include <QDir>
#include <QLabel>
#include <QTimer>

using namespace viewtest;

// A program start of its own per test: the application object, its
// InitInstance with the given arguments, and the main window it made.
class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        shelltest::TestApplication();
        // Done in both SetUp and TearDown, so each start begins from, and leaves behind, the reset
        // engine state.
        ResetEngineGlobals();
        // The same recorder lives through restarts inside a test, so records from an earlier start
        // must not count.
        dialogs.boxes.clear();
        dialogs.fileDialogs.clear();
        CDialogSeam::Install(&dialogs);
        app = std::make_unique<CVarneloApp>();
        ASSERT_TRUE(folder.isValid());
    }

    void TearDown() override
    {
        // When a start failed before making a window, m_pMainWnd may be null, and deleting null
        // does nothing.
        delete app->m_pMainWnd;
        app.reset();
        CDialogSeam::Install(nullptr);
        ResetEngineGlobals();
    }

    QString MakeImage(const QString& name)
    {
        const QString path = folder.filePath(name);
        // 30x20 pattern, smaller than any screen used here.
        EXPECT_TRUE(PatternImage(30, 20, 1).save(path, "PNG"));
        return path;
    }

    bool Start(const QStringList& arguments)
    {
        app->m_arguments = arguments;
        const bool started = app->InitInstance();
        // Lets the window's show and maximise events be handled before the caller checks them.
        QCoreApplication::processEvents();
        return started;
    }

    std::vector<CDocument*> Documents() const { return app->GetDocManager()->GetDocuments(); }
    CMDIFrameWnd* MainWindow() const { return app->m_pMainWnd; }

    // The radio mark a menu item of the Options menu shows.
    bool Marked(UINT id)
    {
        // The update handler is run first so the action shows the current setting rather than a
        // stale one.
        QAction* action = MainWindow()->CommandAction(id);
        MainWindow()->UpdateAction(action);
        // A disabled item counts as unmarked even when it is checked.
        return action->isCheckable() && action->isChecked() && action->isEnabled();
    }

    shelltest::RecordingDialogs dialogs;
    std::unique_ptr<CVarneloApp> app;
    QTemporaryDir folder;
};

TEST_F(StartupTest, CommandLineOpensTheFirstImageNamedOrNothing)
{
    const QString image = MakeImage("first.png");
    const QString second = MakeImage("second.png");
    const struct {
        const char* what;
        QStringList arguments;
        const char* title;  // of the one document opened, or null for none
    } cases[] = {
        {"no argument", {}, nullptr},
        {"one image", {image}, "first.png"},
        {"two images", {image, second}, "first.png"},
        {"a switch before the image", {"-nologo", image}, "first.png"},
        {"a switch alone", {"/dde"}, nullptr},
        {"an image named relative to the current folder",
         {QDir::current().relativeFilePath(second)}, "second.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first pass tears down the app made by the fixture's own SetUp; each pass then starts
        // clean.
        TearDown();
        SetUp();
        ASSERT_TRUE(Start(c.arguments));
        ASSERT_TRUE(MainWindow());
        EXPECT_TRUE(MainWindow()->isVisible());
        EXPECT_TRUE(MainWindow()->isMaximized());
        EXPECT_TRUE(dialogs.boxes.empty());
        if (!c.title) {
            EXPECT_TRUE(Documents().empty());
            // With no document the main window keeps its own menu; with one open it shows the
            // image menu.
            EXPECT_EQ(MainWindow()->GetMenuResource(), IDR_MAINFRAME);
            continue;
        }
        ASSERT_EQ(Documents().size(), 1u);
        EXPECT_EQ(Documents().front()->GetTitle(), c.title);
        EXPECT_EQ(MainWindow()->GetMenuResource(), IDR_IMAGETYPE);
    }
}

// A photo larger than the screen takes no say in the main window's size:
// the window stays maximised on the screen, the photo's window stays inside
// the MDI area with the photo cut at the right and bottom, and tiling and
// cascading it with a small image keep all of that.
TEST_F(StartupTest, PhotoLargerThanTheScreenLeavesTheMainWindowMaximisedOnIt)
{
    const QString photo = folder.filePath("photo.png");
    // The two asserts below require this 1400x1000 photo to exceed the available screen in both
    // directions, or the test means nothing.
    ASSERT_TRUE(PatternImage(1400, 1000, 2).save(photo, "PNG"));
    ASSERT_TRUE(Start({photo}));
    CMDIFrameWnd* frame = MainWindow();
    const QRect screen = frame->screen()->availableGeometry();
    ASSERT_LT(screen.width(), 1400);
    ASSERT_LT(screen.height(), 1000);
    // Taken right after the start; every later check requires exactly this geometry.
    const QRect maximised = frame->frameGeometry();
    const auto expectOnTheScreen = [&](const char* when) {
        SCOPED_TRACE(when);
        // Layout changes from opening, tiling or cascading are handled before the geometry is
        // read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame->isMaximized());
        EXPECT_EQ(frame->frameGeometry(), maximised);
        EXPECT_TRUE(screen.contains(frame->frameGeometry()));
        EXPECT_LE(frame->minimumSize().width(), screen.width());
        EXPECT_LE(frame->minimumSize().height(), screen.height());
        // Each child frame must fit in the MDI viewport, so the photo is cut rather than widening
        // the area.
        const QRect area = frame->MDIClient()->viewport()->rect();
        for (const CMDIChildWnd* child : frame->GetChildFrames())
            EXPECT_TRUE(area.contains(child->geometry())) << child->windowTitle().toStdString();
    };
    expectOnTheScreen("started with the photo");
    // The photo's frame fills the viewport exactly, so its view is clipped below 1400x1000.
    EXPECT_EQ(frame->MDIGetActive()->size(), frame->MDIClient()->viewport()->size())
        << "the photo's window grew with the area as the main window was maximised";
    const CView* view = frame->MDIGetActive()->GetActiveView();
    EXPECT_LT(view->width(), 1400);
    EXPECT_LT(view->height(), 1000);

    ASSERT_TRUE(app->OpenDocumentFile(MakeImage("small.png")));
    expectOnTheScreen("a small image opened beside it");
    ASSERT_TRUE(frame->ExecuteCommand(ID_WINDOW_TILE_HORZ));
    expectOnTheScreen("tiled");
    ASSERT_TRUE(frame->ExecuteCommand(ID_WINDOW_CASCADE));
    expectOnTheScreen("cascaded");
}

TEST_F(StartupTest, ImageThatCannotBeOpenedEndsTheStartAfterTheDocumentsMessage)
{
    const QString notAnImage = folder.filePath("notes.png");
    // A ".png" name holding only text, so the open gets past the file check and fails when
    // reading.
    ASSERT_TRUE(shelltest::WriteTextFile(notAnImage, "just text"));
    const struct {
        const char* what;
        QString path;
        QString message;
    } cases[] = {
        {"missing file", folder.filePath("missing.png"), folder.filePath("missing.png") + " was not found."},
        {"not an image", notAnImage, "Unexpected error occurred!\nOpen image FAILED!!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // InitInstance returns false after showing exactly one message, and no visible main window
        // is left.
        EXPECT_FALSE(Start({c.path}));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, c.message);
        EXPECT_TRUE(Documents().empty());
        EXPECT_FALSE(MainWindow() && MainWindow()->isVisible());
    }
}

// Here every absolute path starts with a slash, so such an argument is an
// image, not a switch.
TEST_F(StartupTest, AbsolutePathIsAnImageNotASwitch)
{
    const QString image = MakeImage("absolute.png");
    ASSERT_TRUE(QDir::isAbsolutePath(image));
    ASSERT_TRUE(Start({image}));
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents().front()->GetTitle(), "absolute.png");
    // Slash and dash switches come before the absolute path, and the path is the one returned as
    // the image.
    EXPECT_EQ(CVarneloApp::ImageArgument({"/p", "/Embedding", "-x", "/tmp/a.png"}), "/tmp/a.png");
}

TEST_F(StartupTest, OptionsMarkTheirSettingInEveryWindowAndTouchNothingElse)
{
    ASSERT_TRUE(Start({MakeImage("a.png")}));
    // Defaults after a start: preview off and seamless mode.
    EXPECT_TRUE(Marked(ID_PREVIEW_DISABLE));
    EXPECT_FALSE(Marked(ID_PREVIEW_ENABLE));
    EXPECT_TRUE(Marked(ID_MODE_SEAMLESS));
    EXPECT_FALSE(Marked(ID_MODE_NORMAL));
    EXPECT_FALSE(Marked(ID_MODE_ENGRAVE));

    // A paste floating with a built image is neither rebuilt nor moved.
    g_pasteLayer.m_bArmed = true;
    // An armed layer with a built 3x3 image at x 7, so each step can show the commands neither
    // rebuild it nor move it.
    ASSERT_TRUE(g_pasteLayer.m_layerImage.Create(3, 3));
    g_pasteLayer.m_layerImage.m_bEmpty = false;
    g_pasteLayer.m_layerImage.m_x = 7;

    const struct {
        UINT command;
        bool preview;
        BlendMode mode;
    } steps[] = {
        {ID_MODE_ENGRAVE, false, BLEND_ENGRAVE},
        {ID_MODE_ENGRAVE, false, BLEND_ENGRAVE},
        {ID_PREVIEW_ENABLE, true, BLEND_ENGRAVE},
        {ID_MODE_NORMAL, true, BLEND_NORMAL},
        {ID_PREVIEW_DISABLE, false, BLEND_NORMAL},
        {ID_MODE_SEAMLESS, false, BLEND_SEAMLESS},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_TRUE(MainWindow()->ExecuteCommand(step.command));
        EXPECT_EQ(g_pasteLayer.m_bPreview, step.preview);
        EXPECT_EQ(g_pasteLayer.m_nMode, step.mode);
        EXPECT_EQ(Marked(ID_PREVIEW_ENABLE), step.preview);
        EXPECT_EQ(Marked(ID_PREVIEW_DISABLE), !step.preview);
        // In every state exactly one mode item and one preview item are marked.
        EXPECT_EQ(Marked(ID_MODE_NORMAL), step.mode == BLEND_NORMAL);
        EXPECT_EQ(Marked(ID_MODE_SEAMLESS), step.mode == BLEND_SEAMLESS);
        EXPECT_EQ(Marked(ID_MODE_ENGRAVE), step.mode == BLEND_ENGRAVE);
        EXPECT_TRUE(g_pasteLayer.m_bArmed);
        EXPECT_FALSE(g_pasteLayer.m_layerImage.m_bEmpty);
        EXPECT_EQ(g_pasteLayer.m_layerImage.m_x, 7);
    }

    // The same settings with no document open, from the main window's menu.
    Documents().front()->OnCloseDocument();
    QCoreApplication::processEvents();
    ASSERT_TRUE(MainWindow()->ExecuteCommand(ID_MODE_ENGRAVE));
    EXPECT_TRUE(Marked(ID_MODE_ENGRAVE));
}

TEST_F(StartupTest, OpenAsksForAnExistingImageOfTheFiveFormats)
{
    ASSERT_TRUE(Start({}));
    const QString image = MakeImage("chosen.png");
    // The first Open is cancelled and the second picks the image.
    dialogs.files = {QString(), image};
    ASSERT_TRUE(MainWindow()->ExecuteCommand(ID_FILE_OPEN));
    EXPECT_TRUE(Documents().empty()) << "cancelled";
    ASSERT_TRUE(MainWindow()->ExecuteCommand(ID_FILE_OPEN));
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents().front()->GetTitle(), "chosen.png");

    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    // The cancelled request; this is the real application's File Open, not the test app's.
    const FileDialogRequest& request = dialogs.fileDialogs[0];
    EXPECT_TRUE(request.open);
    EXPECT_EQ(request.owner, MainWindow());
    // Index 1 is "All Supported Types", the entry ahead of the five single formats.
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.flags, OFN_FILEMUSTEXIST | OFN_ENABLESIZING);
    EXPECT_TRUE(request.fileName.isEmpty());
    EXPECT_EQ(request.filter,
              "All Supported Types|*.bmp; *.gif; *.jpg; *.jpeg; *.png; *.tif; *.tiff|Bitmap (*.bmp)|*.bmp|"
              "GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg)|*.jpg; *.jpeg|PNG (*.png)|*.png|TIFF (*.tif;*.tiff)|*.tif; *.tiff||");
}

TEST_F(StartupTest, FileNewOpensEmptyDocumentsNumberedFromOne)
{
    ASSERT_TRUE(Start({}));
    for (const char* title : {"Image1", "Image2"}) {
        // Ctrl+N sent to the main window stands for File New.
        QTest::keyClick(MainWindow(), Qt::Key_N, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_TRUE(MainWindow()->GetActiveDocument());
        EXPECT_EQ(MainWindow()->GetActiveDocument()->GetTitle(), title);
        // A new document holds an empty image until one is loaded or pasted.
        EXPECT_TRUE(static_cast<CVarneloDoc*>(MainWindow()->GetActiveDocument())->m_current.m_bEmpty);
    }
    EXPECT_EQ(Documents().size(), 2u);
}

TEST_F(StartupTest, AboutBoxIsModalAndEndsWithOkEscapeOrItsCloseBox)
{
    ASSERT_TRUE(Start({}));
    const std::function<void(QDialog*)> ways[] = {
        [](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); },
        [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](QDialog* box) { box->close(); },
    };
    for (const auto& end : ways) {
        QStringList texts;
        bool modal = false;
        QString title;
        QWidget* owner = nullptr;
        // ExecuteCommand blocks while the box is open, so this zero-delay timer fires inside the
        // box's modal loop, reads the box and then ends it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            modal = box->isModal();
            title = box->windowTitle();
            owner = box->parentWidget();
            for (const QLabel* label : box->findChildren<QLabel*>())
                texts << label->text();
            end(box);
        });
        ASSERT_TRUE(MainWindow()->ExecuteCommand(ID_APP_ABOUT));
        EXPECT_TRUE(modal);
        EXPECT_EQ(title, "About Varnelo");
        EXPECT_EQ(owner, MainWindow());
        EXPECT_TRUE(texts.contains("Varnelo Version 1.0"));
        EXPECT_EQ(texts.size(), 3);  // the icon, the version, the credit line
        // Each way of ending leaves no modal widget behind, so the next pass starts clean.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
