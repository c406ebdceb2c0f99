#include "CThreadSlice.h"
#include "CWorkerTeam.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

void YieldUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

} // namespace

// Rounds follow one another as a solve's passes do: every task of a round
// runs exactly once, and Run returns only when all of them are done.
TEST(CWorkerTeam, EachRoundRunsEveryTaskOnceBeforeRunReturns)
{
    for (int members : {1, 2, 8}) {
        CWorkerTeam team(members);
        std::vector<int> runs(37, 0);
        for (int round = 0; round < 200; ++round) {
            const int count = 1 + round % 37;
            team.Run(count, [&](int task) { ++runs[static_cast<size_t>(task)]; });
            for (int task = 0; task < 37; ++task)
                ASSERT_EQ(runs[static_cast<size_t>(task)], task < count ? 1 : 0) << members << " members, round " << round;
            std::fill(runs.begin(), runs.end(), 0);
        }
    }
}

TEST(CWorkerTeam, TasksRunOnSeveralThreads)
{
    CWorkerTeam team(4);
    ASSERT_GE(team.Size(), 2);
    std::atomic<int> waiting{0};
    std::vector<std::thread::id> ids(static_cast<size_t>(team.Size()));
    // Each task waits until all have started: they cannot share a thread.
    team.Run(team.Size(), [&](int task) {
        ids[static_cast<size_t>(task)] = std::this_thread::get_id();
        ++waiting;
        while (waiting.load() < team.Size())
            std::this_thread::yield();
    });
    EXPECT_NE(ids[0], ids[1]);
}

// A round handed to fewer threads than the team has runs on no more of
// them: the members not called sleep on instead of taking tasks of work too
// small to share. Every task still runs once.
TEST(CWorkerTeam, ARoundRunsOnNoMoreThreadsThanItIsGiven)
{
    for (int threads : {1, 2, 3}) {
        CWorkerTeam team(5);
        ASSERT_EQ(team.Size(), 5);
        std::mutex mutex;
        std::set<std::thread::id> seen;
        std::atomic<int> runs{0};
        for (int round = 0; round < 100; ++round) {
            team.Run(20, threads, [&](int) {
                ++runs;
                const std::lock_guard<std::mutex> lock(mutex);
                seen.insert(std::this_thread::get_id());
            });
        }
        EXPECT_EQ(runs.load(), 100 * 20) << threads << " threads";
        EXPECT_LE(seen.size(), static_cast<std::size_t>(threads)) << threads << " threads";
    }
}

// Asked for short slices, every thread of a team works on them while the
// team lives, and the caller gets its own slice back after; asked for the
// usual ones, nothing changes. Nothing else about how the threads are
// scheduled changes either: a program started at a lower priority stays
// there.
TEST(CWorkerTeam, ThreadsTakeTheSlicesAskedForAndKeepTheirPriority)
{
    struct Seen {
        unsigned long long slice = 0;
        int nice = 0;
    };
    auto seenHere = [] { return Seen{CThreadSlice::Current(), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))}; };
    for (const CWorkerTeam::Slices slices : {CWorkerTeam::Slices::Short, CWorkerTeam::Slices::Usual}) {
        const bool asked = slices == CWorkerTeam::Slices::Short;
        std::thread([&] {
            ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5), 0);
            const Seen before = seenHere();
            const bool slicesShown = before.slice != 0;   // Linux 6.12 and later
            {
                CWorkerTeam team(3, slices);
                ASSERT_EQ(team.Size(), 3);
                std::vector<Seen> seen(3);
                std::atomic<int> started{0};
                team.Run(3, [&](int task) {   // each task on its own thread, as above
                    seen[static_cast<size_t>(task)] = seenHere();
                    ++started;
                    while (started.load() < 3)
                        std::this_thread::yield();
                });
                for (const Seen& thread : seen) {
                    EXPECT_EQ(thread.nice, 5) << asked;
                    if (slicesShown) {
                        EXPECT_EQ(thread.slice, asked ? 100'000u : before.slice) << asked;
                    }
                }
            }
            const Seen after = seenHere();
            EXPECT_EQ(after.slice, before.slice) << asked;
            EXPECT_EQ(after.nice, 5) << asked;
        }).join();
    }
}

TEST(CWorkerTeam, NoMoreMembersThanAsked)
{
    EXPECT_EQ(CWorkerTeam(1).Size(), 1);
    EXPECT_EQ(CWorkerTeam(3).Size(), 3);
    EXPECT_GE(CWorkerTeam::AvailableCores(), 1);
}

// A member the system does not run, held here before it serves, holds up
// no round: the caller and the other member do its share.
TEST(CWorkerTeam, RoundsFinishWithoutAMemberThatDoesNotRun)
{
    std::atomic<bool> released{false};
    int started = 0;
    CWorkerTeam team(3, CWorkerTeam::Slices::ByLoad, [&](std::function<void()> serve) {
        const bool held = ++started == 2;
        return std::thread([&released, held, serve = std::move(serve)] {
            if (held)
                YieldUntil(released);
            serve();
        });
    });
    ASSERT_EQ(team.Size(), 3);
    std::atomic<int> runs{0};
    auto rounds = std::async(std::launch::async, [&] {
        for (int round = 0; round < 50; ++round)
            team.Run(12, [&](int) { ++runs; });
    });
    const bool finished = rounds.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    released = true;
    rounds.wait();
    EXPECT_TRUE(finished) << "the rounds waited for the member that was held";
    EXPECT_EQ(runs.load(), 50 * 12);
}

// A task that throws, on the calling thread or on a member: Run returns only
// once every task that began has finished, and then passes the exception on;
// the team serves the next round in full.
TEST(CWorkerTeam, ATaskThatThrowsReachesTheCallerAfterTheRound)
{
    for (const bool onCaller : {true, false}) {
        SCOPED_TRACE(onCaller ? "thrown on the calling thread" : "thrown on a member");
        CWorkerTeam team(4);
        ASSERT_GE(team.Size(), 2);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> thrown{false};
        std::atomic<int> begun{0}, finished{0};
        // The thrower's kind of thread takes a task before the others let
        // theirs finish, so that it is sure to get one.
        auto task = [&](int) {
            if ((std::this_thread::get_id() == caller) == onCaller) {
                thrown = true;
                throw std::runtime_error("task failed");
            }
            ++begun;
            YieldUntil(thrown);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++finished;
        };
        EXPECT_THROW(team.Run(16, task), std::runtime_error);
        EXPECT_EQ(finished.load(), begun.load()) << "Run returned while tasks still ran";

        std::atomic<int> runs{0};
        team.Run(16, [&](int) { ++runs; });
        EXPECT_EQ(runs.load(), 16);
    }
}

// A member whose thread cannot be started, whatever the reason, leaves a
// smaller team that still does all the work.
TEST(CWorkerTeam, AThreadThatCannotStartLeavesASmallerTeam)
{
    struct Case {
        const char* failure;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"system_error", [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        int starts = 0;
        CWorkerTeam team(5, CWorkerTeam::Slices::ByLoad, [&](std::function<void()> serve) {
            if (++starts == 3)
                c.fail();
            return CWorkerTeam::StartThread(std::move(serve));
        });
        EXPECT_EQ(team.Size(), 3);
        std::atomic<int> runs{0};
        team.Run(20, [&](int) { ++runs; });
        EXPECT_EQ(runs.load(), 20);
    }
}
