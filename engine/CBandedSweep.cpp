#include "CBandedSweep.h"

#include "CWorkerTeam.h"
#include "SolverParameters.h"

#include <algorithm>
#include <new>

namespace {

// Rings a band keeps at hand: values and direction for each smoothing step,
// and the residual.
constexpr int kRingsPerBand = 2 * kSolverParameters.smoothingDegree + 1;

using Span = CGridSpans::Span;

bool IsEmpty(const Span& span)
{
    return span.first > span.last;
}

} // namespace

// Three consecutive columns of a sweep's intermediate values, in slots
// chosen by the column number modulo 3. A slot holds zeros outside the
// rows last written to it, so a stencil may read any neighbour.
struct CBandedSweep::Ring {
    float* base;
    Span* written;
    std::size_t stride;   // rows in each column of a slot

    static int Slot(int x) { return ((x % 3) + 3) % 3; }

    Columns At(int x) const
    {
        Columns columns;
        for (int c = 0; c < kChannels; ++c)
            columns.channel[c] = base + (static_cast<std::size_t>(Slot(x)) * kChannels + c) * stride;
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

void CBandedSweep::Release()
{
    m_columns.Release();
    m_written = {};
    m_bandSums = {};
    m_bands = 0;
    m_height = 0;
}

bool CBandedSweep::EnsureRings(const CMultigridLevel& level, CWorkerTeam& team)
{
    const int bands = level.Spans().Bands(team);
    if (bands <= m_bands && level.Height() <= m_height)
        return true;
    const int keptBands = std::max(bands, m_bands), height = std::max(level.Height(), m_height);
    const std::size_t slots = static_cast<std::size_t>(keptBands) * kRingsPerBand * 3;
    m_bands = 0;
    m_height = 0;
    try {
        m_written.assign(slots, Span{});
        m_bandSums.assign(static_cast<std::size_t>(keptBands), ChannelSums{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_columns.Allocate(slots * kChannels * static_cast<std::size_t>(height), team))
        return false;
    m_bands = keptBands;
    m_height = height;
    return true;
}

CBandedSweep::Ring CBandedSweep::BandRing(int band, int ring)
{
    const std::size_t index = static_cast<std::size_t>(band) * kRingsPerBand + static_cast<std::size_t>(ring);
    const std::size_t stride = static_cast<std::size_t>(m_height);
    return Ring{m_columns.data() + index * 3 * kChannels * stride, m_written.data() + 3 * index, stride};
}

bool CBandedSweep::Descend(CMultigridLevel& level, const Steps& steps, const float* f, CMultigridLevel* coarse,
                           CWorkerTeam& team)
{
    if (!EnsureRings(level, team))
        return false;
    level.Spans().ForEachBand(team, [&](int band, int first, int end) {
        if (level.IsFinest())
            DescendBand<true>(level, f, steps, band, first, end, coarse);
        else
            DescendBand<false>(level, f, steps, band, first, end, coarse);
    });
    return true;
}

bool CBandedSweep::Ascend(CMultigridLevel& level, const Steps& steps, const float* f, const CMultigridLevel* coarse,
                          CWorkerTeam& team, ChannelSums* sums)
{
    if (!EnsureRings(level, team))
        return false;
    const auto bandSums = m_bandSums.begin(), bandSumsEnd = bandSums + level.Spans().Bands(team);
    std::fill(bandSums, bandSumsEnd, ChannelSums{});
    level.Spans().ForEachBand(team, [&](int band, int first, int end) {
        ChannelSums* mine = sums ? &bandSums[band] : nullptr;
        if (level.IsFinest())
            AscendBand<true>(level, f, steps, band, first, end, coarse, mine);
        else
            AscendBand<false>(level, f, steps, band, first, end, coarse, mine);
    });
    level.TakeNextSolution();
    if (sums) {
        // Added in band order: the same bands give the same sums whichever
        // thread ran them.
        *sums = ChannelSums{};
        for (auto part = bandSums; part != bandSumsEnd; ++part) {
            for (int c = 0; c < kChannels; ++c) {
                sums->dot[c] += part->dot[c];
                sums->largest[c] = std::max(sums->largest[c], part->largest[c]);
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
void CBandedSweep::DescendBand(CMultigridLevel& level, const float* f, const Steps& chebyshev, int band, int first,
                               int end, CMultigridLevel* coarse)
{
    const int steps = static_cast<int>(chebyshev.size());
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
            const Span span = level.Spans().Column(x);
            if (s == steps) {
                const Ring& values = rings[2 * steps - 2];
                const Columns residual = rings[2 * steps].Prepare(x, span);
                if (!IsEmpty(span))
                    ResidualColumn<kFinest>(level, x, f, values.At(x - 1), values.At(x), values.At(x + 1), residual);
                if ((x & 1) && x - 1 >= first && x - 1 < end) {
                    const Ring& r = rings[2 * steps];
                    coarse->RestrictColumn((x - 1) / 2, r.At(x - 2), r.At(x - 1), r.At(x));
                }
                continue;
            }
            const Columns values = rings[2 * s].Prepare(x, span);
            const bool keepsDirection = s > 0 && s + 1 < steps;
            const Columns direction = keepsDirection ? rings[2 * s + 1].Prepare(x, span) : Columns{};
            if (!IsEmpty(span)) {
                if (s == 0) {
                    StartColumn<kFinest>(level, x, f, chebyshev[0].scale, values);
                } else {
                    const Ring& in = rings[2 * s - 2];
                    // The first step's direction is its values.
                    const Columns previous = (s == 1 ? rings[0] : rings[2 * s - 1]).At(x);
                    SmoothColumn<kFinest>(level, x, f, chebyshev[static_cast<std::size_t>(s)], in.At(x - 1),
                                          in.At(x), in.At(x + 1), &previous, values,
                                          keepsDirection ? &direction : nullptr);
                }
            }
            if (s == steps - 1 && x >= first && x < end)
                level.KeepColumn(x, values);
        }
    }
}

// The way up for the columns [first, end): the coarse correction added
// (stage 0), then the smoothing steps, each one column behind the stage
// before; the last writes the new solution.
template <bool kFinest>
void CBandedSweep::AscendBand(CMultigridLevel& level, const float* f, const Steps& chebyshev, int band, int first,
                              int end, const CMultigridLevel* coarse, ChannelSums* sums)
{
    const int steps = static_cast<int>(chebyshev.size());
    Ring rings[kRingsPerBand];
    for (int r = 0; r < kRingsPerBand; ++r)
        rings[r] = BandRing(band, r);
    // Stage s < steps keeps its values in ring 2s and, from stage 1 on, the
    // direction that made them in ring 2s + 1.
    for (int t = first - steps; t <= end - 1 + steps; ++t) {
        for (int s = 0; s <= steps; ++s) {
            const int x = t - s;
            if (x < first - (steps - s) || x > end - 1 + (steps - s))
                continue;
            const Span span = level.Spans().Column(x);
            if (s == 0) {
                const Columns values = rings[0].Prepare(x, span);
                if (!IsEmpty(span))
                    level.ProlongColumn(x, coarse, values);
                continue;
            }
            const Ring& in = rings[2 * s - 2];
            const Columns previous = s >= 2 ? rings[2 * s - 1].At(x) : Columns{};
            const Columns* direction = s >= 2 ? &previous : nullptr;
            const Step& step = chebyshev[static_cast<std::size_t>(s - 1)];
            if (s < steps) {
                const Columns values = rings[2 * s].Prepare(x, span);
                const Columns newDirection = rings[2 * s + 1].Prepare(x, span);
                if (!IsEmpty(span))
                    SmoothColumn<kFinest>(level, x, f, step, in.At(x - 1), in.At(x), in.At(x + 1), direction,
                                          values, &newDirection);
                continue;
            }
            if (IsEmpty(span))
                continue;
            const Columns solution = level.NextSolutionColumn(x);
            SmoothColumn<kFinest>(level, x, f, step, in.At(x - 1), in.At(x), in.At(x + 1), direction, solution,
                                  nullptr);
            if (sums)
                AddSums(level, x, f, solution, *sums);
        }
    }
}
