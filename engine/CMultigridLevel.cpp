#include "CMultigridLevel.h"

#include "CWorkerTeam.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Chebyshev smoothing: the polynomial's degree, and the part of the
// spectrum of D^-1 A it damps, [lambdaMax / kSmoothedRange, lambdaMax]; what
// lies below is left to the coarser levels. A sweep keeps its steps' columns
// at hand, so a higher degree costs arithmetic, not memory traffic.
constexpr int kSmoothingDegree = 3;
constexpr double kSmoothedRange = 8.0;
// Sweeps that stand in for an exact solve on a coarsest level too large to
// factor (what is left there is thin, so smoothing reaches it).
constexpr int kCoarsestSweeps = 4;
// Levels up to this many cells are solved exactly.
constexpr int kDenseCells = 400;

// Rings a band keeps at hand: values and direction for each smoothing step,
// and the residual.
constexpr int kRingsPerBand = 2 * kSmoothingDegree + 1;

// Bilinear interpolation's weight at distance d - 1 from a coarse point.
constexpr double kWeight[3] = {0.5, 1.0, 0.5};

using Span = CGridSpans::Span;

bool IsEmpty(const Span& span)
{
    return span.first > span.last;
}

} // namespace

// One column's planes, one pointer per channel, each indexed by row.
struct CMultigridLevel::Columns {
    float* channel[kChannels];
};

// Three consecutive columns of a sweep's intermediate values, in slots
// chosen by the column number modulo 3. A slot holds zeros outside the
// rows last written to it, so a stencil may read any neighbour.
struct CMultigridLevel::Ring {
    float* base;
    Span* written;
    std::size_t height;

    static int Slot(int x) { return ((x % 3) + 3) % 3; }

    Columns At(int x) const
    {
        Columns columns;
        for (int c = 0; c < kChannels; ++c)
            columns.channel[c] = base + (static_cast<std::size_t>(Slot(x)) * kChannels + c) * height;
        return columns;
    }

    // Readies column x's slot for the rows of `span`: whatever an earlier
    // column left outside them is cleared.
    Columns Prepare(int x, const Span& span)
    {
        const Columns columns = At(x);
        Span& old = written[Slot(x)];
        for (int c = 0; c < kChannels && !IsEmpty(old); ++c) {
            float* column = columns.channel[c];
            const int keepFirst = IsEmpty(span) ? old.last + 1 : span.first;
            const int keepLast = IsEmpty(span) ? old.last : span.last;
            for (int y = old.first; y <= old.last && y < keepFirst; ++y)
                column[y] = 0.0f;
            for (int y = std::max(old.first, keepLast + 1); y <= old.last; ++y)
                column[y] = 0.0f;
        }
        old = span;
        return columns;
    }
};

// What a sweep reads besides its rings: the right-hand side and the
// Chebyshev steps.
struct CMultigridLevel::Sweep {
    const float* f;
    std::vector<Chebyshev> steps;
};

// ---------------------------------------------------------------------------
// Building

bool CMultigridLevel::Allocate(int width, int height, bool finest, CWorkerTeam& team)
{
    m_width = width;
    m_height = height;
    m_cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_finest = finest;
    const std::size_t work = kChannels * m_cells;
    if (!m_u.Allocate(work, team) || !m_v.Allocate(work, team))
        return false;
    return finest
           || (m_centre.Allocate(m_cells, team) && m_south.Allocate(m_cells, team)
               && m_east.Allocate(m_cells, team) && m_southEast.Allocate(m_cells, team)
               && m_northEast.Allocate(m_cells, team) && m_inverseCentre.Allocate(m_cells, team)
               && m_f.Allocate(work, team));
}

bool CMultigridLevel::BuildFinest(int width, int height, const std::uint8_t* active, CWorkerTeam& team)
{
    if (!Allocate(width, height, true, team))
        return false;
    m_mask = active;
    m_active = 0;
    m_lambdaMax = 2.0;   // a diagonal of 4 and at most four couplings of -1
    return m_spans.Find(width, height, [&](std::size_t i) {
        m_active += active[i];
        return active[i] != 0;
    });
}

bool CMultigridLevel::BuildCoarse(const CMultigridLevel& fine, CWorkerTeam& team)
{
    // Coarse point (X, Y) sits on fine (2X, 2Y); the fine grid's outer ring
    // holds no active cell, and neither does the coarse grid's.
    if (!Allocate(fine.m_width / 2 + 1, fine.m_height / 2 + 1, false, team))
        return false;
    const std::size_t h = static_cast<std::size_t>(m_height);
    m_active = 0;
    const bool found = m_spans.Find(m_width, m_height, [&](std::size_t i) {
        const int x = 2 * static_cast<int>(i / h), y = 2 * static_cast<int>(i % h);
        const bool on = fine.IsActive(x, y);
        m_active += on;
        return on;
    });
    if (!found)
        return false;
    m_spans.ForEachColumn(team, [&](int, int X) { GalerkinColumn(X, fine); });
    BoundSpectrum();
    return true;
}

bool CMultigridLevel::IsActiveAt(std::size_t i) const
{
    return m_finest ? m_mask[i] != 0 : m_centre[i] != 0.0f;
}

bool CMultigridLevel::IsActive(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return IsActiveAt(static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height) + y);
}

// a[dx + 1][dy + 1] couples cell i to its neighbour (x + dx, y + dy).
void CMultigridLevel::LoadStencil(std::size_t i, float a[3][3]) const
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    if (m_finest) {
        const bool on = m_mask[i] != 0;
        a[1][1] = on ? 4.0f : 0.0f;
        a[1][2] = on && m_mask[i + 1] ? -1.0f : 0.0f;
        a[1][0] = on && m_mask[i - 1] ? -1.0f : 0.0f;
        a[2][1] = on && m_mask[i + h] ? -1.0f : 0.0f;
        a[0][1] = on && m_mask[i - h] ? -1.0f : 0.0f;
        a[0][0] = a[0][2] = a[2][0] = a[2][2] = 0.0f;
        return;
    }
    a[1][1] = m_centre[i];
    a[1][2] = m_south[i];
    a[1][0] = m_south[i - 1];
    a[2][1] = m_east[i];
    a[0][1] = m_east[i - h];
    a[2][2] = m_southEast[i];
    a[0][0] = m_southEast[i - h - 1];
    a[2][0] = m_northEast[i];
    a[0][2] = m_northEast[i - h + 1];
}

// Column X of P^T A P. For a coarse point C, A applied to C's interpolation
// (a 3 x 3 patch of fine cells) covers a 5 x 5 patch; each entry (C, D) is
// that product weighed with D's interpolation. Entries towards a point that
// is not on the region stay 0.
void CMultigridLevel::GalerkinColumn(int X, const CMultigridLevel& fine)
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    const std::size_t fh = static_cast<std::size_t>(fine.m_height);
    struct Neighbour {
        int dX, dY;
        CNumericArray<float>* plane;
    };
    const Neighbour neighbours[] = {
        {0, 0, &m_centre}, {0, 1, &m_south}, {1, 0, &m_east}, {1, 1, &m_southEast}, {1, -1, &m_northEast}};

    const Span span = m_spans.Column(X);
    for (int Y = span.first; Y <= span.last; ++Y) {
        if (!fine.IsActive(2 * X, 2 * Y))
            continue;
        double product[5][5] = {};   // A P e_C on fine (2X - 2 + i, 2Y - 2 + j)
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (!fine.IsActive(2 * X - 1 + i, 2 * Y - 1 + j))
                    continue;
                float a[3][3];
                fine.LoadStencil((2 * X - 1 + i) * fh + (2 * Y - 1 + j), a);
                const double w = kWeight[i] * kWeight[j];
                for (int dx = 0; dx < 3; ++dx) {
                    for (int dy = 0; dy < 3; ++dy)
                        product[i + dx][j + dy] += w * a[dx][dy];
                }
            }
        }
        const std::size_t c = X * h + Y;
        for (const Neighbour& n : neighbours) {
            if (!fine.IsActive(2 * (X + n.dX), 2 * (Y + n.dY)))
                continue;
            double entry = 0.0;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    const int pi = 2 * n.dX + 1 + i, pj = 2 * n.dY + 1 + j;
                    if (pi >= 0 && pi < 5 && pj >= 0 && pj < 5)
                        entry += kWeight[i] * kWeight[j] * product[pi][pj];
                }
            }
            (*n.plane)[c] = static_cast<float>(entry);
        }
        m_inverseCentre[c] = 1.0f / m_centre[c];
    }
}

// Gershgorin: no eigenvalue of D^-1 A exceeds the largest row sum of
// |a_ij| / a_ii.
void CMultigridLevel::BoundSpectrum()
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    double bound = 0.0;
    for (int x = 1; x + 1 < m_width; ++x) {
        const Span span = m_spans.Column(x);
        for (std::size_t i = x * h + span.first; i <= x * h + span.last && !IsEmpty(span); ++i) {
            if (m_centre[i] == 0.0f)
                continue;
            float a[3][3];
            LoadStencil(i, a);
            double row = 0.0;
            for (const auto& column : a) {
                for (float entry : column)
                    row += std::fabs(entry);
            }
            bound = std::max(bound, row / a[1][1]);
        }
    }
    m_lambdaMax = bound > 0.0 ? bound : 2.0;
}

void CMultigridLevel::FactorIfSmall()
{
    m_factor.clear();
    m_activeIndex.clear();
    if (m_active > kDenseCells)
        return;
    const std::size_t n = static_cast<std::size_t>(m_active);
    const std::ptrdiff_t h = m_height;
    try {
        m_activeIndex.reserve(n);
        m_factor.assign(n * n, 0.0);
    } catch (const std::bad_alloc&) {
        m_factor.clear();
        m_activeIndex.clear();
        return;
    }
    for (int x = 0; x < m_width; ++x) {
        for (int y = 0; y < m_height; ++y) {
            if (IsActive(x, y))
                m_activeIndex.push_back(static_cast<std::size_t>(x) * m_height + y);
        }
    }
    // The dense matrix, row a holding cell a's stencil.
    for (std::size_t a = 0; a < n; ++a) {
        float s[3][3];
        LoadStencil(m_activeIndex[a], s);
        for (std::size_t b = 0; b < n; ++b) {
            const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(m_activeIndex[b])
                                         - static_cast<std::ptrdiff_t>(m_activeIndex[a]);
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (delta == dx * h + dy)
                        m_factor[a * n + b] = s[dx + 1][dy + 1];
                }
            }
        }
    }
    // In-place Cholesky, lower triangle; a pivot that is not positive
    // leaves the level to be smoothed instead.
    for (std::size_t j = 0; j < n; ++j) {
        double pivot = m_factor[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            pivot -= m_factor[j * n + k] * m_factor[j * n + k];
        if (!(pivot > 0.0)) {
            m_factor.clear();
            m_activeIndex.clear();
            return;
        }
        pivot = std::sqrt(pivot);
        m_factor[j * n + j] = pivot;
        for (std::size_t i = j + 1; i < n; ++i) {
            double v = m_factor[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                v -= m_factor[i * n + k] * m_factor[j * n + k];
            m_factor[i * n + j] = v / pivot;
        }
    }
}

// The steps of Chebyshev's iteration over [lambdaMax / kSmoothedRange, lambdaMax].
std::vector<CMultigridLevel::Chebyshev> CMultigridLevel::ChebyshevSteps() const
{
    const double lower = m_lambdaMax / kSmoothedRange;
    const double theta = 0.5 * (m_lambdaMax + lower);
    const double delta = 0.5 * (m_lambdaMax - lower);
    const double sigma = theta / delta;
    std::vector<Chebyshev> steps{{0.0f, static_cast<float>(1.0 / theta)}};
    double rho = 1.0 / sigma;
    for (int step = 1; step < kSmoothingDegree; ++step) {
        const double next = 1.0 / (2.0 * sigma - rho);
        steps.push_back({static_cast<float>(next * rho), static_cast<float>(2.0 * next / delta)});
        rho = next;
    }
    return steps;
}

bool CMultigridLevel::EnsureRings(CWorkerTeam& team)
{
    const int bands = m_spans.Bands(team);
    if (bands == m_ringBands)
        return true;
    const std::size_t slots = static_cast<std::size_t>(bands) * kRingsPerBand * 3;
    try {
        m_ringWritten.assign(slots, Span{});
    } catch (const std::bad_alloc&) {
        m_ringBands = 0;
        return false;
    }
    m_ringBands = m_ringColumns.Allocate(slots * kChannels * static_cast<std::size_t>(m_height), team) ? bands : 0;
    return m_ringBands == bands;
}

// ---------------------------------------------------------------------------
// The V-cycle's halves

CMultigridLevel::Ring CMultigridLevel::BandRing(int band, int ring)
{
    const std::size_t index = static_cast<std::size_t>(band) * kRingsPerBand + static_cast<std::size_t>(ring);
    const std::size_t columns = 3 * kChannels * static_cast<std::size_t>(m_height);
    return Ring{m_ringColumns.data() + index * columns, m_ringWritten.data() + 3 * index,
                static_cast<std::size_t>(m_height)};
}

bool CMultigridLevel::Descend(const float* f, CMultigridLevel* coarse, CWorkerTeam& team)
{
    if (!EnsureRings(team))
        return false;
    const Sweep sweep{f ? f : m_f.data(), ChebyshevSteps()};
    m_spans.ForEachBand(team, [&](int band, int first, int end) {
        if (m_finest)
            DescendBand<true>(sweep, band, first, end, coarse);
        else
            DescendBand<false>(sweep, band, first, end, coarse);
    });
    return true;
}

bool CMultigridLevel::Ascend(const float* f, const CMultigridLevel* coarse, CWorkerTeam& team, ChannelSums* sums)
{
    if (!EnsureRings(team))
        return false;
    const Sweep sweep{f ? f : m_f.data(), ChebyshevSteps()};
    std::vector<ChannelSums> bandSums;
    try {
        bandSums.resize(static_cast<std::size_t>(m_spans.Bands(team)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_spans.ForEachBand(team, [&](int band, int first, int end) {
        ChannelSums* mine = sums ? &bandSums[static_cast<std::size_t>(band)] : nullptr;
        if (m_finest)
            AscendBand<true>(sweep, band, first, end, coarse, mine);
        else
            AscendBand<false>(sweep, band, first, end, coarse, mine);
    });
    m_u.Swap(m_v);
    if (sums) {
        // Added in band order: the same bands give the same sums whichever
        // thread ran them.
        *sums = ChannelSums{};
        for (const ChannelSums& part : bandSums) {
            for (int c = 0; c < kChannels; ++c) {
                sums->dot[c] += part.dot[c];
                sums->largest[c] = std::max(sums->largest[c], part.largest[c]);
            }
        }
    }
    return true;
}

// The way down for the columns [first, end): the first smoothing step from
// zero, the others one column behind the step before, then the residual one
// column further behind and its restriction to each coarse column whose
// three fine columns are done. Each step also covers the columns beside the
// band that the steps after it read, so a band needs nothing of another.
template <bool kFinest>
void CMultigridLevel::DescendBand(const Sweep& sweep, int band, int first, int end, CMultigridLevel* coarse)
{
    const int steps = static_cast<int>(sweep.steps.size());
    Ring rings[kRingsPerBand];
    for (int r = 0; r < kRingsPerBand; ++r)
        rings[r] = BandRing(band, r);
    // Stage s < steps is smoothing step s (values in ring 2s, the direction
    // in ring 2s + 1, the first step's direction being its values); stage
    // `steps` is the residual (ring 2 * steps).
    const int last = coarse ? steps : steps - 1;
    const int lo = coarse ? first - 1 : first;
    const int hi = coarse ? end : end - 1;
    for (int t = lo - last; t <= hi + last; ++t) {
        for (int s = 0; s <= last; ++s) {
            const int x = t - s;
            if (x < lo - (last - s) || x > hi + (last - s))
                continue;
            const Span span = m_spans.Column(x);
            if (s == steps) {
                const Columns residual = rings[2 * steps].Prepare(x, span);
                if (!IsEmpty(span))
                    ResidualColumn<kFinest>(sweep, x, rings[2 * steps - 2], residual);
                if ((x & 1) && x - 1 >= first && x - 1 < end)
                    coarse->RestrictColumn((x - 1) / 2, rings[2 * steps]);
                continue;
            }
            const Columns values = rings[2 * s].Prepare(x, span);
            const bool keepsDirection = s > 0 && s + 1 < steps;
            const Columns direction = keepsDirection ? rings[2 * s + 1].Prepare(x, span) : Columns{};
            if (!IsEmpty(span)) {
                if (s == 0)
                    StartColumn(sweep, x, sweep.steps[0].scale, values);
                else
                    SmoothColumn<kFinest>(sweep, x, sweep.steps[static_cast<std::size_t>(s)], rings[2 * s - 2],
                                          s == 1 ? &rings[0] : &rings[2 * s - 1], values,
                                          keepsDirection ? &direction : nullptr);
            }
            if (s == steps - 1 && x >= first && x < end)
                Keep(x, values);
        }
    }
}

// The way up for the columns [first, end): the coarse correction added
// (stage 0), then the smoothing steps, each one column behind the stage
// before; the last writes the new solution.
template <bool kFinest>
void CMultigridLevel::AscendBand(const Sweep& sweep, int band, int first, int end, const CMultigridLevel* coarse,
                                 ChannelSums* sums)
{
    const int steps = static_cast<int>(sweep.steps.size());
    Ring rings[kRingsPerBand];
    for (int r = 0; r < kRingsPerBand; ++r)
        rings[r] = BandRing(band, r);
    // Stage s < steps keeps its values in ring 2s and, from stage 1 on, the
    // direction that made them in ring 2s + 1.
    const std::size_t h = static_cast<std::size_t>(m_height);
    for (int t = first - steps; t <= end - 1 + steps; ++t) {
        for (int s = 0; s <= steps; ++s) {
            const int x = t - s;
            if (x < first - (steps - s) || x > end - 1 + (steps - s))
                continue;
            const Span span = m_spans.Column(x);
            if (s == 0) {
                const Columns values = rings[0].Prepare(x, span);
                if (!IsEmpty(span))
                    CorrectColumn(x, coarse, values);
                continue;
            }
            const Ring* direction = s >= 2 ? &rings[2 * s - 1] : nullptr;
            const Chebyshev& step = sweep.steps[static_cast<std::size_t>(s - 1)];
            if (s < steps) {
                const Columns values = rings[2 * s].Prepare(x, span);
                const Columns newDirection = rings[2 * s + 1].Prepare(x, span);
                if (!IsEmpty(span))
                    SmoothColumn<kFinest>(sweep, x, step, rings[2 * s - 2], direction, values, &newDirection);
                continue;
            }
            if (IsEmpty(span))
                continue;
            Columns solution;
            for (int c = 0; c < kChannels; ++c)
                solution.channel[c] = m_v.data() + Offset(c) + x * h;
            SmoothColumn<kFinest>(sweep, x, step, rings[2 * s - 2], direction, solution, nullptr);
            if (sums)
                AddSums(sweep, x * h, span, solution, m_cells, *sums);
        }
    }
}

// The stencil of one column, as plain pointers indexed by row: the
// couplings towards each of the eight neighbours and the inverse of the
// centre. The finest level has only its mask. The kernels read it in loops
// over rows that the compiler can vectorise.
struct CMultigridLevel::ColumnStencil {
    const float* centre;
    const float* south;
    const float* north;
    const float* east;
    const float* west;
    const float* southEast;
    const float* northWest;
    const float* northEast;
    const float* southWest;
    const float* inverse;
    const std::uint8_t* mask;

    // (A u)_y from the columns left of, at and right of the cell.
    template <bool kFinest>
    float Product(int y, const float* uL, const float* uM, const float* uR) const
    {
        if constexpr (kFinest)
            return 4.0f * uM[y] - uM[y - 1] - uM[y + 1] - uL[y] - uR[y];
        return centre[y] * uM[y] + south[y] * uM[y + 1] + north[y] * uM[y - 1] + east[y] * uR[y]
               + west[y] * uL[y] + southEast[y] * uR[y + 1] + northWest[y] * uL[y - 1] + northEast[y] * uR[y - 1]
               + southWest[y] * uL[y + 1];
    }
    template <bool kFinest>
    float Inverse(int y) const
    {
        if constexpr (kFinest)
            return 0.25f * static_cast<float>(mask[y]);
        return inverse[y];
    }
    // Off the region the finest level's product is not 0; the coarser
    // levels' stencils are all zeros there.
    template <bool kFinest>
    float OnRegion(int y) const
    {
        if constexpr (kFinest)
            return static_cast<float>(mask[y]);
        return 1.0f;
    }
};

CMultigridLevel::ColumnStencil CMultigridLevel::StencilOf(int x) const
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    const std::size_t at = static_cast<std::size_t>(x) * h;
    if (m_finest)
        return ColumnStencil{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, m_mask + at};
    // The couplings towards the left column are stored with that column's cells.
    return ColumnStencil{m_centre.data() + at,        m_south.data() + at,          m_south.data() + at - 1,
                         m_east.data() + at,          m_east.data() + at - h,       m_southEast.data() + at,
                         m_southEast.data() + at - h - 1, m_northEast.data() + at, m_northEast.data() + at - h + 1,
                         m_inverseCentre.data() + at, nullptr};
}

namespace {

template <bool kFinest, bool kHasDirection, bool kKeepsDirection, typename Stencil>
void SmoothCells(const Stencil& a, int first, int last, const float* __restrict f, const float* __restrict uL,
                 const float* __restrict uM, const float* __restrict uR, const float* __restrict d, float keep,
                 float scale, float* __restrict u, float* __restrict dOut)
{
    #pragma GCC ivdep
    for (int y = first; y <= last; ++y) {
        float change = scale * a.template Inverse<kFinest>(y) * (f[y] - a.template Product<kFinest>(y, uL, uM, uR));
        if constexpr (kHasDirection)
            change += keep * d[y];
        u[y] = uM[y] + change;
        if constexpr (kKeepsDirection)
            dOut[y] = change;
    }
}

} // namespace

// One smoothing step on column x for every channel: the new direction
// d' = keep d + scale D^-1 (f - A u) and the new values u + d', from the
// values of the columns x - 1, x and x + 1 in `in`.
template <bool kFinest>
void CMultigridLevel::SmoothColumn(const Sweep& sweep, int x, const Chebyshev& step, const Ring& in,
                                   const Ring* direction, const Columns& out, const Columns* outDirection) const
{
    const Span span = m_spans.Column(x);
    const ColumnStencil a = StencilOf(x);
    const Columns left = in.At(x - 1), middle = in.At(x), right = in.At(x + 1);
    const Columns previous = direction ? direction->At(x) : Columns{};
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    for (int c = 0; c < kChannels; ++c) {
        const float* f = sweep.f + Offset(c) + at;
        const float* uL = left.channel[c];
        const float* uM = middle.channel[c];
        const float* uR = right.channel[c];
        const float* d = previous.channel[c];
        float* u = out.channel[c];
        float* dOut = outDirection ? outDirection->channel[c] : nullptr;
        const int first = span.first, last = span.last;
        if (d && dOut)
            SmoothCells<kFinest, true, true>(a, first, last, f, uL, uM, uR, d, step.keep, step.scale, u, dOut);
        else if (d)
            SmoothCells<kFinest, true, false>(a, first, last, f, uL, uM, uR, d, step.keep, step.scale, u, dOut);
        else if (dOut)
            SmoothCells<kFinest, false, true>(a, first, last, f, uL, uM, uR, d, step.keep, step.scale, u, dOut);
        else
            SmoothCells<kFinest, false, false>(a, first, last, f, uL, uM, uR, d, step.keep, step.scale, u, dOut);
    }
}

template <bool kFinest>
void CMultigridLevel::ResidualColumn(const Sweep& sweep, int x, const Ring& in, const Columns& out) const
{
    const Span span = m_spans.Column(x);
    const ColumnStencil a = StencilOf(x);
    const Columns left = in.At(x - 1), middle = in.At(x), right = in.At(x + 1);
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    for (int c = 0; c < kChannels; ++c) {
        const float* __restrict f = sweep.f + Offset(c) + at;
        const float* __restrict uL = left.channel[c];
        const float* __restrict uM = middle.channel[c];
        const float* __restrict uR = right.channel[c];
        float* __restrict r = out.channel[c];
        #pragma GCC ivdep
        for (int y = span.first; y <= span.last; ++y)
            r[y] = a.OnRegion<kFinest>(y) * (f[y] - a.Product<kFinest>(y, uL, uM, uR));
    }
}

// The first smoothing step from zero: scale D^-1 f.
void CMultigridLevel::StartColumn(const Sweep& sweep, int x, float scale, const Columns& out) const
{
    const Span span = m_spans.Column(x);
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    const ColumnStencil c0 = StencilOf(x);
    for (int c = 0; c < kChannels; ++c) {
        const float* __restrict f = sweep.f + Offset(c) + at;
        float* __restrict u = out.channel[c];
        if (m_finest) {
            const std::uint8_t* __restrict mask = c0.mask;
            #pragma GCC ivdep
            for (int y = span.first; y <= span.last; ++y)
                u[y] = 0.25f * scale * static_cast<float>(mask[y]) * f[y];
        } else {
            const float* __restrict inverse = c0.inverse;
            #pragma GCC ivdep
            for (int y = span.first; y <= span.last; ++y)
                u[y] = scale * inverse[y] * f[y];
        }
    }
}

// u + P e on column x: the coarse columns either side of it (the same one
// twice for an even column), and in each the rows either side.
void CMultigridLevel::CorrectColumn(int x, const CMultigridLevel* coarse, const Columns& out) const
{
    const Span span = m_spans.Column(x);
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    const ColumnStencil c0 = StencilOf(x);
    for (int c = 0; c < kChannels; ++c) {
        const float* __restrict u = m_u.data() + Offset(c) + at;
        float* __restrict v = out.channel[c];
        if (!coarse) {
            std::copy(u + span.first, u + span.last + 1, v + span.first);
            continue;
        }
        const std::size_t ch = static_cast<std::size_t>(coarse->m_height);
        const float* __restrict a = coarse->m_u.data() + coarse->Offset(c) + static_cast<std::size_t>(x / 2) * ch;
        const float* __restrict b = coarse->m_u.data() + coarse->Offset(c) + static_cast<std::size_t>((x + 1) / 2) * ch;
        // Rows in pairs: an even row lies on a coarse row, an odd one between two.
        #pragma GCC ivdep
        for (int y = span.first; y <= span.last; ++y) {
            const int above = y >> 1, below = (y + 1) >> 1;
            const float correction = 0.25f * (a[above] + a[below] + b[above] + b[below]);
            const float on = m_finest ? static_cast<float>(c0.mask[y]) : (c0.inverse[y] != 0.0f ? 1.0f : 0.0f);
            v[y] = u[y] + on * correction;
        }
    }
}

// Coarse column X of P^T r: full weighting of the fine residual in the
// ring's columns 2X - 1, 2X and 2X + 1 around each coarse point.
void CMultigridLevel::RestrictColumn(int X, const Ring& residual)
{
    const Span span = m_spans.Column(X);
    if (IsEmpty(span))
        return;
    const std::size_t at = static_cast<std::size_t>(X) * static_cast<std::size_t>(m_height);
    const Columns left = residual.At(2 * X - 1), middle = residual.At(2 * X), right = residual.At(2 * X + 1);
    for (int c = 0; c < kChannels; ++c) {
        const float* l = left.channel[c];
        const float* m = middle.channel[c];
        const float* r = right.channel[c];
        float* f = m_f.data() + Offset(c) + at;
        #pragma GCC ivdep
        for (int Y = span.first; Y <= span.last; ++Y) {
            const int y = 2 * Y;
            const float sum = 0.25f * (l[y - 1] + l[y + 1] + r[y - 1] + r[y + 1])
                              + 0.5f * (l[y] + r[y] + m[y - 1] + m[y + 1]) + m[y];
            f[Y] = m_inverseCentre[at + Y] != 0.0f ? sum : 0.0f;
        }
    }
}

// The way down's result for column x, kept for the way up.
void CMultigridLevel::Keep(int x, const Columns& values)
{
    const Span span = m_spans.Column(x);
    if (IsEmpty(span))
        return;
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    for (int c = 0; c < kChannels; ++c)
        std::copy(values.channel[c] + span.first, values.channel[c] + span.last + 1,
                  m_u.data() + Offset(c) + at + span.first);
}

void CMultigridLevel::AddSums(const Sweep& sweep, std::size_t at, const Span& span, const Columns& u,
                              std::size_t cells, ChannelSums& sums)
{
    for (int c = 0; c < kChannels; ++c) {
        const float* f = sweep.f + static_cast<std::size_t>(c) * cells + at;
        const float* v = u.channel[c];
        double dot = 0.0;
        float largest = 0.0f;
        #pragma omp simd reduction(+ : dot) reduction(max : largest)
        for (int y = span.first; y <= span.last; ++y) {
            dot += static_cast<double>(f[y]) * v[y];
            largest = std::max(largest, std::fabs(v[y]));
        }
        sums.dot[c] += dot;
        sums.largest[c] = std::max(sums.largest[c], static_cast<double>(largest));
    }
}

bool CMultigridLevel::SolveCoarsest(CWorkerTeam& team)
{
    if (!m_factor.empty()) {
        FactorSolve();
        return true;
    }
    bool ok = Descend(nullptr, nullptr, team);
    for (int sweep = 1; sweep < kCoarsestSweeps && ok; ++sweep)
        ok = Ascend(nullptr, nullptr, team);
    return ok;
}

void CMultigridLevel::FactorSolve()
{
    const std::size_t n = m_activeIndex.size();
    std::vector<double> z(n);
    for (int c = 0; c < kChannels; ++c) {
        const float* f = m_f.data() + Offset(c);
        float* u = m_u.data() + Offset(c);
        for (std::size_t i = 0; i < n; ++i) {
            double v = f[m_activeIndex[i]];
            for (std::size_t k = 0; k < i; ++k)
                v -= m_factor[i * n + k] * z[k];
            z[i] = v / m_factor[i * n + i];
        }
        for (std::size_t i = n; i-- > 0;) {
            double v = z[i];
            for (std::size_t k = i + 1; k < n; ++k)
                v -= m_factor[k * n + i] * z[k];
            z[i] = v / m_factor[i * n + i];
        }
        for (std::size_t i = 0; i < n; ++i)
            u[m_activeIndex[i]] = static_cast<float>(z[i]);
    }
}
