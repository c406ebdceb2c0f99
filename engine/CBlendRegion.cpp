#include "CBlendRegion.h"

#include <new>
#include <utility>

void CBlendRegion::ResizeGrid(int w, int h)
{
    w = w < 0 ? 0 : w;
    h = h < 0 ? 0 : h;
    m_width = w;
    m_height = h;
    m_unknowns = 0;
    m_composable = false;

    m_grid.clear();
    m_grid.reserve(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        m_grid.emplace_back(static_cast<std::size_t>(h));   // exactly h new cells, allocated once
}

// An outline that cannot be held is dropped: the region still pastes, only
// its outline is not drawn.
void CBlendRegion::SetOutline(const std::vector<POINT>& points)
{
    try {
        m_outline = points;
    } catch (const std::bad_alloc&) {
        m_outline = {};
    }
}

// False, with the cell unchanged, for a kind that is none of the three. An
// interior cell takes the number unknowns and counts itself in.
bool CBlendRegion::StoreCell(BlendCell& cell, signed char kind, unsigned char red, unsigned char green,
                             unsigned char blue, int& unknowns)
{
    switch (kind) {
    case CELL_OUTSIDE:
        cell.index = CELL_OUTSIDE;
        return true;
    case CELL_BOUNDARY:
        cell = {red, green, blue, CELL_BOUNDARY};
        return true;
    case CELL_INTERIOR:
        cell = {red, green, blue, unknowns++};
        return true;
    default:
        return false;
    }
}

void CBlendRegion::SetCell(int x, int y, signed char kind, unsigned char red, unsigned char green,
                           unsigned char blue)
{
    if (StoreCell(m_grid[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)], kind, red, green, blue, m_unknowns))
        m_composable = false;   // the last check no longer describes this grid
}

void CBlendRegion::SetCellRGB(int x, int y, signed char kind, const RGBQUAD* colour)
{
    if (kind == CELL_OUTSIDE) {
        SetCell(x, y, kind, 0, 0, 0);
        return;
    }
    SetCell(x, y, kind, colour->rgbRed, colour->rgbGreen, colour->rgbBlue);
}

void CBlendRegion::SetColumn(int x, const signed char* kinds, const RGBQUAD* colours)
{
    BlendCell* column = m_grid[static_cast<std::size_t>(x)].data();
    int unknowns = m_unknowns;   // a local the cell stores cannot alias
    bool changed = false;
    for (int y = 0; y < m_height; ++y) {
        const RGBQUAD& colour = colours[y];
        changed |= StoreCell(column[y], kinds[y], colour.rgbRed, colour.rgbGreen, colour.rgbBlue, unknowns);
    }
    m_unknowns = unknowns;
    if (changed)
        m_composable = false;
}

void CBlendRegion::Swap(CBlendRegion& other) noexcept
{
    m_grid.swap(other.m_grid);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_unknowns, other.m_unknowns);
    m_outline.swap(other.m_outline);
    std::swap(m_origin, other.m_origin);
    std::swap(m_composable, other.m_composable);
}

bool CBlendRegion::Check()
{
    m_composable = false;
    if (!GridMatchesSize() || !UnknownsFitGrid())
        return false;
    const Walk walk = WalkInterior([](int, int, int) {});
    const bool numbered = walk.numbered && walk.cells == m_unknowns;
    m_composable = numbered && walk.ringed;
    return numbered;
}

bool CBlendRegion::GridMatchesSize() const
{
    if (m_width < 0 || m_height < 0 || m_grid.size() != static_cast<std::size_t>(m_width))
        return false;
    for (const auto& column : m_grid) {
        if (column.size() != static_cast<std::size_t>(m_height))
            return false;
    }
    return true;
}

// A grid cannot number more unknowns than it has cells; a count beyond that
// is refused before arrays are sized by it.
bool CBlendRegion::UnknownsFitGrid() const
{
    return m_unknowns >= 0 && static_cast<long long>(m_unknowns) <= static_cast<long long>(m_width) * m_height;
}
