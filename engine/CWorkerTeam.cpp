#include "CWorkerTeam.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How long a thread spins before it sleeps, for the next round or for the
// end of this one: longer than the gaps between a solve's rounds, so that a
// member keeps its core through a solve, and short against a solve, so that
// a member held up gives the core back. Beside busy processes, shorter
// spins lose the core at every round and longer ones burn it.
constexpr auto kSpinTime = std::chrono::microseconds(500);

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() holds or the spin time is over; true when it held.
template <typename Done>
bool SpinUntil(const Done& done)
{
    const Clock::time_point end = Clock::now() + kSpinTime;
    for (int spins = 0;; ++spins) {
        if (done())
            return true;
        Relax();
        if (spins % 64 == 63 && Clock::now() > end)
            return false;
    }
}

} // namespace

CWorkerTeam::CWorkerTeam(int threads, Slices slices, const Starter& start)
    : m_shortSlices(threads > 1 && (slices == Slices::Short || (slices == Slices::ByLoad && EveryCoreBusy())))
    , m_callerSlice(m_shortSlices)
{
    try {
        m_threads.reserve(static_cast<std::size_t>(std::max(0, threads - 1)));
        for (int member = 1; member < threads; ++member)
            m_threads.push_back(start([this] { Serve(); }));
    } catch (...) {
        // The team works with the members it has.
    }
}

CWorkerTeam::~CWorkerTeam()
{
    m_stopping.store(true, std::memory_order_relaxed);
    m_round.fetch_add(1, std::memory_order_release);
    m_round.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::thread CWorkerTeam::StartThread(std::function<void()> serve)
{
    return std::thread(std::move(serve));
}

int CWorkerTeam::AvailableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

// The kernel's count of threads running or waiting for a core, the calling
// one included, against the cores the machine has.
bool CWorkerTeam::EveryCoreBusy()
{
    std::ifstream load("/proc/loadavg");
    double averages[3];
    int runnable = 0;
    char slash = 0;
    if (!(load >> averages[0] >> averages[1] >> averages[2] >> runnable >> slash) || slash != '/')
        return false;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 && runnable - 1 >= cores;
}

void CWorkerTeam::Run(int count, const std::function<void(int)>& task)
{
    if (m_threads.empty() || count <= 1) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    m_task = &task;
    m_count = count;
    m_unfinished.store(count, std::memory_order_relaxed);
    m_unclaimed.store(count, std::memory_order_release);
    m_round.fetch_add(1, std::memory_order_release);
    m_round.notify_all();
    Work();
    AwaitFinish();
    m_task = nullptr;
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}

// Runs the round's tasks until none is left to claim.
void CWorkerTeam::Work()
{
    for (int i = Claim(); i >= 0; i = Claim()) {
        try {
            (*m_task)(i);
        } catch (...) {
            Fail(std::current_exception());
        }
        Finish(1);
    }
}

// The number of a task of the current round, now this thread's; -1 when
// every task has been claimed.
int CWorkerTeam::Claim()
{
    int unclaimed = m_unclaimed.load(std::memory_order_relaxed);
    while (unclaimed > 0
           && !m_unclaimed.compare_exchange_weak(unclaimed, unclaimed - 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
    }
    return unclaimed > 0 ? m_count - unclaimed : -1;
}

// Keeps the round's first exception and drops the tasks not yet begun.
void CWorkerTeam::Fail(std::exception_ptr error)
{
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        if (!m_error)
            m_error = std::move(error);
    }
    Finish(m_unclaimed.exchange(0, std::memory_order_relaxed));
}

void CWorkerTeam::Finish(int tasks)
{
    if (tasks > 0 && m_unfinished.fetch_sub(tasks, std::memory_order_acq_rel) == tasks)
        m_unfinished.notify_one();
}

void CWorkerTeam::AwaitFinish() const
{
    auto finished = [this] { return m_unfinished.load(std::memory_order_acquire) == 0; };
    if (SpinUntil(finished))
        return;
    for (int left = m_unfinished.load(std::memory_order_acquire); left != 0;
         left = m_unfinished.load(std::memory_order_acquire))
        m_unfinished.wait(left, std::memory_order_acquire);
}

// Waits until the round number is no longer `seen`.
void CWorkerTeam::AwaitRound(std::uint32_t seen) const
{
    auto started = [&] { return m_round.load(std::memory_order_acquire) != seen; };
    if (!SpinUntil(started))
        m_round.wait(seen, std::memory_order_acquire);
}

void CWorkerTeam::Serve()
{
    const CThreadSlice slice(m_shortSlices);
    std::uint32_t seen = 0;
    for (;;) {
        AwaitRound(seen);
        seen = m_round.load(std::memory_order_acquire);
        if (m_stopping.load(std::memory_order_relaxed))
            return;
        Work();
    }
}
