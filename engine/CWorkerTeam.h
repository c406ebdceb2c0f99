#pragma once
// A team of threads that lives for one piece of work: tasks numbered
// 0..count-1 are handed out to whichever member is free, the calling thread
// included, and Run returns when every task has finished. The destructor
// joins every thread, so none outlives the work it was started for.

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

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    const std::function<void(int)>* m_task = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    std::atomic<std::uint64_t> m_round{0};
    int m_working = 0;   // members still inside the current round
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
