#include "CWorkerTeam.h"

#include <sched.h>

#include <chrono>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// How long a member waits on a spin for the next round before it sleeps:
// longer than the gaps between a solve's rounds, short against a solve.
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

CWorkerTeam::CWorkerTeam(int threads)
{
    for (int i = 1; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            break;   // the team works with the members it has
        }
    }
}

CWorkerTeam::~CWorkerTeam()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_round.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int CWorkerTeam::AvailableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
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
    m_next.store(0, std::memory_order_relaxed);
    m_pending.store(static_cast<int>(m_threads.size()), std::memory_order_relaxed);
    {
        // Under the lock, so that a member about to sleep sees the round.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_round.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    TakeTasks();
    auto allDone = [this] { return m_pending.load(std::memory_order_acquire) == 0; };
    while (!SpinUntil(allDone))
        std::this_thread::yield();
    m_task = nullptr;
}

void CWorkerTeam::TakeTasks()
{
    for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
         i = m_next.fetch_add(1, std::memory_order_relaxed))
        (*m_task)(i);
}

// Waits for a round newer than `seen`; false when the team is stopping.
bool CWorkerTeam::AwaitRound(std::uint64_t& seen)
{
    auto started = [&] { return m_round.load(std::memory_order_acquire) != seen; };
    if (!SpinUntil(started)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, started);
    }
    seen = m_round.load(std::memory_order_acquire);
    return !m_stopping;
}

void CWorkerTeam::Serve()
{
    std::uint64_t seen = 0;
    while (AwaitRound(seen)) {
        TakeTasks();
        m_pending.fetch_sub(1, std::memory_order_release);
    }
}
