#pragma once
// One cell of the region grid: the source colour and what the cell is.

#include <cstdint>

enum : std::int8_t {
    CELL_OUTSIDE = -2,   // not part of the region
    CELL_BOUNDARY = -1,  // on the region's boundary: its colour is known
    CELL_INTERIOR = 1,   // kind passed to SetCell; the cell stores its unknown's number
};

struct BlendCell {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::int32_t index = CELL_OUTSIDE;  // CELL_OUTSIDE, CELL_BOUNDARY, or the unknown's number
};
