/*
 * Builds the level hierarchy and each level's Chebyshev steps, then runs one V-cycle per Apply
 * over those levels with the banded or plain smoother. Build must succeed before Apply; Release
 * clears the hierarchy, the steps and the banded sweep together.
 */
#include "CGridMultigrid.h"

#include "CWorkerTeam.h"
#include "SolverParameters.h"

#include <new>

bool CGridMultigrid::Build(int width, int height, const std::uint8_t* active, CWorkerTeam& team)
{
    // Dropping the old levels first means a failed build leaves nothing built.
    Release();
    if (!m_hierarchy.Build(width, height, active, team))
        return false;
    try {
        m_steps.resize(m_hierarchy.Depth());
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    // Each level's steps come from its own LambdaMax, so levels with different spectra are
    // smoothed differently.
    for (std::size_t l = 0; l < m_steps.size(); ++l)
        m_steps[l] = CChebyshevSmoother::StepsFor(m_hierarchy.Level(l).LambdaMax());
    return true;
}

void CGridMultigrid::Release()
{
    m_hierarchy.Release();
    m_steps = {};
    m_banded.Release();
}

CChebyshevSmoother& CGridMultigrid::Smoother()
{
    if (m_plain)
        return m_plainSweep;
    return m_banded;
}

// Smoothing and restriction on the way down, the coarsest level solved,
// interpolation and smoothing on the way up.
bool CGridMultigrid::Apply(const float* r, ChannelSums& sums, CWorkerTeam& team)
{
    CChebyshevSmoother& smoother = Smoother();
    const std::size_t last = m_hierarchy.Depth() - 1;
    auto level = [&](std::size_t l) -> CMultigridLevel& { return m_hierarchy.Level(l); };
    // Level 0 reads the caller's residuals; coarser levels read their own RightHandSide.
    auto rhs = [&](std::size_t l) { return l == 0 ? r : level(l).RightHandSide(); };
    // With a single level there is no coarser one, so one descent and one ascent on level 0 form
    // the cycle, and the ascent fills the sums.
    if (last == 0) {
        return smoother.Descend(level(0), m_steps[0], r, nullptr, team)
               && smoother.Ascend(level(0), m_steps[0], r, nullptr, team, &sums);
    }

    bool ok = true;
    for (std::size_t l = 0; l < last && ok; ++l)
        ok = smoother.Descend(level(l), m_steps[l], rhs(l), &level(l + 1), team);
    ok = ok && SolveCoarsest(team);
    // The form l-- > 0 visits last-1 down to 0; only level 0 reports sums.
    for (std::size_t l = last; l-- > 0 && ok;)
        ok = smoother.Ascend(level(l), m_steps[l], rhs(l), &level(l + 1), team, l == 0 ? &sums : nullptr);
    return ok;
}

// Exactly when the level is small enough; otherwise what is left there is
// thin, and a few smoothing sweeps reach it.
bool CGridMultigrid::SolveCoarsest(CWorkerTeam& team)
{
    // Otherwise one descent and coarsestSweeps-1 ascents; for example, 3 gives one descent and two
    // ascents.
    if (m_hierarchy.SolveCoarsestExactly())
        return true;
    CChebyshevSmoother& smoother = Smoother();
    const std::size_t last = m_hierarchy.Depth() - 1;
    CMultigridLevel& coarsest = m_hierarchy.Level(last);
    bool ok = smoother.Descend(coarsest, m_steps[last], coarsest.RightHandSide(), nullptr, team);
    for (int sweep = 1; sweep < kSolverParameters.coarsestSweeps && ok; ++sweep)
        ok = smoother.Ascend(coarsest, m_steps[last], coarsest.RightHandSide(), nullptr, team, nullptr);
    return ok;
}
