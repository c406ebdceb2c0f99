// The real program in a real X server (Xvfb), driven by real X input
// (xdotool): what a user does with the mouse and the keyboard, end to end.
// Screenshots of every step are kept under the build folder.
//
// Every step waits for what the next one needs, as it shows on the X server
// (a window mapped, the keyboard's focus on it, a menu open, the pixels on
// the screen, the file on the disk), polling with a long bound: a sanitizer
// build beside many busy programs may take seconds where a quiet machine
// takes milliseconds, and input sent too early goes to another window.

#include "CRectangleSelector.h"
#include "EngineReference.h"
#include "XScreen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <sys/prctl.h>

namespace {

// The bound on any one step; a step that goes well takes a small part of it.
constexpr int kPatienceMs = 120000;
// How long a screenshot waits for the screen to stop changing; it only keeps
// what the screen showed, the steps wait for what they need themselves.
constexpr int kSettleMs = 5000;

// Polls until done() holds or bound milliseconds have passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, int bound = kPatienceMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > bound)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Smooth shades with a bright disc in the upper left: the disc is what the
// user copies, and a seamless paste visibly takes the colours around it.
QImage MakePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - 40;
            const int dy = y - 32;
            const bool disc = dx * dx + dy * dy < 14 * 14;
            image.setPixel(x, y, disc ? qRgb(250, 230, 40 + x) : qRgb(30 + x, 60 + y, 160 - x / 2));
        }
    }
    return image;
}

// Where image's top-left corner shows on the screen, known by its first 24
// by 4 pixels; (-1, -1) when it does not show.
QPoint FindOnScreen(const QImage& screen, const QImage& image)
{
    const QSize corner(24, 4);
    const auto matchesAt = [&](int sx, int sy) {
        for (int y = 0; y < corner.height(); ++y)
            for (int x = 0; x < corner.width(); ++x)
                if (screen.pixel(sx + x, sy + y) != image.pixel(x, y))
                    return false;
        return true;
    };
    for (int y = 0; y + corner.height() <= screen.height(); ++y)
        for (int x = 0; x + corner.width() <= screen.width(); ++x)
            if (matchesAt(x, y))
                return {x, y};
    return {-1, -1};
}

// The saved file holds the engine's own seamless composition of the
// rectangle from..to placed at placed, and outside its footprint the
// original image unchanged.
void ExpectSavedComposition(const QString& path, const CImageBuffer& original, POINT from, POINT to, POINT placed)
{
    CRectangleSelector selector;
    selector.OnLButtonDown(from);
    selector.OnLButtonUp(to);
    CBlendSolver solver;
    CImageBuffer expected;
    ASSERT_TRUE(ComposeSelection(&selector, original, original, BLEND_SEAMLESS, placed, &solver, &expected));

    CImageBuffer saved;
    ASSERT_TRUE(saved.Load(QFile::encodeName(path).constData()));
    const int width = original.m_image.GetWidth();
    const int height = original.m_image.GetHeight();
    ASSERT_EQ(saved.m_image.GetWidth(), width);
    ASSERT_EQ(saved.m_image.GetHeight(), height);
    const QRect footprint(placed.x - solver.Region().Width() / 2, placed.y - solver.Region().Height() / 2, solver.Region().Width(),
                          solver.Region().Height());
    int outsideChanged = 0;
    int insideWrong = 0;
    int insideChanged = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor pixel = PixelOf(saved, x, y);
            if (!footprint.contains(x, y)) {
                outsideChanged += pixel != PixelOf(original, x, y);
                continue;
            }
            insideWrong += pixel != PixelOf(expected, x, y);
            insideChanged += pixel != PixelOf(original, x, y);
        }
    }
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_EQ(insideWrong, 0);
    EXPECT_GT(insideChanged, 0) << "the paste left a mark";
}

// QProcess wants an application object of the process.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "real-window-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

} // namespace

class RealWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
        EnsureApplication();
        // Killed midway (a timeout, ^C), the test takes its X server, window
        // manager and program with it instead of leaving them running.
        for (QProcess* process : {&server, &windowManager, &program})
            process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        ASSERT_TRUE(folder.isValid());
        shots = QString(VARNELO_SCREENSHOTS) + '/' + testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(shots).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shots));

        ASSERT_TRUE(StartServer()) << "Xvfb did not start";
        ASSERT_TRUE(screen.Open(display));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("QT_QPA_PLATFORMTHEME");
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.terminate();
            windowManager.waitForFinished(5000);
        }
        screen.Close();
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    // Other X servers on this machine start from display 0 and may come and
    // go there while a test runs, so this one takes a number far from it,
    // the next one wherever a number is taken. Xvfb writes the number to the
    // fd given once it accepts clients, and ends at once on a taken one.
    bool StartServer()
    {
        const int first = 200 + int(QCoreApplication::applicationPid() % 400) * 4;
        for (int number = first; number < first + 40; ++number) {
            server.start("Xvfb", {':' + QString::number(number), "-displayfd", "1", "-screen", "0", "1024x700x24",
                                  "-nolisten", "tcp"});
            if (server.waitForStarted(5000) && server.waitForReadyRead(10000)) {
                display = ':' + QString::fromLatin1(server.readLine()).trimmed();
                return true;
            }
            server.kill();
            server.waitForFinished(5000);
        }
        return false;
    }

    void StartProgram(const QStringList& arguments)
    {
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(VARNELO_PROGRAM, arguments);
        ASSERT_TRUE(program.waitForStarted(5000));
    }

    QString Run(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        process.waitForFinished(kPatienceMs);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    QString XDoTool(const QStringList& arguments) { return Run("xdotool", arguments); }

    // The id of the window titled exactly title, once it shows; empty after a long wait.
    QString WaitForWindow(const QString& title)
    {
        QString found;
        WaitUntil([&] {
            found = XDoTool({"search", "--onlyvisible", "--name", '^' + QRegularExpression::escape(title) + '$'});
            return !found.isEmpty();
        });
        return found.section('\n', 0, 0);
    }

    // Whether window has the keyboard, after a long wait for it.
    bool WaitForFocus(const QString& window)
    {
        return WaitUntil([&] { return screen.FocusedWindow() == window; });
    }

    // The windows of the program that show: its main window and dialogs, and
    // each menu while it is open.
    int ShownWindows()
    {
        const QString found = XDoTool({"search", "--onlyvisible", "--pid", QString::number(program.processId())});
        return found.isEmpty() ? 0 : int(found.split('\n').size());
    }

    // The screen once two looks in a row agree, kept as the next numbered
    // shot.
    QImage Shot(const QString& name)
    {
        QImage shown = screen.Grab();
        WaitUntil(
            [&] {
                const QImage now = screen.Grab();
                const bool settled = now == shown;
                shown = now;
                return settled;
            },
            kSettleMs);
        return Keep(shown, name);
    }

    // The first screen on which found(screen) holds, after a long wait,
    // kept as the next numbered shot.
    QImage ShotWhen(const QString& name, const std::function<bool(const QImage&)>& found)
    {
        QImage shown;
        WaitUntil([&] {
            shown = screen.Grab();
            return found(shown);
        });
        return Keep(shown, name);
    }

    QImage Keep(const QImage& shown, const QString& name)
    {
        shown.save(QStringLiteral("%1/%2-%3.png").arg(shots).arg(++shotsTaken).arg(name), "PNG");
        return shown;
    }

    void MoveTo(QPoint at) { XDoTool({"mousemove", QString::number(at.x()), QString::number(at.y())}); }

    // Moves in small steps, as a hand does. The X server passes the moves on
    // in order, so the program sees them before any later input.
    void GlideTo(QPoint from, QPoint to)
    {
        for (int step = 1; step <= 5; ++step)
            MoveTo(from + (to - from) * step / 5);
    }

    // Keys for the window that has the keyboard: the X server passes them
    // to it in order.
    void Keys(const QStringList& keys)
    {
        for (const QString& key : keys)
            XDoTool({"key", key});
    }

    // A menu command by its keys, the menu bar's first and then one per
    // menu: each key waits for the menu it opens, and the command for every
    // menu to close, which the program does before it carries the command out.
    void ChooseFromMenu(const QStringList& keys)
    {
        const int before = ShownWindows();
        for (int opened = 1; opened < keys.size(); ++opened) {
            XDoTool({"key", keys[opened - 1]});
            ASSERT_TRUE(WaitUntil([&] { return ShownWindows() == before + opened; }))
                << "no menu opened at " << keys[opened - 1].toStdString();
        }
        XDoTool({"key", keys.last()});
        ASSERT_TRUE(WaitUntil([&] { return ShownWindows() <= before; }))
            << "the menu stayed open after " << keys.last().toStdString();
    }

    // The area a top-level window takes on the screen, its window manager's
    // frame included.
    QRect FrameOnScreen(const QString& window)
    {
        const QString info = Run("xwininfo", {"-id", window});
        const auto number = [&](const char* label) {
            const QRegularExpression line(QString(label) + ":\\s*(-?\\d+)");
            return line.match(info).captured(1).toInt();
        };
        const QRect client(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                           number("Height"));
        const QStringList extents = Run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}).section('=', 1).split(',');
        if (extents.size() != 4)
            return client;
        return client.adjusted(-extents[0].toInt(), -extents[2].toInt(), extents[1].toInt(), extents[3].toInt());
    }

    bool IsMaximised(const QString& window)
    {
        const QString state = Run("xprop", {"-id", window, "_NET_WM_STATE"});
        return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // A small window manager, for what only one decides: maximising, frames.
    void StartWindowManager()
    {
        windowManager.setProcessEnvironment(environment);
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start("openbox", {});
        ASSERT_TRUE(windowManager.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return !Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("not found"); }))
            << "the window manager did not start";
    }

    // Edit > Selectors > Rectangle, a drag from one corner to the other, Copy,
    // Paste, a glide to where the region goes and a click there, then Save,
    // into the image shown at origin and saved at path.
    void CopyPasteAndSave(QPoint origin, POINT from, POINT to, POINT placed, const QString& path)
    {
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();

        MoveTo(origin + QPoint(100, 100));
        ASSERT_NO_FATAL_FAILURE(ChooseFromMenu({"alt+e", "s", "r"}));
        MoveTo(origin + QPoint(from.x, from.y));
        XDoTool({"mousedown", "1"});
        GlideTo(origin + QPoint(from.x, from.y), origin + QPoint(to.x, to.y));
        Shot("dragging");
        XDoTool({"mouseup", "1"});
        Shot("selected");
        Keys({"ctrl+c", "ctrl+v"});
        GlideTo(origin + QPoint(from.x, from.y), origin + QPoint(placed.x, placed.y));
        Shot("floating");
        XDoTool({"click", "1"});
        Shot("placed");
        Keys({"ctrl+s"});
        // The file is written whole under another name and then renamed.
        ASSERT_TRUE(WaitUntil([&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll() != before;
        })) << "the image was not saved";
        Shot("saved");
    }

    void ExitProgram()
    {
        ASSERT_NO_FATAL_FAILURE(ChooseFromMenu({"alt+f", "x"}));
        int status = 0;
        ASSERT_TRUE(WaitForExit(&status)) << "the program did not end";
        EXPECT_EQ(status, 0);
    }

    bool WaitForExit(int* status)
    {
        if (!program.waitForFinished(kPatienceMs))
            return false;
        *status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return true;
    }

    QTemporaryDir folder;
    QString shots;
    int shotsTaken = 0;
    QProcess server;
    QProcess windowManager;
    QProcess program;
    QString display;
    XScreen screen;
    QProcessEnvironment environment;
};

TEST_F(RealWindowTest, RectangleCopiedPastedPlacedAndSavedWithRealInput)
{
    const QImage picture = MakePicture(200, 150);
    const QString path = folder.filePath("photo.png");
    ASSERT_TRUE(picture.save(path, "PNG"));
    CImageBuffer original;
    ASSERT_TRUE(original.Load(QFile::encodeName(path).constData()));

    StartProgram({path});
    const QString window = WaitForWindow("Varnelo - photo.png");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    XDoTool({"windowfocus", "--sync", window});
    ASSERT_TRUE(WaitForFocus(window));
    const QPoint origin = FindOnScreen(ShotWhen("started", [&](const QImage& shown) {
                                           return FindOnScreen(shown, picture) != QPoint(-1, -1);
                                       }),
                                       picture);
    ASSERT_NE(origin, QPoint(-1, -1)) << "the image is not on the screen";

    // A rectangle round the disc, pasted lower right.
    const POINT from{22, 14};
    const POINT to{58, 50};
    const POINT placed{140, 100};
    ASSERT_NO_FATAL_FAILURE(CopyPasteAndSave(origin, from, to, placed, path));
    ASSERT_NO_FATAL_FAILURE(ExitProgram());
    ExpectSavedComposition(path, original, from, to, placed);
}

// A photo larger than the screen, with a window manager that maximises the
// main window: the window stays maximised and on the screen as the photo
// opens, as a small image opens beside it and as the two are tiled, and a
// paste into the photo is saved as the engine composes it.
TEST_F(RealWindowTest, PhotoLargerThanTheScreenKeepsTheMainWindowOnItThroughTileAndAPaste)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty())
        GTEST_SKIP() << "openbox and xwininfo are needed (scripts/install-deps.sh installs them)";
    const QImage picture = MakePicture(4000, 3000);
    const QString path = folder.filePath("photo.png");
    ASSERT_TRUE(picture.save(path, "PNG"));
    // Its colours inverted, so that its corner is not taken for the photo's.
    QImage smallPicture = MakePicture(300, 200);
    smallPicture.invertPixels();
    const QString small = folder.filePath("small.png");
    ASSERT_TRUE(smallPicture.save(small, "PNG"));
    CImageBuffer original;
    ASSERT_TRUE(original.Load(QFile::encodeName(path).constData()));

    StartWindowManager();
    StartProgram({path});
    const QString window = WaitForWindow("Varnelo - photo.png");
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    const QRect screen(0, 0, 1024, 700);
    const auto expectMaximisedOnTheScreen = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(WaitUntil([&] { return IsMaximised(window); }));
        const QRect frame = FrameOnScreen(window);
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height();
    };
    expectMaximisedOnTheScreen("started with the photo");
    XDoTool({"windowfocus", "--sync", window});
    ASSERT_TRUE(WaitForFocus(window));
    Shot("photo");

    // The file's name goes to the Open dialog once it has the keyboard.
    Keys({"ctrl+o"});
    const QString dialog = WaitForWindow("Open");
    ASSERT_FALSE(dialog.isEmpty()) << "no Open dialog";
    ASSERT_TRUE(WaitForFocus(dialog)) << "the Open dialog did not get the keyboard";
    XDoTool({"type", "--delay", "20", small});
    Keys({"Return"});
    ASSERT_FALSE(WaitForWindow("Varnelo - small.png").isEmpty()) << "the small image did not open";
    expectMaximisedOnTheScreen("a small image opened beside the photo");
    ASSERT_TRUE(WaitForFocus(window)) << "the main window did not get the keyboard back";
    Shot("photo-and-small");
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu({"alt+v", "w", "t"}));
    expectMaximisedOnTheScreen("tiled");

    // Tiled, the two images show side by side, their tops level.
    const auto sideBySide = [&](const QImage& shown) {
        const QPoint photoAt = FindOnScreen(shown, picture);
        const QPoint smallAt = FindOnScreen(shown, smallPicture);
        return photoAt != QPoint(-1, -1) && smallAt != QPoint(-1, -1) && photoAt.y() == smallAt.y();
    };
    const QPoint origin = FindOnScreen(ShotWhen("tiled", sideBySide), picture);
    ASSERT_NE(origin, QPoint(-1, -1)) << "the photo is not on the screen";
    XDoTool({"mousemove", QString::number(origin.x() + 200), QString::number(origin.y() + 200), "click", "1"});
    const POINT from{22, 14};
    const POINT to{58, 50};
    const POINT placed{300, 220};
    ASSERT_NO_FATAL_FAILURE(CopyPasteAndSave(origin, from, to, placed, path));
    expectMaximisedOnTheScreen("pasted and saved");
    ASSERT_NO_FATAL_FAILURE(ExitProgram());
    ExpectSavedComposition(path, original, from, to, placed);
}

TEST_F(RealWindowTest, ImageThatCannotBeOpenedEndsTheProgramWithAFailure)
{
    StartProgram({folder.filePath("missing.png")});
    const QString box = WaitForWindow("Varnelo");
    ASSERT_FALSE(box.isEmpty()) << "no message about the missing file";
    XDoTool({"windowfocus", "--sync", box});
    ASSERT_TRUE(WaitForFocus(box));
    Shot("message");
    Keys({"Return"});
    int status = 0;
    ASSERT_TRUE(WaitForExit(&status)) << "the program did not end";
    EXPECT_NE(status, 0);
}
