#include "CWorkerTeam.h"

#include <sched.h>

#include <system_error>

namespace {

// A round follows the previous one within microseconds while a solve runs;
// waiting that long on a spin is cheaper than a sleep and a wake-up.
constexpr int kSpinsBeforeSleeping = 20000;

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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_task = &task;
        m_count = count;
        m_next.store(0, std::memory_order_relaxed);
        m_working = static_cast<int>(m_threads.size());
        m_round.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    TakeTasks();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_working == 0; });
    m_task = nullptr;
}

void CWorkerTeam::TakeTasks()
{
    for (int i = m_next.fetch_add(1); i < m_count; i = m_next.fetch_add(1))
        (*m_task)(i);
}

// Waits for a round newer than `seen`; false when the team is stopping.
bool CWorkerTeam::AwaitRound(std::uint64_t& seen)
{
    for (int spin = 0; spin < kSpinsBeforeSleeping; ++spin) {
        if (m_round.load(std::memory_order_acquire) != seen)
            break;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [&] { return m_round.load(std::memory_order_relaxed) != seen; });
    seen = m_round.load(std::memory_order_relaxed);
    return !m_stopping;
}

void CWorkerTeam::Serve()
{
    std::uint64_t seen = 0;
    while (AwaitRound(seen)) {
        TakeTasks();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_working == 0)
            m_finished.notify_one();
    }
}
