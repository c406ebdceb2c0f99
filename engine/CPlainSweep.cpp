/*
 * Runs the two halves of a multigrid smoothing pass over one level, one whole-level pass per step.
 * Descend starts the values, applies the remaining steps, keeps the result on the level and, when
 * a coarser level is given, restricts the residual onto it. Ascend prolongs from the coarse level,
 * applies every step, and makes the last step's output the level's solution, optionally summing it
 * per channel. Each step reads one pair of buffers and writes the other pair before they swap.
 * Running out of memory for the buffers comes back as false.
 */
#include "CPlainSweep.h"

#include "CWorkerTeam.h"

#include <new>
#include <utility>
#include <vector>

namespace {

using Columns = CMultigridLevel::Columns;

// kChannels zero planes of a level's size.
class Planes {
public:
    // Each of the kChannels planes holds Cells() floats in column-major order, so column x of
    // channel c starts at c * cells + x * height; with height 4 and 12 cells, channel 1, column 2
    // starts at 12 + 8 = 20.
    explicit Planes(const CMultigridLevel& level)
        : m_height(static_cast<std::size_t>(level.Height())), m_cells(level.Cells()),
          m_values(CMultigridLevel::kChannels * level.Cells(), 0.0f)
    {
    }

    Columns At(int x)
    {
        Columns columns;
        for (int c = 0; c < CMultigridLevel::kChannels; ++c)
            columns.channel[c] = m_values.data() + c * m_cells + static_cast<std::size_t>(x) * m_height;
        return columns;
    }

    // Swaps only the storage, so both objects must have been built for the same level for their
    // heights and cell counts to still agree; columns taken before a swap point into the other
    // object afterwards.
    void Swap(Planes& other) { m_values.swap(other.m_values); }

private:
    std::size_t m_height;
    std::size_t m_cells;
    std::vector<float> m_values;
};

} // namespace

// The template is picked once per call; only bad_alloc, which the planes' allocation can throw,
// becomes false, and any other exception propagates.
bool CPlainSweep::Descend(CMultigridLevel& level, const Steps& steps, const float* f, CMultigridLevel* coarse,
                          CWorkerTeam& team)
try {
    level.IsFinest() ? DescendOn<true>(level, steps, f, coarse, team) : DescendOn<false>(level, steps, f, coarse, team);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

bool CPlainSweep::Ascend(CMultigridLevel& level, const Steps& steps, const float* f, const CMultigridLevel* coarse,
                         CWorkerTeam& team, ChannelSums* sums)
try {
    if (level.IsFinest())
        AscendOn<true>(level, steps, f, coarse, team, sums);
    else
        AscendOn<false>(level, steps, f, coarse, team, sums);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

template <bool kFinest>
void CPlainSweep::DescendOn(CMultigridLevel& level, const Steps& steps, const float* f, CMultigridLevel* coarse,
                            CWorkerTeam& team)
{
    const CGridSpans& spans = level.Spans();
    // Each step reads values and direction and writes next and nextDirection, so a column smoothed
    // in parallel always sees its neighbours' previous values, never half-updated ones.
    Planes values(level), next(level), direction(level), nextDirection(level);

    spans.ForEachColumn(team, [&](int, int x) { StartColumn<kFinest>(level, x, f, steps[0].scale, values.At(x)); });
    for (std::size_t s = 1; s < steps.size(); ++s) {
        spans.ForEachColumn(team, [&](int, int x) {
            // From zero, the first step's direction is its values.
            const Columns d = (s == 1 ? values : direction).At(x), dOut = nextDirection.At(x);
            SmoothColumn<kFinest>(level, x, f, steps[s], values.At(x - 1), values.At(x), values.At(x + 1), &d,
                                  next.At(x), &dOut);
        });
        // The output just written becomes the next step's input.
        values.Swap(next);
        direction.Swap(nextDirection);
    }
    spans.ForEachColumn(team, [&](int, int x) { level.KeepColumn(x, values.At(x)); });
    if (!coarse)
        return;

    // After the last swap, next holds a superseded step, so it is reused for the residual.
    Planes& residual = next;
    spans.ForEachColumn(team, [&](int, int x) {
        ResidualColumn<kFinest>(level, x, f, values.At(x - 1), values.At(x), values.At(x + 1), residual.At(x));
    });
    // Coarse column X reads fine columns 2X-1, 2X and 2X+1 (X = 3 reads 5, 6 and 7), so the whole
    // residual must be written before this pass begins.
    coarse->Spans().ForEachColumn(team, [&](int, int X) {
        coarse->RestrictColumn(X, residual.At(2 * X - 1), residual.At(2 * X), residual.At(2 * X + 1));
    });
}

template <bool kFinest>
void CPlainSweep::AscendOn(CMultigridLevel& level, const Steps& steps, const float* f,
                           const CMultigridLevel* coarse, CWorkerTeam& team, ChannelSums* sums)
{
    const CGridSpans& spans = level.Spans();
    Planes values(level), next(level), direction(level), nextDirection(level);

    spans.ForEachColumn(team, [&](int, int x) { level.ProlongColumn(x, coarse, values.At(x)); });
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const bool last = s + 1 == steps.size();
        spans.ForEachColumn(team, [&](int, int x) {
            const Columns d = direction.At(x), dOut = nextDirection.At(x);
            // The first step has no direction to read, and the last step writes straight into the
            // level's next-solution column and produces no direction; with a single step, both
            // hold at s = 0.
            SmoothColumn<kFinest>(level, x, f, steps[s], values.At(x - 1), values.At(x), values.At(x + 1),
                                  s > 0 ? &d : nullptr, last ? level.NextSolutionColumn(x) : next.At(x),
                                  last ? nullptr : &dOut);
        });
        values.Swap(next);
        direction.Swap(nextDirection);
    }
    // Must come before the sums, which read SolutionColumn.
    level.TakeNextSolution();
    if (!sums)
        return;
    *sums = ChannelSums{};
    // Summed on the calling thread into one reset ChannelSums, skipping columns whose span is
    // empty (first > last).
    for (int x = 0; x < level.Width(); ++x) {
        if (spans.Column(x).first <= spans.Column(x).last)
            AddSums(level, x, f, level.SolutionColumn(x), *sums);
    }
}
