#include "CGridPoissonSolver.h"
#include "CRegionMatrix.h"
#include "CSolvePolicy.h"
#include "CSparseCholesky.h"
#include "CWorkerTeam.h"
#include "ExactBlend.h"
#include "FailingAllocation.h"
#include "SolverParameters.h"
#include "TestRegions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

// A region's Seamless equations as the solver takes them, in grid layout:
// the noise source's differences, and the target's colour under each cell
// once per boundary neighbour. `shift` moves the target, as a paste that
// moved by that many pixels.
struct GridProblem {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> active;
    std::vector<double> rhs[3];

    GridProblem(const Picture& rows, int shift) : width(static_cast<int>(rows[0].size())), height(static_cast<int>(rows.size()))
    {
        const std::size_t cells = std::size_t(width) * height;
        active.assign(cells, 0);
        for (auto& plane : rhs)
            plane.assign(cells, 0.0);
        const int dx[4] = {-1, 0, 0, 1}, dy[4] = {0, -1, 1, 0};
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                if (rows[y][x] != 'o')
                    continue;
                const std::size_t i = std::size_t(x) * height + y;
                active[i] = 1;
                for (int c = 0; c < 3; ++c) {
                    for (int k = 0; k < 4; ++k) {
                        rhs[c][i] += Source(x, y, c) - Source(x + dx[k], y + dy[k], c);
                        if (rows[y + dy[k]][x + dx[k]] == '#')
                            rhs[c][i] += Target(x + shift, y, c);
                    }
                }
            }
        }
    }

    static int Source(int x, int y, int c) { return Noise(x, y, 1 + c); }
    static int Target(int x, int y, int c) { return Noise(x, y, 11 + c); }
    CellColour SourceColour() const { return [](int x, int y) { return RGBQUAD{Noise(x, y, 3), Noise(x, y, 2), Noise(x, y, 1), 0}; }; }
    CellColour TargetColour(int shift) const
    {
        return [shift](int x, int y) { return RGBQUAD{Noise(x + shift, y, 13), Noise(x + shift, y, 12), Noise(x + shift, y, 11), 0}; };
    }

    void WriteInto(CGridPoissonSolver& solver) const
    {
        for (int c = 0; c < 3; ++c)
            std::copy(rhs[c].begin(), rhs[c].end(), solver.RightHandSide(c));
    }
};

// The sparse factorisation's solution, refined from residuals summed in
// extended precision: a reference as exact as the banded one for a region
// too large for that.
exactblend::Values FactorisedSolution(const Picture& region, const GridProblem& problem)
{
    CBlendSolver grid;
    FillRegion(grid, region);
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    const int n = grid.Region().Unknowns();
    exactblend::Values solution(std::size_t(n), {0.0L, 0.0L, 0.0L});
    if (matrix.Assemble(grid.Region(), team) == 0)
        return solution;
    std::vector<double> b(3 * std::size_t(n)), x(b.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < problem.active.size(); ++i) {
        if (!problem.active[i])
            continue;
        for (int c = 0; c < 3; ++c)
            b[c * std::size_t(n) + k] = problem.rhs[c][i];
        ++k;
    }
    const CcsMatrix& a = matrix.View();
    CSparseCholesky factor;
    if (factor.Factorise(a.n, a.colptr, a.rowind, a.values) && factor.Solve(3, b.data(), x.data(), 0.0, 4)) {
        for (k = 0; k < std::size_t(n); ++k)
            for (int c = 0; c < 3; ++c)
                solution[k][c] = x[c * std::size_t(n) + k];
    }
    return solution;
}

struct IterationCase {
    const char* name;
    Picture (*make)();
    int first;       // most steps a solve from zero may take
    int following;   // most steps a solve from the last position's answer may take
};

void PrintTo(const IterationCase& c, std::ostream* os)
{
    *os << c.name;
}

class Iterations : public testing::TestWithParam<IterationCase> {};

} // namespace

// A solver that only ends up with the right numbers (a factorisation
// behind it, many more steps) is not a good one: each shape has its
// number of steps, on one thread and on eight, and never needs more.
TEST_P(Iterations, StayWithinEachShapesLimitOnOneThreadAndOnEight)
{
    const IterationCase& c = GetParam();
    const Picture region = c.make();
    const GridProblem first(region, 0), following(region, 1);
    for (int members : {1, 8}) {
        SCOPED_TRACE(testing::Message() << members << " members");
        CWorkerTeam team(members);
        CGridPoissonSolver solver;
        ASSERT_TRUE(solver.Prepare(first.width, first.height, first.active, team));
        first.WriteInto(solver);
        ASSERT_TRUE(solver.Solve(kSolverParameters.tolerance, team));
        EXPECT_LE(solver.Iterations(), c.first);
        EXPECT_LE(solver.Error(), kSolverParameters.tolerance);
        following.WriteInto(solver);
        ASSERT_TRUE(solver.Solve(kSolverParameters.tolerance, team));
        EXPECT_LE(solver.Iterations(), c.following);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Iterations,
    // Measured 20/18 (one level only: smoothing alone), 7/7 and 8 or 9 for
    // the rest; two more allowed.
    testing::Values(IterationCase{"Irregular", IrregularRegion, 22, 20},
                    IterationCase{"Star", [] { return Star(90); }, 9, 9},
                    IterationCase{"BowTie", BowTie, 9, 9},
                    IterationCase{"Corridors", Corridors, 9, 9},
                    IterationCase{"SeparateParts", SeparateParts, 9, 9},
                    IterationCase{"WavyLoop", WavyLoop, 10, 9},
                    IterationCase{"Rectangle", [] { return Rectangle(400, 260); }, 10, 9},
                    IterationCase{"WideRectangle", [] { return Rectangle(1200, 90); }, 11, 10}),
    [](const testing::TestParamInfo<IterationCase>& info) { return std::string(info.param.name); });

// Rounding relies on the reported error: no value may be further from the
// exact one than the tie width that error gives, after the first solve and
// after a refinement alike. On a large region a refinement whose residual
// were rounded to doubles would leave some 1e-12 that no error estimate
// sees.
TEST(PoissonError, TheReportedErrorBoundsTheTrueOne)
{
    const struct {
        Picture region;
        bool large;   // its reference comes from the sparse factorisation
    } cases[] = {{IrregularRegion(), false}, {Star(90), false},       {BowTie(), false},
                 {Corridors(), false},       {SeparateParts(), false}, {Rectangle(300, 200), true}};
    for (const auto& [region, large] : cases) {
        const GridProblem problem(region, 0);
        const exactblend::Values exact =
            large ? FactorisedSolution(region, problem)
                  : exactblend::Solve(region, problem.SourceColour(), problem.TargetColour(0), BLEND_SEAMLESS);
        CWorkerTeam team(1);
        CGridPoissonSolver solver;
        ASSERT_TRUE(solver.Prepare(problem.width, problem.height, problem.active, team));
        for (const bool refine : {false, true}) {
            const double tolerance = refine ? kSolverParameters.refinedTolerance : kSolverParameters.tolerance;
            problem.WriteInto(solver);
            ASSERT_TRUE(refine ? solver.Refine(tolerance, team) : solver.Solve(tolerance, team));
            EXPECT_LE(solver.Error(), tolerance);
            long double largest = 0.0L;
            std::size_t k = 0;
            for (std::size_t i = 0; i < problem.active.size(); ++i) {
                if (!problem.active[i])
                    continue;
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::fabs(solver.Solution(c)[i] - exact[k][c]));
                ++k;
            }
            EXPECT_LE(largest, CSolvePolicy::TieWidth(solver.Error()))
                << solver.Error() << " reported, tolerance " << tolerance << ", " << k << " unknowns";
        }
    }
}

// Memory that runs out part-way through a first solve leaves a solution
// half-way through a step; the next solve must not take it for a starting
// guess whose residual it knows.
TEST(PoissonMemory, ASolveCutShortLeavesNoFalseStartForTheNext)
{
    const GridProblem problem(Star(90), 0);
    CWorkerTeam team(1);
    CGridPoissonSolver reference;
    ASSERT_TRUE(reference.Prepare(problem.width, problem.height, problem.active, team));
    problem.WriteInto(reference);
    ASSERT_TRUE(reference.Solve(kSolverParameters.tolerance, team));
    for (long skip = 0;; ++skip) {
        SCOPED_TRACE(testing::Message() << "allocation " << skip << " fails");
        CGridPoissonSolver solver;
        ASSERT_TRUE(solver.Prepare(problem.width, problem.height, problem.active, team));
        problem.WriteInto(solver);
        bool failed = false;
        {
            FailingAllocation failing(skip);
            try {
                solver.Solve(kSolverParameters.tolerance, team);
            } catch (const std::bad_alloc&) {
            }
            failed = failing.Failed();
        }
        if (!failed)
            break;
        problem.WriteInto(solver);
        ASSERT_TRUE(solver.Solve(kSolverParameters.tolerance, team));
        double largest = 0.0;
        for (int c = 0; c < 3; ++c) {
            for (std::size_t i = 0; i < problem.active.size(); ++i)
                largest = std::max(largest, std::fabs(solver.Solution(c)[i] - reference.Solution(c)[i]));
        }
        EXPECT_LE(largest, 1e-7);
    }
}
