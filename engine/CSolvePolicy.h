#pragma once
// How a region's equations are solved: multigrid-preconditioned conjugate
// gradients first, to a tolerance that decides the rounding of nearly every
// value; refined, from a residual computed exactly, where a value may still
// lie either side of a half; and where the iteration does not converge, by a
// sparse Cholesky factorisation, whose matrix is assembled only then. Every
// solution ends in the iterative solver's planes, in grid layout.

#include "CGridPoissonSolver.h"
#include "CRegionMatrix.h"
#include "CSparseCholesky.h"
#include "SolveReport.h"
#include "SolverParameters.h"

#include <functional>
#include <vector>

class CBlendRegion;
class CWorkerTeam;

class CSolvePolicy {
public:
    explicit CSolvePolicy(const SolverParameters& parameters);

    // Solves by the factorisation alone, as a reference for the iterative
    // path (tests and benchmarks).
    void UseDirectSolverOnly(bool only) { m_directOnly = only; }

    // Sets up the iteration for a checked region; false, with nothing held,
    // when memory runs out.
    bool Prepare(const CBlendRegion& region, CWorkerTeam& team);
    // Drops all that was worked out from the region.
    void Release();
    const CGridSpans& Spans() const { return m_poisson.Spans(); }

    // Writes the right-hand sides into three planes, in grid layout or in
    // unknown order.
    using RightHandSides = std::function<void(double* const planes[3], bool gridLayout)>;
    // Solves the prepared region's equations for the right-hand sides that
    // write gives, filling report; false when no solution could be had,
    // with report.failure saying why. A bad_alloc escapes.
    bool Solve(const CBlendRegion& region, const RightHandSides& write, CWorkerTeam& team, SolveReport& report);
    // Channel c of the last solution, in grid layout.
    const double* Solution(int c) const { return m_poisson.Solution(c); }

    // The tie width for values whose estimated error is `error`: no wider
    // than what the solve can vouch for, so that a value outside it rounds
    // as its exact value does. A solve goes on more accurately until no
    // value but an exact half is left inside it.
    static double TieWidth(double error);

private:
    bool SolveIteratively(const CBlendRegion& region, const RightHandSides& write, CWorkerTeam& team,
                          SolveReport& report);
    bool SolveDirectly(const CBlendRegion& region, const RightHandSides& write, CWorkerTeam& team,
                       SolveReport& report);
    bool SolveByFactor(const CBlendRegion& region, CWorkerTeam& team, SolveReport& report);
    bool AnyValueWithin(double tieWidth, int height, CWorkerTeam& team) const;

    SolverParameters m_parameters;
    CGridPoissonSolver m_poisson;
    bool m_directOnly = false;
    // The direct path's matrix, right-hand sides and solution (three planes
    // of n values, red, green, blue, in unknown order) and the factor: held
    // only after the factorisation was needed.
    CRegionMatrix m_matrix;
    std::vector<double> m_rhs;
    std::vector<double> m_solution;
    CSparseCholesky m_cholesky;
};
