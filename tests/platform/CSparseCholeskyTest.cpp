#include "CSparseCholesky.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(SparseCholesky, SolvesEachPlaneAndReusesTheFactor)
{
    CSparseCholesky cholesky;
    ASSERT_TRUE(Factorise(cholesky, kTridiagonal));
    EXPECT_TRUE(cholesky.HasFactor());

    // Right-hand sides A * (1, 2, 3) and A * (-1, 0, 5), as two planes.
    const std::vector<double> b{2, 4, 10, -4, -4, 20};
    std::vector<double> x(6);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(cholesky.Solve(2, b.data(), x.data()));
        const double expected[] = {1, 2, 3, -1, 0, 5};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(x[i], expected[i], 1e-12) << i;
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
