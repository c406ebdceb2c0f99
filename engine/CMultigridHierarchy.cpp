#include "CMultigridHierarchy.h"

#include "SolverParameters.h"

#include <new>
#include <utility>

bool CMultigridHierarchy::Build(int width, int height, const std::uint8_t* active, CWorkerTeam& team)
{
    Release();
    try {
        m_levels.emplace_back();
        if (!m_levels.back().BuildFinest(width, height, active, team)) {
            Release();
            return false;
        }
        while (m_levels.back().ActiveCells() > kSolverParameters.coarsestCells) {
            CMultigridLevel coarse;
            if (!coarse.BuildCoarse(m_levels.back(), team)) {
                Release();
                return false;
            }
            if (coarse.ActiveCells() == 0)
                break;   // what is left is too thin to have coarse points: smoothing reaches it
            m_levels.push_back(std::move(coarse));
        }
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    // A coarsest level that is still large is smoothed instead; so is a
    // region that has no coarser level at all.
    if (m_levels.size() > 1 && m_levels.back().ActiveCells() <= kSolverParameters.coarsestCells)
        m_coarsest.Factor(m_levels.back());
    return true;
}

void CMultigridHierarchy::Release()
{
    m_coarsest.Release();
    m_levels.clear();
    m_levels.shrink_to_fit();
}

bool CMultigridHierarchy::SolveCoarsestExactly()
{
    if (!m_coarsest.HasFactor())
        return false;
    m_coarsest.Solve(m_levels.back());
    return true;
}
