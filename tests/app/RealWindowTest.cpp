// The real program in a real X server (Xvfb), driven by real X input
// (xdotool): what a user does with the mouse and the keyboard, end to end.
// Screenshots of every step are kept under the build folder.

#include "CRectangleSelector.h"
#include "EngineReference.h"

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

namespace {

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

// Where image's top-left corner shows on the screen; (-1, -1) when it does not.
QPoint FindOnScreen(const QImage& screen, const QImage& image)
{
    const auto matchesAt = [&](int sx, int sy) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 24; ++x)
                if (screen.pixel(sx + x, sy + y) != image.pixel(x, y))
                    return false;
        return true;
    };
    for (int y = 0; y + image.height() <= screen.height(); ++y)
        for (int x = 0; x + image.width() <= screen.width(); ++x)
            if (matchesAt(x, y))
                return {x, y};
    return {-1, -1};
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

void Pause(int milliseconds)
{
    QThread::msleep(milliseconds);
}

} // namespace

class RealWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
        EnsureApplication();
        ASSERT_TRUE(folder.isValid());
        shots = QString(VARNELO_SCREENSHOTS) + '/' + testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(shots).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shots));

        // Xvfb picks a free display itself and writes its number to the fd given.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x700x24", "-nolisten", "tcp"});
        ASSERT_TRUE(server.waitForStarted(5000));
        ASSERT_TRUE(server.waitForReadyRead(10000)) << "Xvfb did not start";
        display = ':' + QString::fromLatin1(server.readLine()).trimmed();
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
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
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
        process.waitForFinished(20000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    QString XDoTool(const QStringList& arguments) { return Run("xdotool", arguments); }

    // The id of the window titled exactly title, once it shows; empty after a long wait.
    QString WaitForWindow(const QString& title)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            const QString found = XDoTool({"search", "--onlyvisible", "--name", '^' + QRegularExpression::escape(title) + '$'});
            if (!found.isEmpty())
                return found.section('\n', 0, 0);
            Pause(200);
        }
        return {};
    }

    QImage Shot(const QString& name)
    {
        Pause(400);  // the program has drawn what the last input asked for
        const QString path = shots + '/' + name + ".png";
        Run(VARNELO_SCREENSHOT_TOOL, {path});
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    void MoveTo(QPoint at) { XDoTool({"mousemove", QString::number(at.x()), QString::number(at.y())}); }

    // Moves in small steps, as a hand does, so the program sees the way.
    void GlideTo(QPoint from, QPoint to)
    {
        for (int step = 1; step <= 5; ++step) {
            MoveTo(from + (to - from) * step / 5);
            Pause(60);
        }
    }

    void Keys(const QStringList& keys)
    {
        for (const QString& key : keys) {
            XDoTool({"key", key});
            Pause(300);
        }
    }

    bool WaitForExit(int* status)
    {
        if (!program.waitForFinished(30000))
            return false;
        *status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return true;
    }

    QTemporaryDir folder;
    QString shots;
    QProcess server;
    QProcess program;
    QString display;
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
    const QPoint origin = FindOnScreen(Shot("1-started"), picture);
    ASSERT_NE(origin, QPoint(-1, -1)) << "the image is not on the screen";

    // Edit > Selectors > Rectangle, then a drag around the disc.
    MoveTo(origin + QPoint(100, 100));
    Keys({"alt+e", "s", "r"});
    const POINT from{22, 14};
    const POINT to{58, 50};
    MoveTo(origin + QPoint(from.x, from.y));
    Pause(200);
    XDoTool({"mousedown", "1"});
    GlideTo(origin + QPoint(from.x, from.y), origin + QPoint(to.x, to.y));
    Shot("2-dragging");
    XDoTool({"mouseup", "1"});
    Shot("3-selected");

    // Copy, Paste, glide to the place and click there.
    Keys({"ctrl+c", "ctrl+v"});
    const POINT placed{140, 100};
    GlideTo(origin + QPoint(from.x, from.y), origin + QPoint(placed.x, placed.y));
    Shot("4-floating");
    XDoTool({"click", "1"});
    Shot("5-placed");
    Keys({"ctrl+s"});
    Shot("6-saved");
    Keys({"alt+f", "x"});
    int status = 0;
    ASSERT_TRUE(WaitForExit(&status)) << "the program did not end";
    EXPECT_EQ(status, 0);

    // The engine's own composition of that rectangle at that place.
    CRectangleSelector selector;
    selector.OnLButtonDown(from);
    selector.OnLButtonUp(to);
    CBlendSolver solver;
    CImageBuffer expected;
    ASSERT_TRUE(ComposeSelection(&selector, original, original, BLEND_SEAMLESS, placed, &solver, &expected));

    CImageBuffer saved;
    ASSERT_TRUE(saved.Load(QFile::encodeName(path).constData()));
    ASSERT_EQ(saved.m_image.GetWidth(), picture.width());
    ASSERT_EQ(saved.m_image.GetHeight(), picture.height());
    const QRect footprint(placed.x - solver.m_nWidth / 2, placed.y - solver.m_nHeight / 2, solver.m_nWidth,
                          solver.m_nHeight);
    int outsideChanged = 0;
    int insideWrong = 0;
    int insideChanged = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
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

TEST_F(RealWindowTest, ImageThatCannotBeOpenedEndsTheProgramWithAFailure)
{
    StartProgram({folder.filePath("missing.png")});
    const QString box = WaitForWindow("Varnelo");
    ASSERT_FALSE(box.isEmpty()) << "no message about the missing file";
    XDoTool({"windowfocus", "--sync", box});
    Shot("message");
    Keys({"Return"});
    int status = 0;
    ASSERT_TRUE(WaitForExit(&status)) << "the program did not end";
    EXPECT_NE(status, 0);
}
