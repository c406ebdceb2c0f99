// Qt hands the parts of a large drawing to its pool's threads and waits for
// them all; a thread the system refuses to start would hold that wait for
// good. Once the pool is prepared, drawing never asks for a new thread, so
// it ends even when the address space has no room left for one.

#include "CPaintThreads.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace {

// The process's address space now, in bytes; 0 when it cannot be read.
rlim_t AddressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0)
            return rlim_t(std::stoull(line.substr(7))) * 1024;
    }
    return 0;
}

// While it lives, the process may grow its address space by no more than
// the given room: too little for another thread's stack.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t room)
    {
        getrlimit(RLIMIT_AS, &m_before);
        const rlimit limited{AddressSpaceInUse() + room, m_before.rlim_max};
        m_set = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_before);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool IsSet() const { return m_set; }

private:
    rlimit m_before{};
    bool m_set = false;
};

// Runs work on a thread of its own, started at construction, before the
// limit, and given the work later; the test gives up on work that never ends.
class Drawer {
public:
    explicit Drawer(std::function<void()> work)
        : m_thread([this, work = std::move(work), go = m_go.get_future()] {
            go.wait();
            work();
            m_done = true;
        })
    {
    }
    void Start() { m_go.set_value(); }
    // Polls for the end of the work until the bound has passed.
    bool EndsWithin(std::chrono::seconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!m_done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (m_done)
            m_thread.join();
        else
            m_thread.detach();   // held for good: it ends with the process
        return m_done;
    }

private:
    std::promise<void> m_go;
    std::atomic<bool> m_done{false};
    std::thread m_thread;   // last: it starts once the rest is made
};

} // namespace

TEST(PaintThreadsTest, LargeDrawingEndsWhenNoThreadCanBeStartedAnyMore)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no address-space limit to set";
#else
    QThreadPool* pool = QThreadPool::globalInstance();
    ASSERT_GT(CPaintThreads::Prepare(pool), 1);

    // Each drawing is far larger than the parts Qt splits work into.
    constexpr int kWidth = 3000;
    constexpr int kHeight = 2000;
    QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QImage photo(kWidth, kHeight, QImage::Format_RGB888);
    photo.fill(QColor(10, 200, 30));
    QImage veil(kWidth, kHeight, QImage::Format_ARGB32);
    veil.fill(QColor(200, 0, 0, 128));
    const struct {
        const char* what;
        std::function<void()> draw;
        QRgb expected;   // at the bottom right corner
    } drawings[] = {
        {"a gradient fill",
         [&] {
             QLinearGradient gradient(0, 0, kWidth, 0);
             gradient.setColorAt(0, Qt::white);
             gradient.setColorAt(1, Qt::blue);
             QPainter(&canvas).fillRect(canvas.rect(), gradient);
         },
         qRgb(0, 0, 255)},
        {"an image of another format", [&] { QPainter(&canvas).drawImage(0, 0, photo); }, qRgb(10, 200, 30)},
        {"an image blended over it", [&] { QPainter(&canvas).drawImage(0, 0, veil); }, qRgb(105, 100, 15)},
    };
    for (const auto& d : drawings) {
        SCOPED_TRACE(d.what);
        Drawer drawer(d.draw);
        bool ended = false;
        {
            // Far less room than a thread's stack, enough for the drawing's own small needs.
            AddressSpaceLimit limit(CPaintThreads::kStackBytes * 3 / 4);
            ASSERT_TRUE(limit.IsSet());
            ASSERT_FALSE(CPaintThreads::ThreadCanStart(CPaintThreads::kStackBytes));
            drawer.Start();
            ended = drawer.EndsWithin(std::chrono::seconds(60));
        }
        ASSERT_TRUE(ended) << "the drawing waits for a thread that was never started";
        const QColor shown = canvas.pixelColor(kWidth - 1, kHeight - 1);
        const QColor expected(d.expected);
        EXPECT_NEAR(shown.red(), expected.red(), 2);
        EXPECT_NEAR(shown.green(), expected.green(), 2);
        EXPECT_NEAR(shown.blue(), expected.blue(), 2);
    }
#endif
}
