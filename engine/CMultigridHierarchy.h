#pragma once
// The levels of a multigrid over the active cells of a grid: the finest is
// the region's own, each coarser one halves the grid, until a level is small
// enough to solve exactly or no coarser point is left on the region. The
// coarsest level, when small enough, holds its factor for the exact solve.

#include "CDenseCholesky.h"
#include "CMultigridLevel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CWorkerTeam;

class CMultigridHierarchy {
public:
    // Builds the levels for the cells marked in `active` (width x height,
    // index x * height + y; none on the grid's outer ring), which must
    // outlive them. False, with nothing built, when memory runs out.
    bool Build(int width, int height, const std::uint8_t* active, CWorkerTeam& team);
    void Release();
    bool Built() const { return !m_levels.empty(); }

    std::size_t Depth() const { return m_levels.size(); }
    CMultigridLevel& Level(std::size_t l) { return m_levels[l]; }
    const CMultigridLevel& Level(std::size_t l) const { return m_levels[l]; }
    // The coarsest level's solution for its right-hand side, when it has a
    // factor; false, with nothing done, when it is to be smoothed instead.
    bool SolveCoarsestExactly();

private:
    std::vector<CMultigridLevel> m_levels;
    CDenseCholesky m_coarsest;
};
