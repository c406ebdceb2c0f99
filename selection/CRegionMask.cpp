#include "CRegionMask.h"

#include "BlendCell.h"
#include "CBlendSolver.h"
#include "CDC.h"
#include "RegionCopy.h"
#include "SourcePixel.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// A COLORREF (red in the low byte) as the canvas stores it, 0x00RRGGBB.
constexpr std::uint32_t SurfaceValue(COLORREF colour)
{
    return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8)
        | GetBValue(colour);
}

constexpr std::uint32_t kColourBits = 0x00FFFFFF;

// Columns read together when the grid is filled; see FillGrid.
constexpr int kStripWidth = 16;

}  // namespace

bool CRegionMask::Build(const std::vector<POINT>& points, const RECT& box)
{
    const std::int64_t w = std::int64_t(box.right) - box.left + 1;
    const std::int64_t h = std::int64_t(box.bottom) - box.top + 1;
    if (!IsCopyableBox(w, h))
        return false;
    m_box = box;
    m_nWidth = int(w);
    m_nHeight = int(h);
    return DrawCanvas(points) && ClassifyCanvas();
}

bool CRegionMask::DrawCanvas(const std::vector<POINT>& points)
{
    if (!m_canvas.CreateBitmap(m_nWidth + 2, m_nHeight + 2))
        return false;
    // Shifting the points here rather than through the viewport origin keeps
    // every coordinate within the canvas, however far from 0 the box lies.
    std::vector<POINT> shifted;
    try {
        shifted.resize(points.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::transform(points.begin(), points.end(), shifted.begin(),
                   [this](const POINT& p) { return POINT{p.x - m_box.left + 1, p.y - m_box.top + 1}; });

    CDC canvas;
    CPen pen(PS_SOLID, 1, MASK_BOUNDARY_COLOR);
    CBrush brush(MASK_INTERIOR_COLOR);
    canvas.CreateCompatibleDC(nullptr);
    canvas.SelectObject(&m_canvas);
    canvas.FillSolidRect(0, 0, m_nWidth + 2, m_nHeight + 2, MASK_OUTSIDE_COLOR);
    canvas.SelectObject(&pen);
    canvas.SelectObject(&brush);
    // The last point repeats the first; the polygon closes itself without it.
    const bool drawn = canvas.Polygon(shifted.data(), int(shifted.size()) - 1);
    canvas.DeleteDC();
    pen.DeleteObject();
    brush.DeleteObject();
    return drawn;
}

// One pass over the canvas in the order it is stored; the kinds, a quarter
// of its size, are what the grid is later filled from, a strip at a time.
bool CRegionMask::ClassifyCanvas()
{
    try {
        m_kinds.resize(std::size_t(m_nWidth) * std::size_t(m_nHeight));
    } catch (const std::bad_alloc&) {
        return false;
    }
    signed char* kind = m_kinds.data();
    for (int j = 0; j < m_nHeight; ++j) {
        const std::uint32_t* canvas = &CanvasPixel(0, j);
        for (int i = 0; i < m_nWidth; ++i, ++kind) {
            *kind = KindOf(canvas[i]);
            if (*kind == 0)
                return false;
        }
    }
    return true;
}

const std::uint32_t& CRegionMask::CanvasPixel(int i, int j) const
{
    const std::size_t stride = std::size_t(m_nWidth) + 2;
    return m_canvas.Bits()[(std::size_t(j) + 1) * stride + std::size_t(i) + 1];
}

signed char CRegionMask::KindOf(std::uint32_t canvasPixel)
{
    switch (canvasPixel & kColourBits) {
    case SurfaceValue(MASK_OUTSIDE_COLOR):
        return CELL_OUTSIDE;
    case SurfaceValue(MASK_BOUNDARY_COLOR):
        return CELL_BOUNDARY;
    case SurfaceValue(MASK_INTERIOR_COLOR):
        return CELL_INTERIOR;
    default:
        return 0;
    }
}

bool CRegionMask::FillGrid(CBlendSolver* solver, const CxImage& image) const
{
    // The kinds and the image are stored row by row and the grid column by
    // column. Walking a tall box down its columns would touch a new page at
    // every pixel; instead a strip of columns is read row by row into a
    // buffer that then feeds the solver column by column.
    Strip strip;
    try {
        strip.kinds.resize(std::size_t(kStripWidth) * std::size_t(m_nHeight));
        strip.colours.resize(strip.kinds.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    solver->ResizeGrid(m_nWidth, m_nHeight);
    for (int first = 0; first < m_nWidth; first += kStripWidth) {
        const int width = std::min(kStripWidth, m_nWidth - first);
        ReadStrip(image, first, width, strip);
        FeedStrip(solver, first, width, strip);
    }
    return true;
}

void CRegionMask::ReadStrip(const CxImage& image, int first, int width, Strip& strip) const
{
    for (int j = 0; j < m_nHeight; ++j)
        ReadStripRow(image, first, width, j, strip);
}

// A row of the strip that lies inside the image, as nearly all do, is read
// straight from the image's row, outside cells too: their colour goes unused.
void CRegionMask::ReadStripRow(const CxImage& image, int first, int width, int j, Strip& strip) const
{
    const signed char* rowKinds = &m_kinds[std::size_t(j) * std::size_t(m_nWidth) + std::size_t(first)];
    const long x = long(m_box.left) + first;
    const long y = long(m_box.top) + j;
    const BYTE* run = SourceRun(image, x, y, width);
    // Cell j of the strip's first column; its neighbours across are a column apart.
    signed char* kinds = strip.kinds.data() + j;
    RGBQUAD* colours = strip.colours.data() + j;
    const std::size_t height = std::size_t(m_nHeight);
    for (int d = 0; d < width; ++d) {
        const std::size_t cell = std::size_t(d) * height;
        kinds[cell] = rowKinds[d];
        if (run)
            colours[cell] = ColourAt(run + 3 * d);
        else if (kinds[cell] != CELL_OUTSIDE)
            colours[cell] = SourcePixel(image, x + d, y);
    }
}

// Column by column: the order in which the solver must number the interior cells.
void CRegionMask::FeedStrip(CBlendSolver* solver, int first, int width, const Strip& strip) const
{
    const std::size_t height = std::size_t(m_nHeight);
    for (int d = 0; d < width; ++d)
        solver->SetColumn(first + d, &strip.kinds[std::size_t(d) * height], &strip.colours[std::size_t(d) * height]);
}
