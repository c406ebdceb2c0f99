#pragma once
// Sparse Cholesky factorisation (LL^T) of a symmetric positive-definite
// matrix through CHOLMOD: a fill-reducing ordering, a supernodal
// factorisation, and solves for several right-hand sides, each refined until
// it is as exact as the arithmetic allows. The factor is kept until Release,
// so one factorisation serves any number of solves. It starts no threads of
// its own: the factorisation runs on the calling thread, and the solves on
// whatever threads the caller lends them.

#include <functional>
#include <memory>
#include <vector>

struct cholmod_common_struct;
struct cholmod_factor_struct;
struct cholmod_dense_struct;
struct cholmod_sparse_struct;

class CSparseCholesky {
public:
    CSparseCholesky();
    ~CSparseCholesky();
    CSparseCholesky(const CSparseCholesky&) = delete;
    CSparseCholesky& operator=(const CSparseCholesky&) = delete;

    // Orders and factors the n x n matrix whose lower triangle is given in
    // compressed columns (colptr: n + 1 starts; rows sorted within a column).
    // The arrays are read in place, not copied, and must stay as they are
    // while the factor is held: the solves' refinement multiplies by them.
    // False when CHOLMOD reports any failure, or when the factor would take
    // more than half of the machine's memory; then no factor is held.
    bool Factorise(int n, const int* colptr, const int* rowind, const double* values);
    // Whether the last Factorise or Solve failed for want of memory: a
    // factor too large for the machine, or memory CHOLMOD or the solve's
    // workspace could not get.
    bool OutOfMemory() const { return m_outOfMemory; }

    // Runs task(0) .. task(count - 1), each once, and returns when all have
    // finished: the caller's way of running work on its threads.
    using TaskRunner = std::function<void(int count, const std::function<void(int)>& task)>;

    // Solves A X = B for nrhs right-hand sides held as nrhs planes of n
    // values each. A factor's rounding errors grow with the matrix (over a
    // millionth at a million unknowns), so each solution is then refined:
    // its residual summed in extended precision, the correction solved for
    // and added, until a correction is at most `tolerance` or `maxSteps`
    // were made. The planes are independent solves, one task each for
    // `run`; without it they are solved one after the other on the calling
    // thread. False when there is no factor, CHOLMOD fails or memory runs
    // out; x is then not to be used.
    bool Solve(int nrhs, const double* b, double* x, double tolerance = 0.0, int maxSteps = 0,
               const TaskRunner& run = {});
    // The largest last correction of the last solve's refinement, which
    // bounds the error of its values; infinite without a refinement.
    double Error() const { return m_error; }
    bool HasFactor() const { return m_factor != nullptr; }
    // Frees the factor and the solve workspace.
    void Release();

    // Lets tests drive the failure paths of callers: the chosen step reports
    // failure as CHOLMOD would for a reason other than memory, for every
    // instance, until set back to None.
    enum class Step { None, Factorise, Solve };
    static void SimulateFailure(Step step);

private:
    // What one right-hand side needs to be solved on a thread of its own:
    // CHOLMOD's state and workspace are per caller, the factor is shared.
    class Lane;
    struct System;

    bool Started() const { return m_common != nullptr; }
    bool ToSolvingForm(cholmod_sparse_struct* a, cholmod_factor_struct* factor);
    bool EnsureLanes(int count);
    bool SolvePlanes(int nrhs, const double* b, double* x, double tolerance, int maxSteps, const TaskRunner& run);

    cholmod_common_struct* m_common = nullptr;   // null when CHOLMOD could not be started
    cholmod_factor_struct* m_factor = nullptr;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    int m_n = 0;
    // The factored matrix's lower triangle, the caller's.
    const int* m_colptr = nullptr;
    const int* m_rowind = nullptr;
    const double* m_values = nullptr;
    double m_error = 0.0;
    bool m_outOfMemory = false;
};
