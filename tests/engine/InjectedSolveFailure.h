#pragma once
// For as long as it lives, no region can be solved: the multigrid iteration
// reports that it did not converge, and the factorisation then fails at the
// given step, for a reason other than memory. Step::None injects nothing.

#include "CGridPoissonSolver.h"
#include "CSparseCholesky.h"

class InjectedSolveFailure {
public:
    explicit InjectedSolveFailure(CSparseCholesky::Step step)
    {
        CGridPoissonSolver::SimulateNonConvergence(step != CSparseCholesky::Step::None);
        CSparseCholesky::SimulateFailure(step);
    }
    ~InjectedSolveFailure()
    {
        CSparseCholesky::SimulateFailure(CSparseCholesky::Step::None);
        CGridPoissonSolver::SimulateNonConvergence(false);
    }
    InjectedSolveFailure(const InjectedSolveFailure&) = delete;
    InjectedSolveFailure& operator=(const InjectedSolveFailure&) = delete;
};
