#pragma once
// The region copied last: a grid of cells over the selection's bounding box
// (outside, boundary with its source colour, or interior with its source
// colour and its unknown's number), the selection's outline in source
// coordinates, and the origin, the source point that lands on a paste's
// centre. A copy fills it cell by cell and then checks it once.

#include "BlendCell.h"
#include "WinTypes.h"

#include <cstddef>
#include <vector>

class CBlendRegion {
public:
    void ResizeGrid(int w, int h);
    void SetOutline(const std::vector<POINT>& points);
    void SetOrigin(POINT origin) { m_origin = origin; }
    void SetCell(int x, int y, signed char kind, unsigned char red, unsigned char green, unsigned char blue);
    void SetCellRGB(int x, int y, signed char kind, const RGBQUAD* colour);
    // Sets the whole column x, top to bottom, as SetCellRGB would cell by
    // cell: kinds and colours hold one entry per row, and the colour given
    // for an outside cell is ignored.
    void SetColumn(int x, const signed char* kinds, const RGBQUAD* colours);
    void Swap(CBlendRegion& other) noexcept;

    // Whether the interior cells are numbered 0, 1, 2, ... in column order,
    // as many as the region counts, which keeps its matrix's entries on or
    // below the diagonal. It also learns whether the region can be composed:
    // every interior cell away from the grid's edge and with no outside
    // neighbour, so that a compose can read all four neighbours and each has
    // a known colour. Any change to the grid forgets both.
    bool Check();
    bool Composable() const { return m_composable; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Unknowns() const { return m_unknowns; }
    const BlendCell& Cell(int x, int y) const { return m_grid[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]; }
    const BlendCell* Column(int x) const { return m_grid[static_cast<std::size_t>(x)].data(); }
    const std::vector<POINT>& Outline() const { return m_outline; }
    POINT Origin() const { return m_origin; }
    // Whether every column holds Height cells: a region whose grid was not
    // built by ResizeGrid has no pixels to give.
    bool GridMatchesSize() const;

    // visit(k, below, beside) for every interior cell in unknown order, with
    // the numbers of its neighbours below and to the right (negative when
    // not interior), as long as the numbers run 0, 1, 2, ... in column order.
    struct Walk {
        int cells = 0;          // interior cells visited, in order
        bool numbered = true;   // the numbers so far ran 0, 1, 2, ...
        bool ringed = true;     // every cell so far has four neighbours on the region
    };
    template <typename Visit>
    Walk WalkInterior(const Visit& visit) const;

private:
    static bool StoreCell(BlendCell& cell, signed char kind, unsigned char red, unsigned char green,
                          unsigned char blue, int& unknowns);
    bool UnknownsFitGrid() const;

    std::vector<std::vector<BlendCell>> m_grid;   // column by column
    int m_width = 0;
    int m_height = 0;
    int m_unknowns = 0;
    std::vector<POINT> m_outline;
    POINT m_origin{};
    bool m_composable = false;   // set by Check when the grid keeps its promises
};

template <typename Visit>
CBlendRegion::Walk CBlendRegion::WalkInterior(const Visit& visit) const
{
    Walk walk;
    const int last = m_height - 1;
    for (int x = 0; x < m_width; ++x) {
        const BlendCell* left = x > 0 ? Column(x - 1) : nullptr;
        const BlendCell* column = Column(x);
        const BlendCell* right = x + 1 < m_width ? Column(x + 1) : nullptr;
        for (int y = 0; y <= last; ++y) {
            const int k = column[y].index;
            if (k < 0)
                continue;
            if (k != walk.cells || k >= m_unknowns) {
                walk.numbered = false;
                return walk;
            }
            ++walk.cells;
            // A neighbour beyond the grid counts as an outside cell.
            const int before = left ? left[y].index : CELL_OUTSIDE;
            const int above = y > 0 ? column[y - 1].index : CELL_OUTSIDE;
            const int below = y < last ? column[y + 1].index : CELL_OUTSIDE;
            const int beside = right ? right[y].index : CELL_OUTSIDE;
            visit(k, below, beside);
            walk.ringed &= (before != CELL_OUTSIDE) & (above != CELL_OUTSIDE) & (below != CELL_OUTSIDE)
                           & (beside != CELL_OUTSIDE);
        }
    }
    return walk;
}
