#pragma once
// The part of a view's client area that something drawn over the image
// covers: a selection outline, the floating paste. It is kept as square
// tiles, so an outline thousands of pixels long costs a few hundred tiles
// to note and little more than its own pixels to repaint, while a shape
// moved by one pixel still lands in the tiles that cover it.

#include "WinTypes.h"

#include <QRegion>

#include <cstdint>
#include <vector>

class CRepaintArea {
public:
    // An empty area of a client area width by height pixels.
    CRepaintArea(int width, int height);

    // Every pixel that a polyline through these points, moved by (dx, dy),
    // may draw on; parts outside the client area are left out.
    void AddPolyline(const POINT* points, int count, std::int64_t dx, std::int64_t dy);
    // The pixels from (left, top) up to but excluding (right, bottom).
    void AddRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);

    QRegion Region() const;

private:
    void AddSegment(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by);

    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    std::vector<bool> m_tiles;  // row by row
};
