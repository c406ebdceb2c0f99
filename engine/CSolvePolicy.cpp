#include "CSolvePolicy.h"

#include "CBlendRegion.h"
#include "CWorkerTeam.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace {

// A double near 255 is exact to 3e-14, and each step of a solve may round
// a value by that much: below this, an estimated error says nothing more.
constexpr double kErrorFloor = 1e-13;
// Errors are estimated (by the preconditioner, or by the size of the last
// correction), not known: the tie width leaves them this margin.
constexpr double kErrorMargin = 10.0;

} // namespace

CSolvePolicy::CSolvePolicy(const SolverParameters& parameters)
    : m_parameters(parameters)
    , m_poisson(parameters)
{
}

double CSolvePolicy::TieWidth(double error)
{
    return kErrorMargin * std::max(error, kErrorFloor);
}

bool CSolvePolicy::Prepare(const CBlendRegion& region, CWorkerTeam& team)
{
    Release();
    if (region.Unknowns() == 0)
        return true;
    const std::size_t h = static_cast<std::size_t>(region.Height());
    std::vector<std::uint8_t> active(static_cast<std::size_t>(region.Width()) * h, 0);   // bad_alloc escapes
    for (int x = 0; x < region.Width(); ++x) {
        const BlendCell* column = region.Column(x);
        for (int y = 0; y < region.Height(); ++y)
            active[x * h + y] = column[y].index >= 0;
    }
    return m_poisson.Prepare(region.Width(), region.Height(), std::move(active), team);
}

void CSolvePolicy::Release()
{
    m_poisson.Release();
    m_cholesky.Release();   // a factor never outlives the matrix it was made from
    m_matrix.Release();
    m_rhs = {};
    m_solution = {};
}

// The multigrid path first; the factorisation where it did not converge, or
// where a test or benchmark asks for the direct solution.
bool CSolvePolicy::Solve(const CBlendRegion& region, const RightHandSides& write, CWorkerTeam& team,
                         SolveReport& report)
{
    if (region.Unknowns() > 0 && (m_directOnly || !SolveIteratively(region, write, team, report))) {
        report.factorised = true;
        if (!SolveDirectly(region, write, team, report))
            return false;
    }
    report.converged = true;
    return true;
}

// To the first tolerance, which decides the rounding of nearly every value.
// A value that then lies within the tie width of a half may still be
// either side of it: the solve goes on, from a residual computed exactly,
// to the refined tolerance, and decides it.
bool CSolvePolicy::SolveIteratively(const CBlendRegion& region, const RightHandSides& write, CWorkerTeam& team,
                                    SolveReport& report)
{
    double* planes[3] = {m_poisson.RightHandSide(0), m_poisson.RightHandSide(1), m_poisson.RightHandSide(2)};
    for (bool refining = false;; refining = true) {
        write(planes, true);
        const bool solved = refining ? m_poisson.Refine(m_parameters.refinedTolerance, team)
                                     : m_poisson.Solve(m_parameters.tolerance, team);
        report.iterations += m_poisson.Iterations();
        report.error = m_poisson.Error();
        if (!solved)
            return false;
        if (refining || !AnyValueWithin(TieWidth(report.error), region.Height(), team))
            return true;
        ++report.refinements;
    }
}

// The matrix depends only on the region, so its factor, once made, serves
// every later direct solve of it. Its solution is copied into the iterative
// solver's planes, where every solution is read from.
bool CSolvePolicy::SolveDirectly(const CBlendRegion& region, const RightHandSides& write, CWorkerTeam& team,
                                 SolveReport& report)
{
    const std::size_t n = static_cast<std::size_t>(region.Unknowns());
    m_rhs.resize(3 * n);   // bad_alloc ends the compose as out of memory
    m_solution.resize(3 * n);
    double* planes[3] = {m_rhs.data(), m_rhs.data() + n, m_rhs.data() + 2 * n};
    write(planes, false);
    if (!SolveByFactor(region, team, report))
        return false;
    const std::size_t h = static_cast<std::size_t>(region.Height());
    for (int x = 0; x < region.Width(); ++x) {
        const BlendCell* column = region.Column(x);
        for (int y = 0; y < region.Height(); ++y) {
            const int k = column[y].index;
            if (k < 0)
                continue;
            for (int c = 0; c < 3; ++c)
                m_poisson.Guess(c)[x * h + y] = m_solution[c * n + static_cast<std::size_t>(k)];
        }
    }
    return true;
}

// m_rhs into m_solution by the factor, made first when there is none; its
// solutions are refined to the same accuracy as the iteration's.
bool CSolvePolicy::SolveByFactor(const CBlendRegion& region, CWorkerTeam& team, SolveReport& report)
{
    if (!m_cholesky.HasFactor()) {
        const CcsMatrix& a = m_matrix.View();
        if ((m_matrix.Empty() && m_matrix.Assemble(region, team) == 0)
            || !m_cholesky.Factorise(a.n, a.colptr, a.rowind, a.values)) {
            const bool memory = m_matrix.Empty() || m_cholesky.OutOfMemory();
            report.failure = memory ? ComposeFailure::OutOfMemory : ComposeFailure::NotConverged;
            return false;
        }
    }
    const auto onTheTeam = [&team](int count, const std::function<void(int)>& task) { team.Run(count, task); };
    if (!m_cholesky.Solve(3, m_rhs.data(), m_solution.data(), m_parameters.refinedTolerance,
                          m_parameters.maxRefinements, onTheTeam)) {
        report.failure = m_cholesky.OutOfMemory() ? ComposeFailure::OutOfMemory : ComposeFailure::NotConverged;
        return false;
    }
    report.error = m_cholesky.Error();
    return true;
}

// Whether a value whose rounding matters lies within tieWidth of a half.
bool CSolvePolicy::AnyValueWithin(double tieWidth, int height, CWorkerTeam& team) const
{
    const CGridSpans& spans = m_poisson.Spans();
    const std::size_t h = static_cast<std::size_t>(height);
    std::atomic<bool> found{false};
    spans.ForEachColumn(team, [&](int, int x) {
        const CGridSpans::Span span = spans.Column(x);
        bool near = false;
        for (int c = 0; c < 3; ++c) {
            const double* v = m_poisson.Solution(c) + x * h;
            // Below 0 and above 255 every value is clamped alike (and off the
            // region every value is 0); in between, the cast is the floor.
            for (int y = span.first; y <= span.last; ++y)
                near |= v[y] > 0.0 && v[y] < 255.0 && std::fabs(v[y] - static_cast<int>(v[y]) - 0.5) <= tieWidth;
        }
        if (near)
            found.store(true, std::memory_order_relaxed);
    });
    return found;
}
