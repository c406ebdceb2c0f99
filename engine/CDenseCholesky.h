#pragma once
// The exact solve of a multigrid hierarchy's coarsest level: its stencil as
// a dense matrix over its active cells, factored by Cholesky once, and the
// factor's solves for each channel.

#include <cstddef>
#include <vector>

class CMultigridLevel;

class CDenseCholesky {
public:
    // Factors the level's matrix. False, with no factor held, when memory
    // runs out or a pivot is not positive.
    bool Factor(const CMultigridLevel& level);
    bool HasFactor() const { return !m_factor.empty(); }
    void Release();
    // The level's solution for its right-hand side, every channel.
    void Solve(CMultigridLevel& level);

private:
    bool Decompose();

    std::vector<double> m_factor;            // lower triangle, row by row, n x n
    std::vector<std::size_t> m_activeIndex;  // each unknown's cell
    std::vector<double> m_work;              // one channel's values while solving
};
