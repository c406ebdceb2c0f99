#include "CGridPoissonSolver.h"

#include "CWorkerTeam.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

// A channel is solved once the preconditioned residual, the multigrid's
// estimate of the remaining error, is below this everywhere: hundreds of
// millions of times finer than the 0.5 that decides a rounding.
constexpr double kTolerance = 1e-9;
// Multigrid-preconditioned CG reduces the error tenfold or more per step
// on any region; this many steps without reaching the tolerance means
// something is wrong.
constexpr int kMaxIterations = 100;

std::atomic<bool> g_simulateNonConvergence{false};

} // namespace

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

bool CGridPoissonSolver::Solve(CWorkerTeam& team)
{
    if (!Prepared())
        return false;
    const bool solved = Iterate(team) && !g_simulateNonConvergence;
    m_hasGuess = solved;
    if (!solved)
        std::fill(m_x.data(), m_x.data() + m_x.size(), 0.0);
    return solved;
}

// Preconditioned conjugate gradients, the three channels side by side,
// each with its own step lengths and its own end.
bool CGridPoissonSolver::Iterate(CWorkerTeam& team)
{
    StartResidual(team);
    ChannelSums rz;
    if (!m_mg.Apply(m_rf.data(), rz, team))
        return false;
    std::fill(std::begin(m_live), std::end(m_live), true);
    const double first[kChannels] = {};
    TurnDirection(first, team);
    for (int iteration = 0; iteration <= kMaxIterations; ++iteration) {
        bool any = false;
        for (int c = 0; c < kChannels; ++c) {
            m_live[c] = m_live[c] && rz.largest[c] > kTolerance;
            any |= m_live[c];
        }
        if (!any)
            return true;
        if (iteration == kMaxIterations)
            break;

        const ChannelSums pq = MultiplyDirection(team);
        double alpha[kChannels] = {};
        for (int c = 0; c < kChannels; ++c) {
            if (!m_live[c])
                continue;
            alpha[c] = rz.dot[c] / pq.dot[c];
            if (!std::isfinite(alpha[c]) || !(pq.dot[c] > 0.0))
                return false;   // the matrix is positive definite: this is a breakdown
        }
        Step(alpha, team);
        ChannelSums next;
        if (!m_mg.Apply(m_rf.data(), next, team))
            return false;
        double beta[kChannels] = {};
        for (int c = 0; c < kChannels; ++c)
            beta[c] = m_live[c] ? next.dot[c] / rz.dot[c] : 0.0;
        rz = next;
        TurnDirection(beta, team);
    }
    return false;
}

// (A u)_i for a plane that is 0 off the region, in double precision.
template <typename T>
double CGridPoissonSolver::Product(const T* u, std::size_t i) const
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    if (!m_active[i])
        return 0.0;
    return 4.0 * u[i] - static_cast<double>(u[i - 1]) - u[i + 1] - u[i - h] - u[i + h];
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

// r = b - A x (x = 0 without a guess), and its single-precision copy.
void CGridPoissonSolver::StartResidual(CWorkerTeam& team)
{
    ForEachSpan(team, false, [&](int, int c, std::size_t first, std::size_t end) {
        const double* u = Plane(m_x, c);
        double* r = Plane(m_r, c);
        float* rf = Plane(m_rf, c);
        #pragma GCC ivdep
        for (std::size_t i = first; i < end; ++i) {
            if (m_hasGuess)
                r[i] -= Product(u, i);
            rf[i] = static_cast<float>(r[i]);
        }
    });
}

// p . A p for each live channel.
CGridPoissonSolver::ChannelSums CGridPoissonSolver::MultiplyDirection(CWorkerTeam& team)
{
    std::vector<ChannelSums> partial(static_cast<std::size_t>(m_mg.Spans().Bands(team)));
    ForEachSpan(team, true, [&](int band, int c, std::size_t first, std::size_t end) {
        const float* p = Plane(m_p, c);
        double dot = 0.0;
        #pragma omp simd reduction(+ : dot)
        for (std::size_t i = first; i < end; ++i)
            dot += p[i] * Product(p, i);
        partial[static_cast<std::size_t>(band)].dot[c] += dot;
    });
    // Added in band order: the same bands give the same sums whichever
    // thread ran them.
    ChannelSums total;
    for (const ChannelSums& part : partial) {
        for (int c = 0; c < kChannels; ++c)
            total.dot[c] += part.dot[c];
    }
    return total;
}

// x += alpha p and r -= alpha A p, so that r stays the residual of x.
void CGridPoissonSolver::Step(const double alpha[kChannels], CWorkerTeam& team)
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
            r[i] -= a * Product(p, i);
            rf[i] = static_cast<float>(r[i]);
        }
    });
}

// p = z + beta p, z the preconditioner's correction.
void CGridPoissonSolver::TurnDirection(const double beta[kChannels], CWorkerTeam& team)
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
