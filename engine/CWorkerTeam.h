#pragma once
// A team of threads that lives for one piece of work, done in rounds: the
// tasks of a round, numbered 0..count-1, are claimed one at a time by
// whichever of the threads called to it is free, the calling thread
// included, and Run returns as soon as every task has finished. A member
// that the system does not run holds up nothing but the task it has
// claimed: the others take the rest, and a round never waits for a member
// to arrive.
//
// A round calls only as many members as its work can use, always the first
// ones; the others sleep on. After a round a member spins only briefly for
// its next call, since within a solve's pass the next round follows in
// microseconds, and then sleeps: the gaps that last longer (the coarse
// levels of a multigrid, the work between solves) would otherwise burn a
// core each. The caller spins a little longer for the last tasks of its
// round, which it needs before it can go on. The destructor joins every
// thread, so none outlives the work it was started for.
//
// When every core already has other work, each member shares its core, and
// one taken off it in the middle of a task holds up the round for the
// scheduler's slice of a few milliseconds. The members and the thread that
// made the team then ask for short slices while the team lives (see
// CThreadSlice). Not before: while some cores are free, short slices cost
// more than they save. Measured on 8 cores, they slow a solve by a third to
// a half beside 4 to 7 busy processes, and make it about twice as fast
// beside 8 or more.

#include "CThreadSlice.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CWorkerTeam {
public:
    // Starts one member's thread running `serve`; may throw.
    using Starter = std::function<std::thread(std::function<void()> serve)>;

    // How the team's threads take their turns on cores shared with other work.
    enum class Slices {
        Usual,    // as the scheduler gives them
        Short,    // short slices while the team lives
        ByLoad,   // short when every core of the machine has other work
    };

    // At most `threads` members, the caller counted; fewer when a thread
    // cannot be started, whatever the reason. To be destroyed on the thread
    // that made it.
    explicit CWorkerTeam(int threads, Slices slices = Slices::ByLoad, const Starter& start = StartThread);
    ~CWorkerTeam();
    CWorkerTeam(const CWorkerTeam&) = delete;
    CWorkerTeam& operator=(const CWorkerTeam&) = delete;

    int Size() const { return static_cast<int>(m_threads.size()) + 1; }
    // Runs task(0) .. task(count - 1), each once. When a task throws, the
    // tasks not yet begun are dropped, those running finish, and then the
    // first exception is rethrown here.
    void Run(int count, const std::function<void(int)>& task) { Run(count, Size(), task); }
    // The same on at most `threads` of the team's threads, the caller
    // counted: work too small to keep the whole team busy is not worth
    // waking every member for, and the others sleep on.
    void Run(int count, int threads, const std::function<void(int)>& task);

    // The cores this process may run on.
    static int AvailableCores();

    static std::thread StartThread(std::function<void()> serve);
    // Whether other work keeps every core of the machine busy right now.
    static bool EveryCoreBusy();

private:
    // Where the caller calls one member to a round: a word of its own, so
    // that a member waiting for its call reads nothing the others write.
    struct alignas(64) Call {
        std::atomic<std::uint32_t> round{0};   // the last round this member was called to
    };

    void Serve(Call& call);
    void Work();
    int Claim();
    void Fail(std::exception_ptr error);
    void Finish(int tasks);
    void AwaitFinish() const;

    // Claiming a task synchronises with the Run that published it, and a
    // round ends only when every claimed task has finished, so a member that
    // has claimed a task reads the task and the count of its own round.
    const std::function<void(int)>* m_task = nullptr;
    int m_count = 0;
    std::atomic<int> m_unclaimed{0};              // tasks of the round not yet begun
    std::atomic<int> m_unfinished{0};             // tasks of the round not yet finished
    std::uint32_t m_round = 0;                    // the caller's count of rounds
    std::atomic<bool> m_stopping{false};
    std::mutex m_errorMutex;
    std::exception_ptr m_error;                   // the round's first exception
    const bool m_shortSlices;                     // set before the members start
    std::vector<Call> m_calls;                    // one per member, in the order they started
    std::vector<std::thread> m_threads;
    const CThreadSlice m_callerSlice;             // while the caller works beside members
};
