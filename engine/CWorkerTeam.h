#pragma once
// A team of threads that lives for one piece of work: tasks numbered
// 0..count-1 are handed out to whichever member is free, the calling thread
// included, and Run returns when every task has finished. Between rounds the
// members wait on a spin for a short while, since a solve's next round
// follows within microseconds, and then sleep. The destructor joins every
// thread, so none outlives the work it was started for.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CWorkerTeam {
public:
    // At most `threads` members, the caller counted; fewer when the
    // system will not start more.
    explicit CWorkerTeam(int threads);
    ~CWorkerTeam();
    CWorkerTeam(const CWorkerTeam&) = delete;
    CWorkerTeam& operator=(const CWorkerTeam&) = delete;

    int Size() const { return static_cast<int>(m_threads.size()) + 1; }
    void Run(int count, const std::function<void(int)>& task);

    // The cores this process may run on.
    static int AvailableCores();

private:
    void Serve();
    void TakeTasks();
    bool AwaitRound(std::uint64_t& seen);

    std::mutex m_mutex;                       // guards sleeping and waking
    std::condition_variable m_wake;
    const std::function<void(int)>* m_task = nullptr;   // published by m_round
    int m_count = 0;                                    // likewise
    std::atomic<int> m_next{0};               // the next task to take
    std::atomic<int> m_pending{0};            // members not yet done with the round
    std::atomic<std::uint64_t> m_round{0};
    bool m_stopping = false;                  // published by m_round
    std::vector<std::thread> m_threads;
};
