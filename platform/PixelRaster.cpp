/*
 * Rasterises onto a raw 0x00RRGGBB surface using integer arithmetic only. Line walks the major
 * axis and keeps the rounded minor coordinate as a floor quotient and remainder. FillEvenOdd makes
 * each polygon edge a ScanEdge that steps its crossing row by row in the same way. Only Plot and
 * Span write to m_bits, and the callers clip before reaching them. Products of two coordinates are
 * formed in 128 bits.
 */
#include "PixelRaster.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Wide = __int128;

// Quotient rounded toward minus infinity and a remainder in [0, d), d > 0.
struct FloorDivision {
    std::int64_t quotient;
    std::int64_t remainder;
};

// C++ division truncates toward zero, so a negative remainder is raised into [0, d) by lowering
// the quotient. For example, -7 by 3 gives -2 remainder -1, which becomes -3 remainder 2.
FloorDivision DivideFloor(Wide n, std::int64_t d)
{
    Wide q = n / d;
    Wide r = n % d;
    if (r < 0) {
        --q;
        r += d;
    }
    return {std::int64_t(q), std::int64_t(r)};
}

std::int64_t Magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// One non-horizontal polygon edge walking down the rows it crosses; it keeps
// the exact crossing x0 + (y - y0) * dx / dy as a quotient and a remainder.
struct ScanEdge {
    std::int64_t firstRow;
    std::int64_t endRow;      // exclusive
    std::int64_t x0;
    std::int64_t dy;          // > 0
    // dx / dy split into a floor quotient and a remainder in [0, dy); NextRow adds it once per
    // row.
    std::int64_t stepQuotient;
    std::int64_t stepRemainder;
    std::int64_t quotient;
    std::int64_t remainder;

    // Pixel centres at or right of this value are right of the edge.
    std::int64_t Crossing() const { return x0 + quotient + (remainder != 0); }

    void NextRow()
    {
        quotient += stepQuotient;
        remainder += stepRemainder;
        // Both remainders are below dy, so their sum is below 2 dy and one carry restores the
        // range.
        if (remainder >= dy) {
            remainder -= dy;
            ++quotient;
        }
    }
};

}  // namespace

DeviceBox DeviceBox::Intersect(const DeviceBox& other) const
{
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

std::uint32_t PixelRaster::ToPixel(COLORREF colour)
{
    return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8)
         | std::uint32_t(GetBValue(colour));
}

COLORREF PixelRaster::ToColour(std::uint32_t pixel)
{
    return RGB(BYTE(pixel >> 16), BYTE(pixel >> 8), BYTE(pixel));
}

inline void PixelRaster::Plot(std::int64_t x, std::int64_t y, std::int64_t index,
                              const LinePaint& paint)
{
    std::uint32_t colour = paint.on;
    // Odd dot positions are the gaps, painted in the background colour or skipped.
    if (paint.dotted && (index & 1)) {
        if (!paint.paintGaps)
            return;
        colour = paint.off;
    }
    std::uint32_t& target = m_bits[y * m_width + x];
    target = paint.exclusiveOr ? target ^ colour : colour;
}

std::int64_t PixelRaster::Line(DevicePoint a, DevicePoint b, const LinePaint& paint,
                               std::int64_t phase, bool withEnd)
{
    const std::int64_t dx = b.x - a.x;
    const std::int64_t dy = b.y - a.y;
    const bool xMajor = Magnitude(dx) >= Magnitude(dy);
    const std::int64_t majorBegin = xMajor ? m_clip.left : m_clip.top;
    const std::int64_t majorEnd = xMajor ? m_clip.right : m_clip.bottom;
    const std::int64_t minorBegin = xMajor ? m_clip.top : m_clip.left;
    const std::int64_t minorEnd = xMajor ? m_clip.bottom : m_clip.right;

    // Walk from the end with the smaller major coordinate, so the pixels do
    // not depend on the direction; the dot index still counts from a.
    const std::int64_t startMajor = xMajor ? a.x : a.y;
    const std::int64_t endMajor = xMajor ? b.x : b.y;
    const bool reversed = endMajor < startMajor;
    const DevicePoint low = reversed ? b : a;
    const DevicePoint high = reversed ? a : b;
    const std::int64_t lowMajor = xMajor ? low.x : low.y;
    const std::int64_t lowMinor = xMajor ? low.y : low.x;
    const std::int64_t span = (xMajor ? high.x : high.y) - lowMajor;
    const std::int64_t rise = (xMajor ? high.y : high.x) - lowMinor;

    // Leaving out the end drops the pixel at b. When reversed, b is the low end, so first moves
    // up; otherwise last moves down.
    std::int64_t first = lowMajor;
    std::int64_t last = lowMajor + span;
    if (!withEnd) {
        if (span == 0)
            return 0;
        if (reversed)
            ++first;
        else
            --last;
    }
    first = std::max(first, majorBegin);
    last = std::min(last, majorEnd - 1);
    // A segment wholly beside the clip box costs nothing, however long it is.
    const bool besideClip = std::max(lowMinor, lowMinor + rise) < minorBegin
                         || std::min(lowMinor, lowMinor + rise) >= minorEnd;
    if (first > last || besideClip || !m_bits)
        return span;

    // minor(m) = lowMinor + floor((2 (m - lowMajor) rise + span) / (2 span)),
    // the exact minor coordinate rounded to the nearest pixel.
    const std::int64_t twiceSpan = 2 * std::max<std::int64_t>(span, 1);
    const std::int64_t twiceRise = 2 * rise;
    // Example: low (0,0), high (4,1) gives minors floor(4/8), floor(6/8), floor(8/8), floor(10/8),
    // floor(12/8) = 0, 0, 1, 1, 1, so the half-way m = 2 rounds up.
    FloorDivision minor =
        DivideFloor(Wide(first - lowMajor) * twiceRise + span, twiceSpan);
    // index is the phase plus the distance from a. On a reversed segment it counts down as m
    // rises, so each pixel keeps its dot position in either direction.
    std::int64_t index = phase + Magnitude(first - startMajor);
    const std::int64_t indexStep = reversed ? -1 : 1;

    for (std::int64_t m = first; m <= last; ++m) {
        const std::int64_t t = lowMinor + minor.quotient;
        // besideClip rejects only whole segments, so pixels of a crossing segment that fall
        // outside the minor range are skipped here one by one.
        if (t >= minorBegin && t < minorEnd) {
            if (xMajor)
                Plot(m, t, index, paint);
            else
                Plot(t, m, index, paint);
        }
        index += indexStep;
        // Since |rise| <= span, one step moves the remainder by at most twiceSpan, and a single
        // correction brings it back into [0, twiceSpan).
        minor.remainder += twiceRise;
        if (minor.remainder >= twiceSpan) {
            minor.remainder -= twiceSpan;
            ++minor.quotient;
        } else if (minor.remainder < 0) {
            minor.remainder += twiceSpan;
            --minor.quotient;
        }
    }
    return span;
}

void PixelRaster::Span(std::int64_t y, std::int64_t left, std::int64_t right,
                       std::uint32_t pixel, bool exclusiveOr)
{
    left = std::max(left, m_clip.left);
    right = std::min(right, m_clip.right);
    if (left >= right)
        return;
    // Rows are not clipped here; FillRect and FillEvenOdd pass only rows inside m_clip.
    std::uint32_t* row = m_bits + y * m_width;
    if (exclusiveOr) {
        for (std::int64_t x = left; x < right; ++x)
            row[x] ^= pixel;
    } else {
        std::fill(row + left, row + right, pixel);
    }
}

void PixelRaster::FillRect(std::int64_t left, std::int64_t top, std::int64_t right,
                           std::int64_t bottom, std::uint32_t pixel, bool exclusiveOr)
{
    if (!m_bits)
        return;
    top = std::max(top, m_clip.top);
    bottom = std::min(bottom, m_clip.bottom);
    for (std::int64_t y = top; y < bottom; ++y)
        Span(y, left, right, pixel, exclusiveOr);
}

void PixelRaster::FillEvenOdd(const DevicePoint* points, int count, std::uint32_t pixel,
                              bool exclusiveOr)
{
    if (!m_bits || count < 3)
        return;

    // Each edge owns the rows y0 <= y < y1, so a vertex shared by two edges
    // is counted once, or twice where the outline only touches the row.
    std::vector<ScanEdge> edges;
    edges.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        DevicePoint top = points[i];
        DevicePoint bottom = points[(i + 1) % count];
        if (top.y == bottom.y)
            continue;
        if (top.y > bottom.y)
            std::swap(top, bottom);
        // Rows are clipped once per edge, so the scan never visits a row outside m_clip.
        const std::int64_t firstRow = std::max(top.y, m_clip.top);
        const std::int64_t endRow = std::min(bottom.y, m_clip.bottom);
        if (firstRow >= endRow)
            continue;
        const std::int64_t dx = bottom.x - top.x;
        const std::int64_t dy = bottom.y - top.y;
        const FloorDivision step = DivideFloor(dx, dy);
        // When clipping drops leading rows, the crossing at firstRow is computed directly with a
        // 128-bit product instead of being stepped to.
        const FloorDivision at = DivideFloor(Wide(firstRow - top.y) * dx, dy);
        edges.push_back({firstRow, endRow, top.x, dy, step.quotient, step.remainder,
                         at.quotient, at.remainder});
    }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(),
              [](const ScanEdge& l, const ScanEdge& r) { return l.firstRow < r.firstRow; });

    std::vector<ScanEdge> active;
    std::vector<std::int64_t> crossings;
    active.reserve(edges.size());
    crossings.reserve(edges.size());
    std::size_t next = 0;
    for (std::int64_t y = edges.front().firstRow; next < edges.size() || !active.empty(); ++y) {
        // With no edge active, y jumps to the next edge's first row, skipping blank rows between
        // separate parts.
        if (active.empty())
            y = std::max(y, edges[next].firstRow);
        while (next < edges.size() && edges[next].firstRow == y)
            active.push_back(edges[next++]);
        std::erase_if(active, [y](const ScanEdge& e) { return e.endRow <= y; });

        crossings.clear();
        for (const ScanEdge& e : active)
            crossings.push_back(e.Crossing());
        std::sort(crossings.begin(), crossings.end());
        // Crossings pair up first to second, third to fourth, and so on. A square from x = 2 to x
        // = 5 fills 2, 3 and 4.
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
            Span(y, crossings[k], crossings[k + 1], pixel, exclusiveOr);

        for (ScanEdge& e : active)
            e.NextRow();
    }
}
