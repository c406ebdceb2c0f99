#include "CSparseCholesky.h"

#include <cholmod.h>

#include <cstring>
#include <new>

namespace {

CSparseCholesky::Step g_simulatedFailure = CSparseCholesky::Step::None;

// The caller's lower triangle seen as CHOLMOD's symmetric matrix, without a copy.
cholmod_sparse LowerTriangleView(int n, const int* colptr, const int* rowind, const double* values)
{
    cholmod_sparse a{};
    a.nrow = static_cast<size_t>(n);
    a.ncol = static_cast<size_t>(n);
    a.nzmax = static_cast<size_t>(colptr[n]);
    // CHOLMOD takes non-const pointers but only reads A during analysis and factorisation.
    a.p = const_cast<int*>(colptr);
    a.i = const_cast<int*>(rowind);
    a.x = const_cast<double*>(values);
    a.stype = -1;   // symmetric, lower triangle stored
    a.itype = CHOLMOD_INT;
    a.xtype = CHOLMOD_REAL;
    a.dtype = CHOLMOD_DOUBLE;
    a.sorted = 1;
    a.packed = 1;
    return a;
}

cholmod_dense PlanesView(int n, int nrhs, const double* b)
{
    cholmod_dense d{};
    d.nrow = static_cast<size_t>(n);
    d.ncol = static_cast<size_t>(nrhs);
    d.nzmax = d.nrow * d.ncol;
    d.d = d.nrow;
    d.x = const_cast<double*>(b);   // only read by the solve
    d.xtype = CHOLMOD_REAL;
    d.dtype = CHOLMOD_DOUBLE;
    return d;
}

} // namespace

CSparseCholesky::CSparseCholesky()
{
    auto* common = new (std::nothrow) cholmod_common;
    if (!common)
        return;
    if (!cholmod_start(common)) {
        delete common;
        return;
    }
    common->supernodal = CHOLMOD_SUPERNODAL;
    common->print = 0;           // failures come back as statuses, not as printed text
    common->error_handler = nullptr;
    m_common = common;
}

CSparseCholesky::~CSparseCholesky()
{
    if (!Started())
        return;
    Release();
    cholmod_finish(m_common);
    delete m_common;
}

void CSparseCholesky::SimulateFailure(Step step)
{
    g_simulatedFailure = step;
}

bool CSparseCholesky::Factorise(int n, const int* colptr, const int* rowind, const double* values)
{
    Release();
    if (!Started() || n <= 0 || !colptr || !rowind || !values)
        return false;
    if (g_simulatedFailure == Step::Factorise)
        return false;

    cholmod_sparse a = LowerTriangleView(n, colptr, rowind, values);
    cholmod_factor* factor = cholmod_analyze(&a, m_common);
    if (!factor || m_common->status != CHOLMOD_OK) {
        cholmod_free_factor(&factor, m_common);
        return false;
    }
    // A warning such as "not positive definite" still returns true: only a
    // clean status with a complete factor counts.
    const bool factored = cholmod_factorize(&a, factor, m_common);
    if (!factored || m_common->status != CHOLMOD_OK || factor->minor != static_cast<size_t>(n)) {
        cholmod_free_factor(&factor, m_common);
        return false;
    }
    m_factor = factor;
    m_n = n;
    return true;
}

bool CSparseCholesky::Solve(int nrhs, const double* b, double* x)
{
    if (!HasFactor() || nrhs <= 0 || !b || !x)
        return false;
    if (g_simulatedFailure == Step::Solve)
        return false;

    cholmod_dense rhs = PlanesView(m_n, nrhs, b);
    const bool solved = cholmod_solve2(CHOLMOD_A, m_factor, &rhs, nullptr, &m_x, nullptr,
                                       &m_y, &m_e, m_common);
    if (!solved || m_common->status != CHOLMOD_OK || !m_x)
        return false;
    std::memcpy(x, m_x->x, sizeof(double) * static_cast<size_t>(m_n) * static_cast<size_t>(nrhs));
    return true;
}

void CSparseCholesky::Release()
{
    if (!Started())
        return;
    cholmod_free_factor(&m_factor, m_common);
    cholmod_free_dense(&m_x, m_common);
    cholmod_free_dense(&m_y, m_common);
    cholmod_free_dense(&m_e, m_common);
    m_n = 0;
}
