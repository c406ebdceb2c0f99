/*
 * Builds one multigrid level and moves values between it and the next coarser one. The finest
 * level takes its spans and active count straight from the caller's mask. A coarser level takes
 * the fine level's even points as its own, fills its stencil column by column over the team, and
 * only then bounds its spectrum. During a cycle, RestrictColumn fills a coarser level's right-hand
 * side from three finer residual columns, ProlongColumn adds a coarser solution's interpolation to
 * this level's, and KeepColumn writes a column back into the solution plane.
 */
#include "CMultigridLevel.h"

#include "CWorkerTeam.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// Bilinear interpolation's weight at distance d - 1 from a coarse point.
constexpr double kWeight[3] = {0.5, 1.0, 0.5};

using Span = CGridSpans::Span;

bool IsEmpty(const Span& span)
{
    return span.first > span.last;
}

} // namespace

// ---------------------------------------------------------------------------
// Building

bool CMultigridLevel::Allocate(int width, int height, bool finest, CWorkerTeam& team)
{
    m_width = width;
    m_height = height;
    m_cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_finest = finest;
    // u and v each hold all three channels one after the other, hence three times the cell count;
    // the finest level stores no stencil and no right-hand side of its own.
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
    // Each column writes only its own points' entries and only reads the fine level, so columns do
    // not share what they write.
    m_spans.ForEachColumn(team, [&](int, int X) { GalerkinColumn(X, fine); });
    // Runs after every column is filled, since it reads the stencil and skips points whose inverse
    // centre is 0.
    BoundSpectrum();
    return true;
}

bool CMultigridLevel::IsActive(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return RegionOf(x).OnRegion(m_finest, y) != 0.0f;
}

// a[dx + 1][dy + 1] couples cell i to its neighbour (x + dx, y + dy).
void CMultigridLevel::LoadStencil(std::size_t i, float a[3][3]) const
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    if (m_finest) {
        // An off cell gets an all-zero stencil without reading its neighbours; an on cell is never
        // on the outer ring, so i ± 1 and i ± h stay inside the grid.
        const bool on = m_mask[i] != 0;
        const float centre = static_cast<float>(kLaplacianCentre), neighbour = static_cast<float>(kLaplacianNeighbour);
        a[1][1] = on ? centre : 0.0f;
        a[1][2] = on && m_mask[i + 1] ? neighbour : 0.0f;
        a[1][0] = on && m_mask[i - 1] ? neighbour : 0.0f;
        a[2][1] = on && m_mask[i + h] ? neighbour : 0.0f;
        a[0][1] = on && m_mask[i - h] ? neighbour : 0.0f;
        a[0][0] = a[0][2] = a[2][0] = a[2][2] = 0.0f;
        return;
    }
    // Only five couplings are stored per cell; the other four come from the neighbour that stores
    // them: north is the south entry of i - 1, west the east entry of i - h, north-west the
    // south-east entry of i - h - 1, south-west the north-east entry of i - h + 1.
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
        // Each fine cell of C's interpolation patch, weighted 1 at its centre, 1/2 on edges and
        // 1/4 at corners, spreads its stencil: a[dx][dy] lands on fine (2X - 2 + i + dx, 2Y - 2 +
        // j + dy), which is product[i + dx][j + dy].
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
                    // D's patch shifted into C's 5 x 5 frame: for the east neighbour (dX = 1) pi
                    // runs 3, 4, 5, and 5 lies outside, where A P e_C is 0.
                    const int pi = 2 * n.dX + 1 + i, pj = 2 * n.dY + 1 + j;
                    if (pi >= 0 && pi < 5 && pj >= 0 && pj < 5)
                        entry += kWeight[i] * kWeight[j] * product[pi][pj];
                }
            }
            (*n.plane)[c] = static_cast<float>(entry);
        }
        // Set only for points on the region; the rest stay 0, which is how OnRegion and
        // BoundSpectrum tell them apart.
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
        // The IsEmpty test ends an empty column's walk before any row is read.
        for (std::size_t i = x * h + span.first; i <= x * h + span.last && !IsEmpty(span); ++i) {
            if (m_inverseCentre[i] == 0.0f)
                continue;
            float a[3][3];
            LoadStencil(i, a);
            double row = 0.0;
            for (const auto& column : a) {
                for (float entry : column)
                    row += std::fabs(entry);
            }
            // The diagonal counts in the row: a centre of 3 with couplings summing to 3 in
            // magnitude gives 6 / 3 = 2.
            bound = std::max(bound, row / a[1][1]);
        }
    }
    m_lambdaMax = bound > 0.0 ? bound : 2.0;
}

// ---------------------------------------------------------------------------
// Columns and transfers

// Where column x's cells are on the region, without its couplings.
CMultigridLevel::ColumnStencil CMultigridLevel::RegionOf(int x) const
{
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    // Only the mask or the inverse pointer is set; the rest stay null, so the result serves
    // OnRegion and Inverse but not Product.
    ColumnStencil region{};
    if (m_finest)
        region.mask = m_mask + at;
    else
        region.inverse = m_inverseCentre.data() + at;
    return region;
}

CMultigridLevel::ColumnStencil CMultigridLevel::StencilOf(int x) const
{
    const std::size_t h = static_cast<std::size_t>(m_height);
    const std::size_t at = static_cast<std::size_t>(x) * h;
    if (m_finest)
        return RegionOf(x);
    // The couplings towards the left column are stored with that column's cells.
    return ColumnStencil{m_centre.data() + at,        m_south.data() + at,          m_south.data() + at - 1,
                         m_east.data() + at,          m_east.data() + at - h,       m_southEast.data() + at,
                         m_southEast.data() + at - h - 1, m_northEast.data() + at, m_northEast.data() + at - h + 1,
                         m_inverseCentre.data() + at, nullptr};
}

CMultigridLevel::Columns CMultigridLevel::ColumnsOf(CNumericArray<float>& planes, int x)
{
    Columns columns;
    for (int c = 0; c < kChannels; ++c)
        columns.channel[c] = planes.data() + Offset(c) + static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    return columns;
}

// The coarse columns either side of column x (the same one twice for an
// even column), and in each the rows either side.
void CMultigridLevel::ProlongColumn(int x, const CMultigridLevel* coarse, const Columns& out) const
{
    const Span span = m_spans.Column(x);
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    const ColumnStencil region = RegionOf(x);
    for (int c = 0; c < kChannels; ++c) {
        const float* __restrict u = m_u.data() + Offset(c) + at;
        float* __restrict v = out.channel[c];
        if (!coarse) {
            std::copy(u + span.first, u + span.last + 1, v + span.first);
            continue;
        }
        const std::size_t ch = static_cast<std::size_t>(coarse->m_height);
        // For even x both pointers name coarse column x / 2; for odd x they name the columns
        // either side, e.g. x = 3 reads columns 1 and 2.
        const float* __restrict a = coarse->m_u.data() + coarse->Offset(c) + static_cast<std::size_t>(x / 2) * ch;
        const float* __restrict b = coarse->m_u.data() + coarse->Offset(c) + static_cast<std::size_t>((x + 1) / 2) * ch;
        // Rows in pairs: an even row lies on a coarse row, an odd one between two.
        auto correct = [&](auto finest) {
            #pragma GCC ivdep
            for (int y = span.first; y <= span.last; ++y) {
                // Each tap gets 1/4: at even x and even y all four are one coarse value, passed on
                // unchanged; odd y with even x averages two rows; odd x and odd y average four, as
                // kWeight does.
                const int above = y >> 1, below = (y + 1) >> 1;
                const float correction = 0.25f * (a[above] + a[below] + b[above] + b[below]);
                // Off the region the factor is 0 and v keeps u; only rows in the span are written.
                v[y] = u[y] + region.OnRegion<finest()>(y) * correction;
            }
        };
        if (m_finest)
            correct(std::true_type{});
        else
            correct(std::false_type{});
    }
}

void CMultigridLevel::RestrictColumn(int X, const Columns& left, const Columns& middle, const Columns& right)
{
    const Span span = m_spans.Column(X);
    if (IsEmpty(span))
        return;
    const std::size_t at = static_cast<std::size_t>(X) * static_cast<std::size_t>(m_height);
    const ColumnStencil region = RegionOf(X);
    for (int c = 0; c < kChannels; ++c) {
        const float* l = left.channel[c];
        const float* m = middle.channel[c];
        const float* r = right.channel[c];
        float* f = m_f.data() + Offset(c) + at;
        #pragma GCC ivdep
        for (int Y = span.first; Y <= span.last; ++Y) {
            const int y = 2 * Y;
            // Weights 1/4, 1/2 and 1 sum to 4: the transpose of ProlongColumn's interpolation,
            // left unscaled so that it matches the P^T A P that GalerkinColumn builds.
            const float sum = 0.25f * (l[y - 1] + l[y + 1] + r[y - 1] + r[y + 1])
                              + 0.5f * (l[y] + r[y] + m[y - 1] + m[y + 1]) + m[y];
            // A coarse point off the region gets 0 whatever the fine residual holds there.
            f[Y] = region.OnRegion<false>(Y) * sum;
        }
    }
}

void CMultigridLevel::KeepColumn(int x, const Columns& values)
{
    const Span span = m_spans.Column(x);
    // Rows outside the span keep what the solution plane held.
    if (IsEmpty(span))
        return;
    const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height);
    for (int c = 0; c < kChannels; ++c)
        std::copy(values.channel[c] + span.first, values.channel[c] + span.last + 1,
                  m_u.data() + Offset(c) + at + span.first);
}
