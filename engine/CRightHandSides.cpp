/*
 * Builds the right-hand sides of a region's blend equations in two phases. Prepare walks the
 * region once in column-major order and stores, for each interior cell, its position, how many of
 * its four neighbours are boundary cells, and its summed source differences. Write then handles
 * one placement on a target: it adds the target colour once for each boundary neighbour, plus
 * either the stored differences or the stronger of each pair's differences, working in parallel
 * over the columns the spans give. Write reads m_interior by unknown number, so Prepare must have
 * run on the same region.
 */
#include "CRightHandSides.h"

#include "CGridSpans.h"
#include "CWorkerTeam.h"
#include "CxImage.h"

#include <cstdlib>
#include <new>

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

} // namespace

bool CRightHandSides::Prepare(const CBlendRegion& region)
{
    Release();
    try {
        // Only this reservation is guarded; push_back allocates again only if more interior cells
        // turn up than Unknowns reports.
        m_interior.reserve(static_cast<std::size_t>(region.Unknowns()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Columns outer, rows inner: entry k of m_interior is the k-th interior cell in column-major
    // order, which Write takes to be the cell numbered k.
    for (int x = 0; x < region.Width(); ++x) {
        for (int y = 0; y < region.Height(); ++y) {
            const BlendCell& p = region.Cell(x, y);
            if (p.index < 0)
                continue;
            InteriorCell cell{x, y, 0, {0, 0, 0}};
            for (const Offset& o : NEIGHBOUR_OFFSETS) {
                const BlendCell& q = region.Cell(x + o.dx, y + o.dy);
                if (q.index == CELL_BOUNDARY)
                    ++cell.boundaryCount;
                // Each difference is at most 255 in size and four are summed, so guidance stays
                // within ±1020 and fits int16; a red of 200 with neighbours 190, 210, 200 and 180
                // gives 10 - 10 + 0 + 20 = 20.
                cell.guidance[0] += static_cast<std::int16_t>(p.red - q.red);
                cell.guidance[1] += static_cast<std::int16_t>(p.green - q.green);
                cell.guidance[2] += static_cast<std::int16_t>(p.blue - q.blue);
            }
            m_interior.push_back(cell);
        }
    }
    return true;
}

void CRightHandSides::Release()
{
    m_interior = {};
}

void CRightHandSides::Write(BlendMode mode, const CBlendRegion& region, const CxImage& target, const POINT& pos,
                            double* const planes[3], bool gridLayout, const CGridSpans& spans,
                            CWorkerTeam& team) const
{
    // Top-left corner of the footprint on the target: width 5 at pos.x = 100 gives left = 98.
    const int left = pos.x - region.Width() / 2;
    const int top = pos.y - region.Height() / 2;
    // Used to flip rows: target rows are fetched bottom-up, so with height 480 the footprint row
    // where top + y = 0 reads GetRow(479).
    const int lastRow = target.GetHeight() - 1;
    // Target pixels are blue, green, red; channel c of the planes is red, green, blue.
    auto targetPixel = [&](int x, int y) { return target.GetRow(lastRow - (top + y)) + 3 * (left + x); };

    auto seamless = [&](const InteriorCell& cell, int sum[3]) {
        for (int c = 0; c < 3; ++c)
            sum[c] += cell.guidance[c];
    };
    // Ignores the stored guidance and compares the source's and the target's difference for each
    // neighbour pair; a source difference of 5 against a target difference of -5 adds -5.
    auto engrave = [&](const InteriorCell& cell, const int tp[3], int sum[3]) {
        const BlendCell& p = region.Cell(cell.x, cell.y);
        const int gp[3] = {p.red, p.green, p.blue};
        for (const Offset& o : NEIGHBOUR_OFFSETS) {
            const BlendCell& q = region.Cell(cell.x + o.dx, cell.y + o.dy);
            const unsigned char* tq = targetPixel(cell.x + o.dx, cell.y + o.dy);
            sum[0] += StrongerDifference(gp[0] - q.red, tp[0] - tq[2]);
            sum[1] += StrongerDifference(gp[1] - q.green, tp[1] - tq[1]);
            sum[2] += StrongerDifference(gp[2] - q.blue, tp[2] - tq[0]);
        }
    };

    // Column by column, the columns spread over the team.
    const std::size_t h = static_cast<std::size_t>(region.Height());
    spans.ForEachColumn(team, [&](int, int x) {
        const CGridSpans::Span span = spans.Column(x);
        const BlendCell* column = region.Column(x);
        for (int y = span.first; y <= span.last; ++y) {
            const int k = column[y].index;
            if (k < 0)
                continue;
            const InteriorCell& cell = m_interior[static_cast<std::size_t>(k)];
            const unsigned char* t = targetPixel(cell.x, cell.y);
            const int tp[3] = {t[2], t[1], t[0]};
            int sum[3];
            for (int c = 0; c < 3; ++c)
                sum[c] = cell.boundaryCount * tp[c];
            if (mode == BLEND_SEAMLESS)
                seamless(cell, sum);
            else
                engrave(cell, tp, sum);
            // Columns write disjoint entries, so the team needs no locking here.
            const std::size_t to = gridLayout ? x * h + y : static_cast<std::size_t>(k);
            for (int c = 0; c < 3; ++c)
                planes[c][to] = sum[c];
        }
    });
}
