#include "CWorkerTeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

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

TEST(CWorkerTeam, NoMoreMembersThanAsked)
{
    EXPECT_EQ(CWorkerTeam(1).Size(), 1);
    EXPECT_EQ(CWorkerTeam(3).Size(), 3);
    EXPECT_GE(CWorkerTeam::AvailableCores(), 1);
}
