#include "CRepaintArea.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kTile = 16;

int TilesFor(int pixels)
{
    return (std::max(pixels, 0) + kTile - 1) / kTile;
}

} // namespace

CRepaintArea::CRepaintArea(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_columns(TilesFor(width))
    , m_rows(TilesFor(height))
    , m_tiles(std::size_t(m_columns) * std::size_t(m_rows), false)
{
}

void CRepaintArea::AddPolyline(const POINT* points, int count, std::int64_t dx, std::int64_t dy)
{
    if (!points || count <= 0)
        return;
    if (count == 1)
        AddSegment(points[0].x + dx, points[0].y + dy, points[0].x + dx, points[0].y + dy);
    for (int i = 0; i + 1 < count; ++i)
        AddSegment(points[i].x + dx, points[i].y + dy, points[i + 1].x + dx, points[i + 1].y + dy);
}

// Walks the segment along its major axis in pieces a tile long, each noted
// with the box round its exact path; a drawn pixel is never more than half
// a pixel from that path, so a margin of one covers it. Only the stretch
// over the client area is walked, however far the ends lie outside.
void CRepaintArea::AddSegment(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by)
{
    const bool xMajor = std::abs(bx - ax) >= std::abs(by - ay);
    std::int64_t aMajor = xMajor ? ax : ay;
    std::int64_t aMinor = xMajor ? ay : ax;
    std::int64_t bMajor = xMajor ? bx : by;
    std::int64_t bMinor = xMajor ? by : bx;
    if (aMajor > bMajor) {
        std::swap(aMajor, bMajor);
        std::swap(aMinor, bMinor);
    }
    const std::int64_t extent = xMajor ? m_width : m_height;
    const std::int64_t first = std::max<std::int64_t>(aMajor, -1);
    const std::int64_t last = std::min<std::int64_t>(bMajor, extent);
    const double slope = bMajor == aMajor ? 0.0 : double(bMinor - aMinor) / double(bMajor - aMajor);
    for (std::int64_t from = first; from <= last; from += kTile) {
        const std::int64_t to = std::min<std::int64_t>(from + kTile - 1, last);
        const double p = double(aMinor) + double(from - aMajor) * slope;
        const double q = double(aMinor) + double(to - aMajor) * slope;
        const auto low = std::int64_t(std::floor(std::min(p, q))) - 1;
        const auto high = std::int64_t(std::ceil(std::max(p, q))) + 2;
        if (xMajor)
            AddRect(from - 1, low, to + 2, high);
        else
            AddRect(low, from - 1, high, to + 2);
    }
}

void CRepaintArea::AddRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, m_width);
    bottom = std::min<std::int64_t>(bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    for (std::int64_t row = top / kTile; row <= (bottom - 1) / kTile; ++row)
        for (std::int64_t column = left / kTile; column <= (right - 1) / kTile; ++column)
            m_tiles[std::size_t(row * m_columns + column)] = true;
}

QRegion CRepaintArea::Region() const
{
    // One rectangle per run of tiles in a row: the y-x banded order that
    // QRegion takes as it stands.
    std::vector<QRect> runs;
    for (int row = 0; row < m_rows; ++row) {
        const auto tile = [&](int column) { return m_tiles[std::size_t(row) * m_columns + column]; };
        for (int column = 0; column < m_columns;) {
            if (!tile(column)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < m_columns && tile(column))
                ++column;
            const QRect run(start * kTile, row * kTile, (column - start) * kTile, kTile);
            runs.push_back(run.intersected(QRect(0, 0, m_width, m_height)));
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}
