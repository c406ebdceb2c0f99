#pragma once
// Fills a blend solver's grid from a picture of the region, one string per
// row from the top: '.' outside, '#' boundary, 'o' interior. Cells are set
// column by column, top to bottom, as a copy does, so interior numbers run
// in the order the matrix expects.

#include "CBlendSolver.h"

#include <functional>
#include <string>
#include <vector>

using Picture = std::vector<std::string>;
using CellColour = std::function<RGBQUAD(int x, int y)>;

inline RGBQUAD Grey(BYTE level)
{
    return RGBQUAD{level, level, level, 0};
}

inline void FillRegion(CBlendSolver& solver, const Picture& rows,
                       const CellColour& colour = [](int, int) { return Grey(0); })
{
    const int w = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    solver.ResizeGrid(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const char c = rows[y][x];
            const signed char kind = c == 'o' ? CELL_INTERIOR : c == '#' ? CELL_BOUNDARY : CELL_OUTSIDE;
            const RGBQUAD rgb = colour(x, y);
            solver.SetCellRGB(x, y, kind, &rgb);
        }
    }
    solver.SetOrigin(POINT{w / 2, h / 2});
    solver.CheckRegion();
}

// A w x h rectangle region: a ring of boundary cells around interior cells.
inline Picture Rectangle(int w, int h)
{
    Picture rows(h, std::string(w, 'o'));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                rows[y][x] = '#';
        }
    }
    return rows;
}
