#include "CWorkerTeam.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How long the caller spins for the last tasks of its round before it
// sleeps: longer than a band takes, so that it keeps its core through a
// solve, and short against a solve, so that a caller held up gives the core
// back. Beside busy processes, shorter spins lose the core at every round
// and longer ones burn it.
constexpr auto kFinishSpin = std::chrono::microseconds(500);
// How long a member spins for its next call before it sleeps: the rounds of
// one pass over a level follow one another within a few microseconds, while
// the coarse levels that run on fewer threads take a hundred or more. A
// member that spins through those too burns its core for nothing, and on a
// machine with cores to spare, waking it costs only microseconds. When every
// core is busy, a member that sleeps loses its core to other work instead,
// and it spins as long as the caller does.
constexpr auto kCallSpin = std::chrono::microseconds(50);

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() holds or `time` is over; true when it held.
template <typename Done>
bool SpinUntil(const Done& done, Clock::duration time)
{
    const Clock::time_point end = Clock::now() + time;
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
        const std::size_t members = static_cast<std::size_t>(std::max(0, threads - 1));
        m_calls = std::vector<Call>(members);
        m_threads.reserve(members);
        for (Call& call : m_calls)
            m_threads.push_back(start([this, &call] { Serve(call); }));
    } catch (...) {
        // The team works with the members it has.
    }
}

CWorkerTeam::~CWorkerTeam()
{
    m_stopping.store(true, std::memory_order_relaxed);
    for (std::size_t member = 0; member < m_threads.size(); ++member) {
        m_calls[member].round.store(m_round + 1, std::memory_order_release);
        m_calls[member].round.notify_one();
    }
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

void CWorkerTeam::Run(int count, int threads, const std::function<void(int)>& task)
{
    const int called = std::min({static_cast<int>(m_threads.size()), threads - 1, count - 1});
    if (called <= 0) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    m_task = &task;
    m_count = count;
    m_unfinished.store(count, std::memory_order_relaxed);
    m_unclaimed.store(count, std::memory_order_release);
    // Always the first members: those not called sleep on undisturbed.
    ++m_round;
    for (int member = 0; member < called; ++member) {
        Call& call = m_calls[static_cast<std::size_t>(member)];
        call.round.store(m_round, std::memory_order_release);
        call.round.notify_one();
    }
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
    if (SpinUntil(finished, kFinishSpin))
        return;
    for (int left = m_unfinished.load(std::memory_order_acquire); left != 0;
         left = m_unfinished.load(std::memory_order_acquire))
        m_unfinished.wait(left, std::memory_order_acquire);
}

void CWorkerTeam::Serve(Call& call)
{
    const CThreadSlice slice(m_shortSlices);
    std::uint32_t seen = 0;
    for (;;) {
        auto called = [&] { return call.round.load(std::memory_order_acquire) != seen; };
        if (!SpinUntil(called, m_shortSlices ? kFinishSpin : kCallSpin)) {
            while (!called())
                call.round.wait(seen, std::memory_order_acquire);
        }
        seen = call.round.load(std::memory_order_acquire);
        if (m_stopping.load(std::memory_order_relaxed))
            return;
        Work();
    }
}
