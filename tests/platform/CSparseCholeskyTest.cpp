#include "CSparseCholesky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

} // namespace

// A large factor's rounding errors reach the pixels' last digits; the
// refined solution is as exact as a double holds it, and its reported error
// bounds what is left.
TEST(SparseCholesky, RefinedSolutionsAreExactToTheLastDigits)
{
    const Lower a = GridLaplacian(250);
    CSparseCholesky cholesky;
    ASSERT_TRUE(Factorise(cholesky, a));
    // An exact solution of halves and integers up to 255, and its right-hand side.
    std::vector<double> exact(a.n), b(a.n, 0.0);
    for (int k = 0; k < a.n; ++k)
        exact[k] = (k * 7919 % 511) * 0.5;
    for (int j = 0; j < a.n; ++j) {
        for (int e = a.colptr[j]; e < a.colptr[j + 1]; ++e) {
            b[a.rowind[e]] += a.values[e] * exact[j];
            if (a.rowind[e] != j)
                b[j] += a.values[e] * exact[a.rowind[e]];
        }
    }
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
