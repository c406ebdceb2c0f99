#include "CSparseCholesky.h"

#include <cholmod.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <unistd.h>

// The factorisation runs on the calling thread alone. OpenBLAS's own
// threads spun against CHOLMOD's OpenMP threads, and a region's fronts are
// too small for BLAS threads to pay off. CHOLMOD's supernodal factorisation
// puts only the filling of each large supernode (clearing it, copying the
// matrix in, adding the updates) on OpenMP threads, always as many as it
// was built for (four in Debian's build, whatever OMP_NUM_THREADS says), and
// they spin while the calling thread does the dense work in between. With
// little else running on 8 cores, they took the numeric factorisation of a
// 1024 x 1024 region from 3.1 s to 2.9 s, for 11 s of CPU, and slowed
// 256 x 256 from 0.14 s to 0.22 s; beside busy programs, whose cores the
// spinning threads hold, 256 x 256 took 9 s. The wait policy that would let
// them sleep is read from the environment before main, so the factorisation
// asks for no active parallel region instead (an OpenMP max-active-levels of
// 0), on the thread that factors and while it factors.
//
// Both runtimes are named, and linked by name: they must be the very ones
// that CHOLMOD calls.
extern "C" void openblas_set_num_threads(int threads);
extern "C" int omp_get_max_active_levels();
extern "C" void omp_set_max_active_levels(int levels);

namespace {

CSparseCholesky::Step g_simulatedFailure = CSparseCholesky::Step::None;

// A factor of this many entries leaves the rest of the machine room to work:
// its values, their row numbers and the supernodes' padding stay within half
// of the physical memory. A larger one is not attempted.
bool FitsInMemory(double entries)
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return true;   // nothing known: let the allocations decide
    constexpr double kBytesPerEntry = 1.5 * (sizeof(double) + sizeof(int));
    return entries * kBytesPerEntry <= 0.5 * static_cast<double>(pages) * static_cast<double>(pageSize);
}

// CHOLMOD's own word for a failure for want of memory; a problem too large
// for its index type is one too.
bool RanOutOfMemory(const cholmod_common* common)
{
    return common->status == CHOLMOD_OUT_OF_MEMORY || common->status == CHOLMOD_TOO_LARGE;
}

void KeepBlasOnTheCallingThread()
{
    static const bool configured = [] {
        openblas_set_num_threads(1);
        return true;
    }();
    (void)configured;
}

// While it lives, OpenMP parallel regions that the calling thread enters run
// on that thread alone; the thread's own setting is restored afterwards.
class OpenMpOnTheCallingThread {
public:
    OpenMpOnTheCallingThread() : m_saved(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }
    ~OpenMpOnTheCallingThread() { omp_set_max_active_levels(m_saved); }
    OpenMpOnTheCallingThread(const OpenMpOnTheCallingThread&) = delete;
    OpenMpOnTheCallingThread& operator=(const OpenMpOnTheCallingThread&) = delete;

private:
    const int m_saved;
};

cholmod_common* StartCholmod()
{
    auto* common = new (std::nothrow) cholmod_common;
    if (!common)
        return nullptr;
    if (!cholmod_start(common)) {
        delete common;
        return nullptr;
    }
    common->print = 0;               // failures come back as statuses, not as printed text
    common->error_handler = nullptr;
    return common;
}

void FinishCholmod(cholmod_common* common)
{
    cholmod_finish(common);
    delete common;
}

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

// One plane of n values as an n x 1 dense matrix, without a copy.
cholmod_dense PlaneView(int n, const double* plane)
{
    cholmod_dense d{};
    d.nrow = static_cast<size_t>(n);
    d.ncol = 1;
    d.nzmax = d.nrow;
    d.d = d.nrow;
    d.x = const_cast<double*>(plane);   // only read by the solve
    d.xtype = CHOLMOD_REAL;
    d.dtype = CHOLMOD_DOUBLE;
    return d;
}

// r = b - A x for the symmetric matrix whose lower triangle is given, the
// products summed in extended precision: for a matrix of small integers
// (the region's Laplacian) the residual is then exact to the last bit of a
// double, whatever the cancellation.
void Residual(int n, const int* colptr, const int* rowind, const double* values, const double* b,
              const double* x, std::vector<long double>& sum, double* r)
{
    std::fill(sum.begin(), sum.end(), 0.0L);
    for (int j = 0; j < n; ++j) {
        for (int e = colptr[j]; e < colptr[j + 1]; ++e) {
            const int i = rowind[e];
            sum[i] += static_cast<long double>(values[e]) * x[j];
            if (i != j)
                sum[j] += static_cast<long double>(values[e]) * x[i];
        }
    }
    for (int i = 0; i < n; ++i)
        r[i] = static_cast<double>(b[i] - sum[i]);
}

} // namespace

// The factored system as one plane's refinement needs it.
struct CSparseCholesky::System {
    cholmod_factor* factor;
    int n;
    const int* colptr;
    const int* rowind;
    const double* values;
};

class CSparseCholesky::Lane {
public:
    Lane() : m_common(StartCholmod()) {}
    ~Lane()
    {
        if (!m_common)
            return;
        FreeWorkspace();
        FinishCholmod(m_common);
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    bool Started() const { return m_common != nullptr; }

    // Solves for one plane and refines the solution; `error` becomes its
    // last correction. Reads the system only, so lanes may run at once.
    bool SolvePlane(const System& system, const double* b, double* x, double tolerance, int maxSteps,
                    double& error)
    {
        m_outOfMemory = false;
        if (!SolveFactored(system, b))
            return false;
        const size_t n = static_cast<size_t>(system.n);
        std::memcpy(x, m_x->x, sizeof(double) * n);
        error = std::numeric_limits<double>::infinity();
        if (maxSteps <= 0)
            return true;
        std::vector<long double> sum;
        std::vector<double> r;
        try {
            sum.resize(n);
            r.resize(n);
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
            return false;
        }
        for (int step = 0; step < maxSteps && error > tolerance; ++step) {
            Residual(system.n, system.colptr, system.rowind, system.values, b, x, sum, r.data());
            if (!SolveFactored(system, r.data()))
                return false;
            const double* d = static_cast<const double*>(m_x->x);
            error = 0.0;
            for (size_t i = 0; i < n; ++i) {
                x[i] += d[i];
                error = std::max(error, std::fabs(d[i]));
            }
        }
        return std::isfinite(error);
    }

    // Whether the last SolvePlane failed for want of memory.
    bool OutOfMemory() const { return m_outOfMemory; }

    void FreeWorkspace()
    {
        cholmod_free_dense(&m_x, m_common);
        cholmod_free_dense(&m_y, m_common);
        cholmod_free_dense(&m_e, m_common);
    }

private:
    // The solution for b into m_x.
    bool SolveFactored(const System& system, const double* b)
    {
        cholmod_dense rhs = PlaneView(system.n, b);
        const bool solved = cholmod_solve2(CHOLMOD_A, system.factor, &rhs, nullptr, &m_x, nullptr, &m_y, &m_e,
                                           m_common);
        m_outOfMemory = RanOutOfMemory(m_common);
        return solved && m_common->status == CHOLMOD_OK && m_x;
    }

    cholmod_common* m_common;
    cholmod_dense* m_x = nullptr;   // workspace, reused from one solve to the next
    cholmod_dense* m_y = nullptr;
    cholmod_dense* m_e = nullptr;
    bool m_outOfMemory = false;
};

CSparseCholesky::CSparseCholesky()
    : m_common(StartCholmod())
{
    if (m_common)
        m_common->supernodal = CHOLMOD_SUPERNODAL;
}

CSparseCholesky::~CSparseCholesky()
{
    if (!Started())
        return;
    Release();
    m_lanes.clear();
    FinishCholmod(m_common);
}

void CSparseCholesky::SimulateFailure(Step step)
{
    g_simulatedFailure = step;
}

bool CSparseCholesky::Factorise(int n, const int* colptr, const int* rowind, const double* values)
{
    Release();
    m_outOfMemory = false;
    if (!Started() || n <= 0 || !colptr || !rowind || !values)
        return false;
    if (g_simulatedFailure == Step::Factorise)
        return false;
    KeepBlasOnTheCallingThread();
    const OpenMpOnTheCallingThread oneThread;

    cholmod_sparse a = LowerTriangleView(n, colptr, rowind, values);
    cholmod_factor* factor = cholmod_analyze(&a, m_common);
    const bool analysed = factor && m_common->status == CHOLMOD_OK;
    if (!analysed || !FitsInMemory(m_common->lnz)) {
        m_outOfMemory = analysed || RanOutOfMemory(m_common);
        cholmod_free_factor(&factor, m_common);
        return false;
    }
    // A warning such as "not positive definite" still returns true: only a
    // clean status with a complete factor counts.
    const bool factored = cholmod_factorize(&a, factor, m_common) && m_common->status == CHOLMOD_OK
                          && factor->minor == static_cast<size_t>(n);
    if (!factored || !ToSolvingForm(&a, factor)) {
        m_outOfMemory = RanOutOfMemory(m_common);
        cholmod_free_factor(&factor, m_common);
        return false;
    }
    m_factor = factor;
    m_n = n;
    m_colptr = colptr;
    m_rowind = rowind;
    m_values = values;
    return true;
}

// The supernodal form factors fastest; the same LL^T factor held in columns
// solves faster for the few right-hand sides a compose has, once the zeros
// that padded the supernodes are dropped (a quarter of the entries of a
// square region's factor).
bool CSparseCholesky::ToSolvingForm(cholmod_sparse_struct* a, cholmod_factor_struct* factor)
{
    return cholmod_change_factor(CHOLMOD_REAL, true, false, true, true, factor, m_common)
           && m_common->status == CHOLMOD_OK
           && cholmod_resymbol(a, nullptr, 0, true, factor, m_common)
           && m_common->status == CHOLMOD_OK;
}

bool CSparseCholesky::Solve(int nrhs, const double* b, double* x, double tolerance, int maxSteps,
                            const TaskRunner& run)
{
    m_error = std::numeric_limits<double>::infinity();
    m_outOfMemory = false;
    if (!HasFactor() || nrhs <= 0 || !b || !x)
        return false;
    if (g_simulatedFailure == Step::Solve)
        return false;
    if (!EnsureLanes(nrhs)) {
        m_outOfMemory = true;   // a lane is memory, and CHOLMOD's start-up, which fails only for want of it
        return false;
    }
    return SolvePlanes(nrhs, b, x, tolerance, maxSteps, run);
}

bool CSparseCholesky::EnsureLanes(int count)
{
    try {
        m_lanes.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    while (static_cast<int>(m_lanes.size()) < count) {
        std::unique_ptr<Lane> lane(new (std::nothrow) Lane);
        if (!lane || !lane->Started())
            return false;
        m_lanes.push_back(std::move(lane));
    }
    return true;
}

// Each plane is an independent solve with the one factor, and a task of its
// own: each writes only its own plane, flag and error.
bool CSparseCholesky::SolvePlanes(int nrhs, const double* b, double* x, double tolerance, int maxSteps,
                                  const TaskRunner& run)
{
    const size_t n = static_cast<size_t>(m_n);
    const System system{m_factor, m_n, m_colptr, m_rowind, m_values};
    std::vector<char> solved;
    std::vector<double> errors;
    try {
        solved.assign(static_cast<size_t>(nrhs), 0);
        errors.assign(static_cast<size_t>(nrhs), 0.0);
        const std::function<void(int)> solvePlane = [&](int r) {
            solved[r] = m_lanes[r]->SolvePlane(system, b + r * n, x + r * n, tolerance, maxSteps, errors[r]);
        };
        if (run) {
            run(nrhs, solvePlane);
        } else {
            for (int r = 0; r < nrhs; ++r)
                solvePlane(r);
        }
    } catch (const std::bad_alloc&) {
        m_outOfMemory = true;
        return false;
    }
    for (int r = 0; r < nrhs; ++r)
        m_outOfMemory |= !solved[r] && m_lanes[r]->OutOfMemory();
    if (std::find(solved.begin(), solved.end(), 0) != solved.end())
        return false;
    m_error = *std::max_element(errors.begin(), errors.end());
    return true;
}

void CSparseCholesky::Release()
{
    if (!Started())
        return;
    cholmod_free_factor(&m_factor, m_common);
    for (auto& lane : m_lanes)
        lane->FreeWorkspace();
    m_n = 0;
    m_colptr = m_rowind = nullptr;
    m_values = nullptr;
}
