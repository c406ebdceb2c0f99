#include "CGridPoissonSolver.h"

#include "CWorkerTeam.h"
#include "GridLaplacian.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

std::atomic<bool> g_simulateNonConvergence{false};

} // namespace

CGridPoissonSolver::CGridPoissonSolver(const SolverParameters& parameters)
    : m_parameters(parameters)
{
}

void CGridPoissonSolver::SimulateNonConvergence(bool fail)
{
    g_simulateNonConvergence = fail;
}

bool CGridPoissonSolver::Prepare(int width, int height, std::vector<std::uint8_t> active, CWorkerTeam& team)
{
    Release();
    m_height = height;
    m_cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_active = std::move(active);
    const std::size_t planes = kChannels * m_cells;
    const bool ok = m_active.size() == m_cells && m_x.Allocate(planes, team) && m_r.Allocate(planes, team)
                    && m_rf.Allocate(planes, team) && m_p.Allocate(planes, team)
                    && m_mg.Build(width, height, m_active.data(), team);
    if (!ok)
        Release();
    return ok;
}

void CGridPoissonSolver::Release()
{
    m_mg.Release();
    m_active = {};
    m_x.Release();
    m_r.Release();
    m_rf.Release();
    m_p.Release();
    m_hasGuess = false;
    m_height = 0;
    m_cells = 0;
}

bool CGridPoissonSolver::Solve(double tolerance, CWorkerTeam& team)
{
    return Run<double>(tolerance, team);
}

bool CGridPoissonSolver::Refine(double tolerance, CWorkerTeam& team)
{
    return Run<long double>(tolerance, team);
}

// Sum: the precision the starting residual is summed in.
template <typename Sum>
bool CGridPoissonSolver::Run(double tolerance, CWorkerTeam& team)
{
    m_iterations = 0;
    m_error = 0.0;
    if (!Prepared())
        return false;
    bool solved = false;
    try {
        solved = Iterate<Sum>(tolerance, team) && !g_simulateNonConvergence;
    } catch (...) {
        ForgetGuess();   // x is half-way through a step: no guess for the next solve
        throw;
    }
    if (!solved)
        ForgetGuess();
    m_hasGuess = solved;
    return solved;
}

void CGridPoissonSolver::ForgetGuess()
{
    m_hasGuess = false;
    std::fill(m_x.data(), m_x.data() + m_x.size(), 0.0);
}

// Preconditioned conjugate gradients, the three channels side by side,
// each with its own step lengths and its own end. The preconditioner's
// correction z = M r, with M r its estimate of the remaining error, decides
// when a channel is done.
template <typename Sum>
bool CGridPoissonSolver::Iterate(double tolerance, CWorkerTeam& team)
{
    ComputeResidual<Sum>(team);                             // r = b - A x
    ChannelSums rz;                                         // r . z and the largest |z|
    if (!m_mg.Apply(m_rf.data(), rz, team))                 // z = M r
        return false;
    std::fill(std::begin(m_live), std::end(m_live), true);
    PerChannel error{};                                     // each channel's at its last step
    PerChannel beta{};
    for (;; ++m_iterations) {
        bool any = false;
        for (int c = 0; c < kChannels; ++c) {
            if (!std::isfinite(rz.largest[c]))
                return false;   // the arithmetic broke down
            if (m_live[c])
                error[c] = rz.largest[c];
            m_live[c] = m_live[c] && rz.largest[c] > tolerance;
            any |= m_live[c];
        }
        m_error = *std::max_element(error.begin(), error.end());
        if (!any)
            return true;
        if (m_iterations == m_parameters.maxIterations)
            return false;

        TurnDirection(beta, team);                          // p = z + beta p
        const PerChannel pAp = DirectionCurvature(team);    // p . A p
        PerChannel alpha{};
        for (int c = 0; c < kChannels; ++c) {
            if (!m_live[c])
                continue;
            alpha[c] = rz.dot[c] / pAp[c];
            if (!std::isfinite(alpha[c]) || !(pAp[c] > 0.0))
                return false;   // the matrix is positive definite: this is a breakdown
        }
        Step(alpha, team);                                  // x += alpha p, r -= alpha A p
        ChannelSums next;
        if (!m_mg.Apply(m_rf.data(), next, team))           // z = M r
            return false;
        for (int c = 0; c < kChannels; ++c)
            beta[c] = m_live[c] ? next.dot[c] / rz.dot[c] : 0.0;
        rz = next;
    }
}

// (A u)_i for a plane that is 0 off the region.
template <typename Result, typename T>
Result CGridPoissonSolver::Product(const T* u, std::size_t i) const
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    if (!m_active[i])
        return 0;
    return LaplacianProduct<Result>(u + i - h, u + i, u + i + h, 0);
}

// work(band, c, first, end) for the cells [first, end) of every column's
// span, in the planes of channel c: every channel, or only the live ones.
template <typename Work>
void CGridPoissonSolver::ForEachSpan(CWorkerTeam& team, bool liveOnly, const Work& work) const
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    const CGridSpans& spans = m_mg.Spans();
    spans.ForEachColumn(team, [&](int band, int x) {
        const CGridSpans::Span span = spans.Column(x);
        for (int c = 0; c < kChannels; ++c) {
            if (!liveOnly || m_live[c])
                work(band, c, x * h + span.first, x * h + span.last + 1);
        }
    });
}

// r = b - A x (b as it stands when x = 0), and its single-precision copy.
// Summed in extended precision, the product is exact for a solution of
// doubles, and the residual is then the true one however x came about: what
// is left of it after a solve from here is what the solution really lacks.
template <typename Sum>
void CGridPoissonSolver::ComputeResidual(CWorkerTeam& team)
{
    ForEachSpan(team, false, [&](int, int c, std::size_t first, std::size_t end) {
        const double* u = Plane(m_x, c);
        double* r = Plane(m_r, c);
        float* rf = Plane(m_rf, c);
        #pragma GCC ivdep
        for (std::size_t i = first; i < end; ++i) {
            if (m_hasGuess)
                r[i] = static_cast<double>(r[i] - Product<Sum>(u, i));
            rf[i] = static_cast<float>(r[i]);
        }
    });
}

// p . A p for each live channel.
CGridPoissonSolver::PerChannel CGridPoissonSolver::DirectionCurvature(CWorkerTeam& team)
{
    std::vector<PerChannel> partial(static_cast<std::size_t>(m_mg.Spans().Bands(team)), PerChannel{});
    ForEachSpan(team, true, [&](int band, int c, std::size_t first, std::size_t end) {
        const float* p = Plane(m_p, c);
        double dot = 0.0;
        #pragma omp simd reduction(+ : dot)
        for (std::size_t i = first; i < end; ++i)
            dot += p[i] * Product<double>(p, i);
        partial[static_cast<std::size_t>(band)][c] += dot;
    });
    // Added in band order: the same bands give the same sums whichever
    // thread ran them.
    PerChannel total{};
    for (const PerChannel& part : partial) {
        for (int c = 0; c < kChannels; ++c)
            total[c] += part[c];
    }
    return total;
}

// x += alpha p and r -= alpha A p, so that r stays the residual of x.
void CGridPoissonSolver::Step(const PerChannel& alpha, CWorkerTeam& team)
{
    ForEachSpan(team, true, [&](int, int c, std::size_t first, std::size_t end) {
        const double a = alpha[c];
        const float* p = Plane(m_p, c);
        double* u = Plane(m_x, c);
        double* r = Plane(m_r, c);
        float* rf = Plane(m_rf, c);
        #pragma GCC ivdep
        for (std::size_t i = first; i < end; ++i) {
            u[i] += a * p[i];
            r[i] -= a * Product<double>(p, i);
            rf[i] = static_cast<float>(r[i]);
        }
    });
}

// p = z + beta p, z the preconditioner's correction.
void CGridPoissonSolver::TurnDirection(const PerChannel& beta, CWorkerTeam& team)
{
    ForEachSpan(team, true, [&](int, int c, std::size_t first, std::size_t end) {
        const float b = static_cast<float>(beta[c]);
        const float* z = m_mg.Correction(c);
        float* p = Plane(m_p, c);
        #pragma GCC ivdep
        for (std::size_t i = first; i < end; ++i)
            p[i] = b == 0.0f ? z[i] : z[i] + b * p[i];
    });
}
