#include "CBlendSolver.h"

#include "CDC.h"
#include "CImageBuffer.h"
#include "CLayerImage.h"
#include "CWorkerTeam.h"
#include "GridLaplacian.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>


namespace {

struct Offset {
    int dx;
    int dy;
};

// Left, above, below, right: the order in which a cell's neighbours add
// their differences to the right-hand sides.
constexpr Offset NEIGHBOUR_OFFSETS[4] = {{-1, 0}, {0, -1}, {0, +1}, {+1, 0}};

// Engrave's guidance for one pair of neighbours: the stronger difference,
// the target's on a tie.
int StrongerDifference(int source, int target)
{
    return std::abs(source) > std::abs(target) ? source : target;
}

// Stores column k of the lower triangle from entry e on: the diagonal, then
// the neighbours below and to the right that are interior. Returns where the
// next column begins.
int StoreColumn(const CcsMatrix& m, int k, int below, int beside, int e)
{
    m.colptr[k] = e;
    m.rowind[e] = k;
    m.values[e++] = kLaplacianCentre;
    for (int neighbour : {below, beside}) {
        if (neighbour >= 0) {
            m.rowind[e] = neighbour;
            m.values[e++] = kLaplacianNeighbour;
        }
    }
    return e;
}

// A thread pays for itself on this many unknowns; smaller regions are
// solved on the calling thread alone.
constexpr int kUnknownsPerThread = 4096;
// Columns of a band handled together when a solution becomes pixels: their
// planes' cache lines stay at hand while the rows are walked.
constexpr int kColumnsPerTile = 64;

// A double near 255 is exact to 3e-14, and each step of a solve may round
// a value by that much: below this, an estimated error says nothing more.
constexpr double kErrorFloor = 1e-13;
// Errors are estimated (by the preconditioner, or by the size of the last
// correction), not known: the tie width leaves them this margin.
constexpr double kErrorMargin = 10.0;

// The pace of a region's first blended compose, the set-up included: a
// second per three million unknowns, about what a machine of two cores takes.
constexpr double kFirstBlendSecondsPerUnknown = 3.3e-7;

int ThreadsFor(int unknowns)
{
    return std::clamp(unknowns / kUnknownsPerThread, 1, CWorkerTeam::AvailableCores());
}


} // namespace

CBlendSolver::CBlendSolver(const SolverParameters& parameters)
    : m_parameters(parameters)
    , m_poisson(parameters)
{
}

CBlendSolver::~CBlendSolver()
{
    delete[] m_pOutline;
    FreeMatrix();
}

void CBlendSolver::ResizeGrid(int w, int h)
{
    w = w < 0 ? 0 : w;
    h = h < 0 ? 0 : h;
    m_nWidth = w;
    m_nHeight = h;
    m_nUnknowns = 0;
    m_bComposable = false;
    m_pLayerOfRegion = nullptr;   // a new region begins

    m_grid.clear();
    m_grid.reserve(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        m_grid.emplace_back(static_cast<size_t>(h));   // exactly h new cells, allocated once
}

void CBlendSolver::SetOutline(const std::vector<POINT>& points)
{
    delete[] m_pOutline;
    m_pOutline = new (std::nothrow) POINT[points.size()];
    m_nOutline = m_pOutline ? static_cast<int>(points.size()) : 0;
    for (int i = 0; i < m_nOutline; ++i)
        m_pOutline[i] = points[static_cast<size_t>(i)];
}

// False, with the cell unchanged, for a kind that is none of the three. An
// interior cell takes the number unknowns and counts itself in.
bool CBlendSolver::StoreCell(BlendCell& cell, signed char kind, unsigned char red, unsigned char green,
                             unsigned char blue, int& unknowns)
{
    switch (kind) {
    case CELL_OUTSIDE:
        cell.index = CELL_OUTSIDE;
        return true;
    case CELL_BOUNDARY:
        cell = {red, green, blue, CELL_BOUNDARY};
        return true;
    case CELL_INTERIOR:
        cell = {red, green, blue, unknowns++};
        return true;
    default:
        return false;
    }
}

void CBlendSolver::SetCell(int x, int y, signed char kind, unsigned char red, unsigned char green,
                           unsigned char blue)
{
    if (StoreCell(m_grid[static_cast<size_t>(x)][static_cast<size_t>(y)], kind, red, green, blue, m_nUnknowns))
        m_bComposable = false;   // the matrix, if any, no longer describes this grid
}

void CBlendSolver::SetCellRGB(int x, int y, signed char kind, const RGBQUAD* colour)
{
    if (kind == CELL_OUTSIDE) {
        SetCell(x, y, kind, 0, 0, 0);
        return;
    }
    SetCell(x, y, kind, colour->rgbRed, colour->rgbGreen, colour->rgbBlue);
}

void CBlendSolver::SetColumn(int x, const signed char* kinds, const RGBQUAD* colours)
{
    BlendCell* column = m_grid[static_cast<size_t>(x)].data();
    int unknowns = m_nUnknowns;   // a local the cell stores cannot alias
    bool changed = false;
    for (int y = 0; y < m_nHeight; ++y) {
        const RGBQUAD& colour = colours[y];
        changed |= StoreCell(column[y], kinds[y], colour.rgbRed, colour.rgbGreen, colour.rgbBlue, unknowns);
    }
    m_nUnknowns = unknowns;
    if (changed)
        m_bComposable = false;
}

// ---------------------------------------------------------------------------
// The region's matrix

void CBlendSolver::FreeMatrix()
{
    m_cholesky.Release();   // a factor never outlives the matrix it was made from
    ReleaseComposition();
    m_bComposable = false;
    m_columnStarts.Release();
    m_rowNumbers.Release();
    m_entries.Release();
    m_matrix = CcsMatrix{};
}

int CBlendSolver::BuildMatrix()
{
    FreeMatrix();
    const bool plausible = GridMatchesSize() && UnknownsFitGrid();
    if (!AllocateMatrix(plausible ? m_nUnknowns : 0))
        return 0;
    if (!plausible)
        return 0;

    MatrixFill fill;
    for (int x = 0; x < m_nWidth && fill.numbered; ++x)
        fill = FillMatrixColumn(x, fill);
    if (fill.numbered && fill.next == m_nUnknowns) {
        m_matrix.colptr[m_matrix.n] = fill.entries;
        m_bComposable = fill.ringed;
        return fill.entries;
    }
    // Numbers out of column order would put entries above the diagonal or
    // beyond the arrays: such a grid gets an empty matrix.
    FreeMatrix();
    AllocateMatrix(0);
    return 0;
}

void CBlendSolver::TakeRegion(CBlendSolver& staged)
{
    FreeMatrix();   // and with it all that composing worked out from this region
    m_pLayerOfRegion = nullptr;   // a new region begins
    m_grid.swap(staged.m_grid);
    std::swap(m_nWidth, staged.m_nWidth);
    std::swap(m_nHeight, staged.m_nHeight);
    std::swap(m_nUnknowns, staged.m_nUnknowns);
    std::swap(m_pOutline, staged.m_pOutline);
    std::swap(m_nOutline, staged.m_nOutline);
    std::swap(m_ptOrigin, staged.m_ptOrigin);
    std::swap(m_matrix, staged.m_matrix);
    m_columnStarts.Swap(staged.m_columnStarts);
    m_rowNumbers.Swap(staged.m_rowNumbers);
    m_entries.Swap(staged.m_entries);
    std::swap(m_bComposable, staged.m_bComposable);
}

bool CBlendSolver::AllocateMatrix(int n)
{
    const size_t capacity = 3 * static_cast<size_t>(n);
    // The arrays of a large region span some hundred megabytes, all
    // written once here, by the calling thread; what the build does not
    // write is never read.
    CWorkerTeam team(1);
    using Start = CNumericArray<int>::Start;
    if (!m_columnStarts.Allocate(static_cast<size_t>(n) + 1, team, Start::Unset)
        || !m_rowNumbers.Allocate(capacity, team, Start::Unset)
        || !m_entries.Allocate(capacity, team, CNumericArray<double>::Start::Unset)) {
        FreeMatrix();
        return false;
    }
    m_matrix.colptr = m_columnStarts.data();
    m_matrix.rowind = m_rowNumbers.data();
    m_matrix.values = m_entries.data();
    m_matrix.n = n;
    m_matrix.m = n;
    m_matrix.flags = CCS_SYMMETRIC_LOWER;
    m_matrix.colptr[0] = 0;
    return true;
}

bool CBlendSolver::GridMatchesSize() const
{
    if (m_nWidth < 0 || m_nHeight < 0 || m_grid.size() != static_cast<size_t>(m_nWidth))
        return false;
    for (const auto& column : m_grid) {
        if (column.size() != static_cast<size_t>(m_nHeight))
            return false;
    }
    return true;
}

// A grid cannot number more unknowns than it has cells; a count beyond that
// is refused before arrays are sized by it.
bool CBlendSolver::UnknownsFitGrid() const
{
    return m_nUnknowns >= 0
           && static_cast<long long>(m_nUnknowns) <= static_cast<long long>(m_nWidth) * m_nHeight;
}

// One column of the grid, in unknown order: each interior cell gets its
// column of the lower triangle. A neighbour beyond the grid counts as an
// outside cell. The same walk checks that the numbers run 0, 1, 2, ... in
// column order, which is what keeps every entry on or below the diagonal and
// inside the arrays, and that each interior cell lies away from the grid's
// edge with no outside neighbour, so that a compose can read all four
// neighbours and each has a known colour.
CBlendSolver::MatrixFill CBlendSolver::FillMatrixColumn(int x, MatrixFill fill)
{
    const CcsMatrix matrix = m_matrix;   // kept in registers: the stores below cannot change it
    const BlendCell* left = x > 0 ? m_grid[x - 1].data() : nullptr;
    const BlendCell* column = m_grid[x].data();
    const BlendCell* right = x + 1 < m_nWidth ? m_grid[x + 1].data() : nullptr;
    const int last = m_nHeight - 1;
    for (int y = 0; y <= last; ++y) {
        const int k = column[y].index;
        if (k < 0)
            continue;
        if (k != fill.next || k >= matrix.n) {
            fill.numbered = false;
            return fill;
        }
        ++fill.next;
        const int before = left ? left[y].index : CELL_OUTSIDE;
        const int above = y > 0 ? column[y - 1].index : CELL_OUTSIDE;
        const int below = y < last ? column[y + 1].index : CELL_OUTSIDE;
        const int beside = right ? right[y].index : CELL_OUTSIDE;
        fill.entries = StoreColumn(matrix, k, below, beside, fill.entries);
        fill.ringed &= (before != CELL_OUTSIDE) & (above != CELL_OUTSIDE) & (below != CELL_OUTSIDE)
                       & (beside != CELL_OUTSIDE);
    }
    return fill;
}


// Everything a compose needs from the grid that does not depend on the
// target, worked out at the region's first blended compose: a Copy stays
// quick, and a region that is only pasted in Normal never pays for it.
bool CBlendSolver::PrepareComposition(CWorkerTeam& team)
{
    if (m_bPrepared)
        return true;
    const size_t n = static_cast<size_t>(m_nUnknowns);
    const size_t h = static_cast<size_t>(m_nHeight);
    std::vector<std::uint8_t> active;
    try {
        m_interior.reserve(n);
        active.assign(static_cast<size_t>(m_nWidth) * h, 0);
    } catch (const std::bad_alloc&) {
        ReleaseComposition();
        return false;
    }

    for (int x = 0; x < m_nWidth; ++x) {
        for (int y = 0; y < m_nHeight; ++y) {
            const BlendCell& p = m_grid[x][y];
            if (p.index < 0)
                continue;
            active[x * h + y] = 1;
            InteriorCell cell{x, y, 0, {0, 0, 0}};
            for (const Offset& o : NEIGHBOUR_OFFSETS) {
                const BlendCell& q = m_grid[x + o.dx][y + o.dy];
                if (q.index == CELL_BOUNDARY)
                    ++cell.boundaryCount;
                cell.guidance[0] += static_cast<std::int16_t>(p.red - q.red);
                cell.guidance[1] += static_cast<std::int16_t>(p.green - q.green);
                cell.guidance[2] += static_cast<std::int16_t>(p.blue - q.blue);
            }
            m_interior.push_back(cell);
        }
    }
    if (n > 0 && !m_poisson.Prepare(m_nWidth, m_nHeight, std::move(active), team)) {
        ReleaseComposition();
        return false;
    }
    m_bPrepared = true;
    return true;
}

void CBlendSolver::ReleaseComposition()
{
    m_lastBlendSeconds = -1.0;
    m_interior = {};
    m_poisson.Release();
    m_rhs = {};
    m_solution = {};
    m_bPrepared = false;
}

// ---------------------------------------------------------------------------
// Composition

bool CBlendSolver::Compose(CLayerImage* layer, BlendMode mode, const CImageBuffer* target,
                           const POINT* pos)
{
    layer->m_x = pos->x;
    layer->m_y = pos->y;

    m_report = SolveReport{};
    bool composed = false;
    try {
        composed = mode == BLEND_NORMAL && GridMatchesSize() ? ComposeNormal(layer)
                                                             : ComposeBlended(layer, mode, target, *pos);
    } catch (const std::bad_alloc&) {
        // Memory ran out somewhere in the compose, the layer's own pixels
        // included: a failed compose, whose layer holds nothing to show or
        // place. What the solve had worked out may be half-done, so the next
        // compose starts again from the region.
        ReleaseComposition();
        layer->Reset();
        m_report.converged = false;
        m_report.failure = ComposeFailure::OutOfMemory;
        composed = false;
    }
    m_pLayerOfRegion = layer;
    m_layerMode = mode;
    return composed;
}

bool CBlendSolver::ComposeBlended(CLayerImage* layer, BlendMode mode, const CImageBuffer* target,
                                  const POINT& pos)
{
    const auto start = std::chrono::steady_clock::now();
    m_report.failure = Obstacle(mode, target, pos);
    const bool blendable = m_report.failure == ComposeFailure::None;
    CWorkerTeam team(blendable ? ThreadsFor(m_nUnknowns) : 1);
    bool solved = false;
    if (blendable && !PrepareComposition(team))
        m_report.failure = ComposeFailure::OutOfMemory;   // every set-up failure is a refused allocation
    else if (blendable)
        solved = SolveRegion(mode, target->m_image, pos, team);

    EnsureLayerSize(layer);
    if (solved && m_nUnknowns > 0)
        WriteSolution(layer, team);
    else
        MakeTransparent(layer);   // no interior, or never pixels from an unfilled solution
    if (solved)
        m_lastBlendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return solved;
}

double CBlendSolver::ExpectedComposeSeconds(BlendMode mode) const
{
    if (mode == BLEND_NORMAL)
        return 0.0;   // the region's pixels, copied
    if (m_lastBlendSeconds >= 0.0)
        return m_lastBlendSeconds;
    return kFirstBlendSecondsPerUnknown * m_nUnknowns;
}

double CBlendSolver::TieWidth(double error)
{
    return kErrorMargin * std::max(error, kErrorFloor);
}

BYTE CBlendSolver::ToChannel(double value, double tieWidth)
{
    const double rounded = value + 0.5 + tieWidth;
    if (!(rounded >= 1.0))   // below 0.5, and NaN
        return 0;
    if (rounded >= 255.0)
        return 255;
    return static_cast<BYTE>(static_cast<int>(rounded));
}

bool CBlendSolver::LayerHasGridSize(const CLayerImage* layer) const
{
    return layer->m_image.GetWidth() == m_nWidth && layer->m_image.GetHeight() == m_nHeight;
}

// A layer built for an earlier region of another size is rebuilt, so that
// every cell has its pixel and no write falls outside the layer.
void CBlendSolver::EnsureLayerSize(CLayerImage* layer) const
{
    if (layer->m_bEmpty || !LayerHasGridSize(layer))
        layer->Create(static_cast<DWORD>(m_nWidth), static_cast<DWORD>(m_nHeight));
}

// The source colours do not depend on position or target, so a layer built
// from this region in Normal already is the answer. One built in another
// mode, or from an earlier region (a copy in another window while the paste
// floats), is not.
bool CBlendSolver::ComposeNormal(CLayerImage* layer) const
{
    if (!layer->m_bEmpty && layer == m_pLayerOfRegion && m_layerMode == BLEND_NORMAL && LayerHasGridSize(layer))
        return true;
    EnsureLayerSize(layer);
    for (int x = 0; x < m_nWidth; ++x) {
        for (int y = 0; y < m_nHeight; ++y) {
            const BlendCell& cell = m_grid[x][y];
            layer->SetPixel(x, y, cell.index >= 0, cell.red, cell.green, cell.blue);
        }
    }
    return true;
}

// What keeps the region from being blended at all, before anything is solved.
ComposeFailure CBlendSolver::Obstacle(BlendMode mode, const CImageBuffer* target, const POINT& pos) const
{
    if (mode == BLEND_NORMAL || !m_bComposable || !GridMatchesSize())
        return ComposeFailure::BrokenRegion;
    if (!FootprintInside(target, pos))
        return ComposeFailure::DoesNotFit;
    return ComposeFailure::None;
}

bool CBlendSolver::FootprintInside(const CImageBuffer* target, const POINT& pos) const
{
    if (!target || !target->m_image.IsValid())
        return false;
    const long long left = static_cast<long long>(pos.x) - m_nWidth / 2;
    const long long top = static_cast<long long>(pos.y) - m_nHeight / 2;
    return left >= 0 && top >= 0 && left + m_nWidth <= target->m_image.GetWidth()
           && top + m_nHeight <= target->m_image.GetHeight();
}

// work(k, at) for every interior cell, k its unknown's number and at its
// index in grid layout: column by column, the columns spread over the team.
template <typename Work>
void CBlendSolver::ForEachInteriorCell(CWorkerTeam& team, const Work& work) const
{
    const CGridSpans& spans = m_poisson.Spans();
    const size_t h = static_cast<size_t>(m_nHeight);
    spans.ForEachColumn(team, [&](int, int x) {
        const CGridSpans::Span span = spans.Column(x);
        const BlendCell* column = m_grid[static_cast<size_t>(x)].data();
        for (int y = span.first; y <= span.last; ++y) {
            if (column[y].index >= 0)
                work(column[y].index, x * h + y);
        }
    });
}

void CBlendSolver::BuildRightHandSides(BlendMode mode, const CxImage& target, const POINT& pos,
                                       double* const planes[3], bool gridLayout, CWorkerTeam& team) const
{
    const int left = pos.x - m_nWidth / 2;
    const int top = pos.y - m_nHeight / 2;
    const int lastRow = target.GetHeight() - 1;
    // Target pixels are blue, green, red; channel c of the planes is red, green, blue.
    auto targetPixel = [&](int x, int y) { return target.GetRow(lastRow - (top + y)) + 3 * (left + x); };

    ForEachInteriorCell(team, [&](int k, size_t at) {
        const InteriorCell& cell = m_interior[static_cast<size_t>(k)];
        const BYTE* t = targetPixel(cell.x, cell.y);
        const int tp[3] = {t[2], t[1], t[0]};
        int sum[3];
        for (int c = 0; c < 3; ++c)
            sum[c] = cell.boundaryCount * tp[c];
        if (mode == BLEND_SEAMLESS) {
            for (int c = 0; c < 3; ++c)
                sum[c] += cell.guidance[c];
        } else {
            const BlendCell& p = m_grid[cell.x][cell.y];
            const int gp[3] = {p.red, p.green, p.blue};
            for (const Offset& o : NEIGHBOUR_OFFSETS) {
                const BlendCell& q = m_grid[cell.x + o.dx][cell.y + o.dy];
                const BYTE* tq = targetPixel(cell.x + o.dx, cell.y + o.dy);
                sum[0] += StrongerDifference(gp[0] - q.red, tp[0] - tq[2]);
                sum[1] += StrongerDifference(gp[1] - q.green, tp[1] - tq[1]);
                sum[2] += StrongerDifference(gp[2] - q.blue, tp[2] - tq[0]);
            }
        }
        const size_t to = gridLayout ? at : static_cast<size_t>(k);
        for (int c = 0; c < 3; ++c)
            planes[c][to] = sum[c];
    });
}

// The multigrid path first; the factorisation where it did not converge, or
// where a test or benchmark asks for the direct solution. Either leaves the
// solution in the iterative solver's planes.
bool CBlendSolver::SolveRegion(BlendMode mode, const CxImage& target, const POINT& pos, CWorkerTeam& team)
{
    if (m_nUnknowns > 0 && (m_bDirectOnly || !SolveIteratively(mode, target, pos, team))) {
        m_report.factorised = true;
        if (!SolveDirectly(mode, target, pos, team))
            return false;
    }
    m_report.converged = true;
    return true;
}

// To the first tolerance, which decides the rounding of nearly every value.
// A value that then lies within the tie width of a half may still be
// either side of it: the solve goes on, from a residual computed exactly,
// to the refined tolerance, and decides it.
bool CBlendSolver::SolveIteratively(BlendMode mode, const CxImage& target, const POINT& pos, CWorkerTeam& team)
{
    double* planes[3] = {m_poisson.RightHandSide(0), m_poisson.RightHandSide(1), m_poisson.RightHandSide(2)};
    for (bool refining = false;; refining = true) {
        BuildRightHandSides(mode, target, pos, planes, true, team);
        const bool solved = refining ? m_poisson.Refine(m_parameters.refinedTolerance, team)
                                     : m_poisson.Solve(m_parameters.tolerance, team);
        m_report.iterations += m_poisson.Iterations();
        m_report.error = m_poisson.Error();
        if (!solved)
            return false;
        if (refining || !AnyValueWithin(TieWidth(m_report.error), team))
            return true;
        ++m_report.refinements;
    }
}

// The matrix depends only on the region, so its factor, once made, serves
// every later direct solve of it. Its solutions are refined to the same
// accuracy as the iteration's.
bool CBlendSolver::SolveDirectly(BlendMode mode, const CxImage& target, const POINT& pos, CWorkerTeam& team)
{
    const size_t n = static_cast<size_t>(m_matrix.n);
    m_rhs.resize(3 * n);   // bad_alloc ends the compose as out of memory
    m_solution.resize(3 * n);
    double* planes[3] = {m_rhs.data(), m_rhs.data() + n, m_rhs.data() + 2 * n};
    BuildRightHandSides(mode, target, pos, planes, false, team);
    if (!m_cholesky.HasFactor()
        && !m_cholesky.Factorise(m_matrix.n, m_matrix.colptr, m_matrix.rowind, m_matrix.values)) {
        m_report.failure = m_cholesky.OutOfMemory() ? ComposeFailure::OutOfMemory : ComposeFailure::NotConverged;
        return false;
    }
    if (!m_cholesky.Solve(3, m_rhs.data(), m_solution.data(), m_parameters.refinedTolerance,
                          m_parameters.maxRefinements)) {
        m_report.failure = ComposeFailure::NotConverged;
        return false;
    }
    m_report.error = m_cholesky.Error();
    const size_t h = static_cast<size_t>(m_nHeight);
    for (size_t k = 0; k < n; ++k) {
        const InteriorCell& cell = m_interior[k];
        for (int c = 0; c < 3; ++c)
            m_poisson.Guess(c)[cell.x * h + cell.y] = m_solution[c * n + k];
    }
    return true;
}

// Whether a value whose rounding matters lies within tieWidth of a half.
bool CBlendSolver::AnyValueWithin(double tieWidth, CWorkerTeam& team) const
{
    const CGridSpans& spans = m_poisson.Spans();
    const size_t h = static_cast<size_t>(m_nHeight);
    std::atomic<bool> found{false};
    spans.ForEachColumn(team, [&](int, int x) {
        const CGridSpans::Span span = spans.Column(x);
        bool near = false;
        for (int c = 0; c < 3; ++c) {
            const double* v = m_poisson.Solution(c) + x * h;
            // Below 0 and above 255 every value is clamped alike (and off the
            // region every value is 0); in between, the cast is the floor.
            for (int y = span.first; y <= span.last; ++y)
                near |= v[y] > 0.0 && v[y] < 255.0 && std::fabs(v[y] - static_cast<int>(v[y]) - 0.5) <= tieWidth;
        }
        if (near)
            found.store(true, std::memory_order_relaxed);
    });
    return found;
}

// Every column of the grid, the band's tiles walked row by row into the
// layer's rows.
void CBlendSolver::WriteSolution(CLayerImage* layer, CWorkerTeam& team) const
{
    const size_t h = static_cast<size_t>(m_nHeight);
    const double* planes[3] = {m_poisson.Solution(0), m_poisson.Solution(1), m_poisson.Solution(2)};
    const double tieWidth = TieWidth(m_report.error);
    CxImage& image = layer->m_image;
    auto tile = [&](int first, int end) {
        for (int y = 0; y < m_nHeight; ++y) {
            const long row = m_nHeight - 1 - y;
            BYTE* pixel = image.GetRow(row) + 3 * first;
            BYTE* alpha = image.GetAlphaRow(row) + first;
            for (int x = first; x < end; ++x, pixel += 3, ++alpha) {
                const int k = m_grid[x][y].index;
                if (k < 0) {
                    *alpha = 0;
                    continue;
                }
                const size_t at = x * h + y;
                pixel[0] = ToChannel(planes[2][at], tieWidth);
                pixel[1] = ToChannel(planes[1][at], tieWidth);
                pixel[2] = ToChannel(planes[0][at], tieWidth);
                *alpha = 255;
            }
        }
    };
    m_poisson.Spans().ForEachBand(team, [&](int, int first, int end) {
        for (int x = first; x < end; x += kColumnsPerTile)
            tile(x, std::min(end, x + kColumnsPerTile));
    });
}

void CBlendSolver::MakeTransparent(CLayerImage* layer) const
{
    for (int x = 0; x < m_nWidth; ++x) {
        for (int y = 0; y < m_nHeight; ++y)
            layer->SetPixel(x, y, 0, 0, 0, 0);
    }
}

// ---------------------------------------------------------------------------
// Outline

bool CBlendSolver::DrawOutline(CDC* pDC, int x, int y) const
{
    const int saved = pDC->SaveDC();
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->SetROP2(R2_XORPEN);
    pDC->SetBkMode(TRANSPARENT);
    CPen pen(PS_DOT, 1, RGB(255, 255, 255));
    pDC->SelectObject(&pen);
    // Outline points are in source coordinates; the region's origin lands on (x, y).
    pDC->SetViewportOrg(x - m_ptOrigin.x, y - m_ptOrigin.y);
    pDC->Polyline(m_pOutline, m_nOutline);
    pDC->RestoreDC(saved);
    pen.DeleteObject();
    return true;
}
