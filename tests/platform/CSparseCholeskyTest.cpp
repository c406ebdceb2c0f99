#include "CSparseCholesky.h"

#include "FailingAllocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// A symmetric matrix by its lower triangle in compressed columns.
struct Lower {
    int n;
    std::vector<int> colptr;
    std::vector<int> rowind;
    std::vector<double> values;
};

bool Factorise(CSparseCholesky& cholesky, const Lower& a)
{
    return cholesky.Factorise(a.n, a.colptr.data(), a.rowind.data(), a.values.data());
}

// [[4, -1, 0], [-1, 4, -1], [0, -1, 4]]
const Lower kTridiagonal{3, {0, 2, 4, 5}, {0, 1, 1, 2, 2}, {4, -1, 4, -1, 4}};

// Runs each task on a thread of its own, as a caller's team of threads would.
void OnAThreadEach(int count, const std::function<void(int)>& task)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(task, i);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

TEST(SparseCholesky, SolvesEachPlaneAndReusesTheFactor)
{
    const struct {
        const char* how;
        bool lent;   // whether the planes go to the caller's runner
    } cases[] = {{"on the calling thread", false}, {"on the caller's threads", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CSparseCholesky cholesky;
        ASSERT_TRUE(Factorise(cholesky, kTridiagonal));
        EXPECT_TRUE(cholesky.HasFactor());
        std::atomic<int> tasksLent{0};
        CSparseCholesky::TaskRunner run;
        if (c.lent) {
            run = [&](int count, const std::function<void(int)>& task) {
                tasksLent += count;
                OnAThreadEach(count, task);
            };
        }

        // Right-hand sides A * (1, 2, 3) and A * (-1, 0, 5), as two planes.
        const std::vector<double> b{2, 4, 10, -4, -4, 20};
        std::vector<double> x(6);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(cholesky.Solve(2, b.data(), x.data(), 0.0, 0, run));
            const double expected[] = {1, 2, 3, -1, 0, 5};
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(x[i], expected[i], 1e-12) << i;
        }
        EXPECT_EQ(tasksLent, c.lent ? 4 : 0);
    }
}

TEST(SparseCholesky, RefusesWhatItCannotFactor)
{
    const struct {
        const char* what;
        Lower a;
    } cases[] = {
        // CHOLMOD only warns about these and returns a partial factor.
        {"indefinite", {2, {0, 2, 3}, {0, 1, 1}, {1, 2, 1}}},
        {"singular", {2, {0, 2, 3}, {0, 1, 1}, {1, 1, 1}}},
        {"empty", {0, {0}, {}, {}}},
    };
    for (const auto& c : cases) {
        CSparseCholesky cholesky;
        EXPECT_FALSE(Factorise(cholesky, c.a)) << c.what;
        EXPECT_FALSE(cholesky.HasFactor()) << c.what;
        std::vector<double> b(2, 1.0), x(2);
        EXPECT_FALSE(cholesky.Solve(1, b.data(), x.data())) << c.what;
    }
}

TEST(SparseCholesky, AFailedFactorisationDropsTheOldFactor)
{
    CSparseCholesky cholesky;
    ASSERT_TRUE(Factorise(cholesky, kTridiagonal));
    EXPECT_FALSE(Factorise(cholesky, {2, {0, 2, 3}, {0, 1, 1}, {1, 2, 1}}));
    EXPECT_FALSE(cholesky.HasFactor());

    ASSERT_TRUE(Factorise(cholesky, kTridiagonal));
    cholesky.Release();
    std::vector<double> b(3, 1.0), x(3);
    EXPECT_FALSE(cholesky.Solve(1, b.data(), x.data()));
}

namespace {

// The 5-point Laplacian on a side x side grid, unknowns in column order.
Lower GridLaplacian(int side)
{
    Lower a{side * side, {0}, {}, {}};
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
            const int k = x * side + y;
            a.rowind.push_back(k);
            a.values.push_back(4.0);
            if (y + 1 < side) {
                a.rowind.push_back(k + 1);
                a.values.push_back(-1.0);
            }
            if (x + 1 < side) {
                a.rowind.push_back(k + side);
                a.values.push_back(-1.0);
            }
            a.colptr.push_back(static_cast<int>(a.rowind.size()));
        }
    }
    return a;
}

// A solution of halves and integers up to 255, exact in a double, for `planes` planes of n.
std::vector<double> ExactSolution(int n, int planes = 1)
{
    std::vector<double> x(static_cast<size_t>(n) * planes);
    for (size_t k = 0; k < x.size(); ++k)
        x[k] = static_cast<double>(k * 7919 % 511) * 0.5;
    return x;
}

// A x for each plane of x.
std::vector<double> Product(const Lower& a, const std::vector<double>& x)
{
    std::vector<double> b(x.size(), 0.0);
    for (size_t plane = 0; plane < x.size(); plane += static_cast<size_t>(a.n)) {
        for (int j = 0; j < a.n; ++j) {
            for (int e = a.colptr[j]; e < a.colptr[j + 1]; ++e) {
                const size_t i = plane + static_cast<size_t>(a.rowind[e]);
                b[i] += a.values[e] * x[plane + j];
                if (a.rowind[e] != j)
                    b[plane + j] += a.values[e] * x[i];
            }
        }
    }
    return b;
}

long ThreadsOfThisProcess()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<long>(std::distance(begin(tasks), end(tasks)));
}

} // namespace

// Threads that the factorisation started would wait for work by spinning on
// their cores, which a busy machine's other programs need: it runs on the
// calling thread, however large its supernodes.
TEST(SparseCholesky, FactorisesOnTheCallingThreadAlone)
{
    const Lower a = GridLaplacian(200);
    CSparseCholesky cholesky;
    const long before = ThreadsOfThisProcess();
    ASSERT_TRUE(Factorise(cholesky, a));
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

// Memory may run out at any allocation of a solve of three planes, the
// first one, which sets up its workspace, or a later one of a large system:
// the solve then reports failure or gives the exact solution, and the
// program goes on.
TEST(SparseCholeskyMemory, RunningOutInASolveEndsNothing)
{
    constexpr int kPlanes = 3;
    const struct {
        const char* what;
        Lower a;
        bool first;
    } cases[] = {{"a first solve", GridLaplacian(8), true}, {"a later solve", GridLaplacian(128), false}};
    for (const auto& c : cases) {
        const std::vector<double> exact = ExactSolution(c.a.n, kPlanes);
        const std::vector<double> b = Product(c.a, exact);
        std::vector<double> x(b.size());
        std::unique_ptr<CSparseCholesky> cholesky;
        for (long skip = 0;; ++skip) {
            SCOPED_TRACE(testing::Message() << c.what << ", allocation " << skip << " fails");
            if (!cholesky || c.first) {
                cholesky = std::make_unique<CSparseCholesky>();
                ASSERT_TRUE(Factorise(*cholesky, c.a));
                ASSERT_TRUE(c.first || cholesky->Solve(kPlanes, b.data(), x.data()));
            }
            bool solved = false;
            bool failed = false;
            {
                FailingAllocation failing(skip);
                solved = cholesky->Solve(kPlanes, b.data(), x.data(), 1e-13, 3);
                failed = failing.Failed();
            }
            if (solved) {
                double largest = 0.0;
                for (size_t k = 0; k < x.size(); ++k)
                    largest = std::max(largest, std::fabs(x[k] - exact[k]));
                EXPECT_LE(largest, 1e-12);
            }
            if (!failed)
                break;
            EXPECT_TRUE(cholesky->Solve(kPlanes, b.data(), x.data(), 1e-13, 3))
                << "nothing of a failed solve stays behind";
        }
    }
}

// A large factor's rounding errors reach the pixels' last digits; the
// refined solution is as exact as a double holds it, and its reported error
// bounds what is left.
TEST(SparseCholesky, RefinedSolutionsAreExactToTheLastDigits)
{
    const Lower a = GridLaplacian(250);
    CSparseCholesky cholesky;
    ASSERT_TRUE(Factorise(cholesky, a));
    const std::vector<double> exact = ExactSolution(a.n);
    const std::vector<double> b = Product(a, exact);
    auto largestError = [&](const std::vector<double>& x) {
        double largest = 0.0;
        for (int k = 0; k < a.n; ++k)
            largest = std::max(largest, std::fabs(x[k] - exact[k]));
        return largest;
    };

    std::vector<double> plain(a.n), refined(a.n);
    ASSERT_TRUE(cholesky.Solve(1, b.data(), plain.data()));
    EXPECT_TRUE(std::isinf(cholesky.Error())) << "nothing vouches for an unrefined solution";
    ASSERT_TRUE(cholesky.Solve(1, b.data(), refined.data(), 1e-13, 3));
    ASSERT_GT(largestError(plain), 1e-11) << "a factor this large must need the refinement";
    EXPECT_LE(largestError(refined), 1e-12);
    EXPECT_LE(largestError(refined), cholesky.Error() + 1e-13);
    EXPECT_LE(cholesky.Error(), 1e-12);
}
