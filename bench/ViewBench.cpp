// The image view at photo size, driven as a user drives it: the real
// program's windows on an offscreen screen of 1920 by 1080 with a 6000 by
// 4000 photo open, mouse input delivered through Qt, and every repaint that
// the input asks for counted and timed along with it.
//
// Counters: "viewPaints" is the image view's paints per iteration, and
// "cpu_ms" the CPU time the whole process spent per iteration, every
// thread counted.

#include "CMainFrame.h"
#include "CPasteLayer.h"
#include "CVarneloApp.h"
#include "CVarneloDoc.h"
#include "CVarneloView.h"
#include "ProcessCpu.h"
#include "resource.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kImageWidth = 6000;
constexpr int kImageHeight = 4000;

// Counts the paints that reach one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Program {
    QTemporaryDir folder;
    CMainFrame* frame = nullptr;
    CVarneloView* view = nullptr;
    std::unique_ptr<PaintCounter> counter;
};

Program* g_program = nullptr;

// Lets the program handle the input, go idle and repaint what it asked for.
void Settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// Shades with detail everywhere, so a seamless blend has work to do.
QImage Photo()
{
    QImage image(kImageWidth, kImageHeight, QImage::Format_RGB32);
    for (int y = 0; y < kImageHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kImageWidth; ++x)
            line[x] = qRgb((x / 8 + y / 16) % 256, (x * y / 64) % 256, (y / 4 + 3 * x) % 256);
    }
    return image;
}

bool StartProgram(Program& program)
{
    const QString path = program.folder.filePath("photo.bmp");
    if (!Photo().save(path, "BMP"))
        return false;
    theApp.m_arguments = {path};
    if (!theApp.InitInstance())
        return false;
    program.frame = static_cast<CMainFrame*>(theApp.m_pMainWnd);
    Settle();
    auto* document = static_cast<CVarneloDoc*>(program.frame->GetActiveDocument());
    if (!document)
        return false;
    program.view = static_cast<CVarneloView*>(document->GetViews().front());
    program.counter = std::make_unique<PaintCounter>(program.view);
    return true;
}

void Move(QWidget* widget, QPoint at)
{
    QTest::mouseMove(widget, at);
    Settle();
}

void Press(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    Settle();
}

void Release(QWidget* widget, QPoint at)
{
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    Settle();
}

// Chooses the rectangle selector and presses the left button at a point.
void StartRectangle(QWidget* view, QPoint at)
{
    g_program->frame->ExecuteCommand(ID_SELECTOR_RECTANGLE);
    Settle();
    Move(view, at);
    Press(view, at);
}

// Runs moves alternating between two points, so every move changes something.
void TimeMoves(benchmark::State& state, QWidget* widget, QPoint a, QPoint b)
{
    const long paintsBefore = g_program->counter->paints;
    bool toA = false;
    ProcessCpuMeter cpu;
    cpu.Start();
    for (auto _ : state) {
        Move(widget, toA ? a : b);
        toA = !toA;
    }
    cpu.Stop();
    cpu.Report(state);
    state.counters["viewPaints"] = benchmark::Counter(double(g_program->counter->paints - paintsBefore),
                                                      benchmark::Counter::kAvgIterations);
}

void BM_PaintView(benchmark::State& state)
{
    CVarneloView* view = g_program->view;
    for (auto _ : state)
        view->repaint();
    state.counters["viewWidth"] = view->width();
    state.counters["viewHeight"] = view->height();
}

// The paint after a placement or an Undo, which makes the screen-ready copy
// of the image again.
void BM_PaintAfterImageChange(benchmark::State& state)
{
    CVarneloView* view = g_program->view;
    for (auto _ : state) {
        view->GetDocument()->UpdateAllViews(nullptr);
        view->repaint();
    }
}

void BM_RubberBandMove(benchmark::State& state)
{
    CVarneloView* view = g_program->view;
    StartRectangle(view, {100, 100});
    TimeMoves(state, view, {700, 500}, {703, 502});
    Release(view, {703, 502});
}

// A free-hand stroke already 3000 points long gains one more at each move.
void BM_FreeHandMove(benchmark::State& state)
{
    CVarneloView* view = g_program->view;
    g_program->frame->ExecuteCommand(ID_SELECTOR_FREE);
    Settle();
    const auto pointOfStroke = [](int k) {
        const double angle = k * 0.002;
        return QPoint(500 + int(350 * std::cos(angle) + 20 * std::sin(37 * angle)),
                      450 + int(350 * std::sin(angle)));
    };
    Move(view, pointOfStroke(0));
    Press(view, pointOfStroke(0));
    int k = 1;
    for (; k < 3000; ++k)
        QTest::mouseMove(view, pointOfStroke(k));
    Settle();
    for (auto _ : state)
        Move(view, pointOfStroke(k++));
    Release(view, pointOfStroke(k));
}

// A 300 by 300 region floating with the preview on: each move composes a
// seamless blend (the factor is reused, the solve is not) and repaints.
void BM_PreviewedMove(benchmark::State& state)
{
    CVarneloView* view = g_program->view;
    StartRectangle(view, {200, 200});
    Move(view, {499, 499});
    Release(view, {499, 499});
    g_program->frame->ExecuteCommand(ID_EDIT_COPY);
    g_program->frame->ExecuteCommand(ID_PREVIEW_ENABLE);
    g_program->frame->ExecuteCommand(ID_EDIT_PASTE);
    Settle();
    Move(view, {800, 500});  // the first compose factors the region's matrix
    TimeMoves(state, view, {800, 500}, {806, 503});
    QTest::mousePress(view, Qt::RightButton, {}, {806, 503});
    Settle();
    g_program->frame->ExecuteCommand(ID_PREVIEW_DISABLE);
}

void BM_MoveOverToolbar(benchmark::State& state)
{
    QToolBar* toolbar = &g_program->frame->m_wndToolBar;
    const int y = toolbar->height() / 2;
    TimeMoves(state, toolbar, {toolbar->width() - 60, y}, {toolbar->width() - 40, y});
}

BENCHMARK(BM_PaintView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintAfterImageChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RubberBandMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeHandMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewedMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveOverToolbar)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A screen of a common size, so that windows fit the way they do on a desktop.
    QTemporaryDir config;
    const QString configPath = config.filePath("screen.json");
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080}]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configPath));
    QApplication application(argc, argv);

    Program program;
    if (!StartProgram(program)) {
        std::fprintf(stderr, "the program did not start with the photo\n");
        return 1;
    }
    g_program = &program;
    std::printf("main window %dx%d, view %dx%d\n", program.frame->width(), program.frame->height(),
                program.view->width(), program.view->height());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete theApp.m_pMainWnd;
    return 0;
}
