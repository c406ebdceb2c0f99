/*
 * Turns a blend region into a layer image's pixels and alpha: the constructor sizes the layer to
 * the region, then one of the three writers fills it. A cell shows only when its index is
 * non-negative, and every other cell gets alpha 0. A solution's planes are read in grid order,
 * rounded by ToChannel and stored in blue, green, red byte order.
 */
#include "CLayerWriter.h"

#include "CBlendRegion.h"
#include "CGridSpans.h"
#include "CLayerImage.h"
#include "CWorkerTeam.h"

#include <algorithm>
#include <cstddef>

namespace {

// Columns of a band handled together when a solution becomes pixels: their
// planes' cache lines stay at hand while the rows are walked.
constexpr int kColumnsPerTile = 64;

} // namespace

CLayerWriter::CLayerWriter(CLayerImage& layer, const CBlendRegion& region)
    : m_layer(layer)
    , m_region(region)
{
    // An empty layer, or one of any other size, is created anew; one that already matches is kept,
    // and the writers overwrite it.
    if (m_layer.m_bEmpty || !m_layer.HasSize(m_region.Width(), m_region.Height()))
        m_layer.Create(static_cast<DWORD>(m_region.Width()), static_cast<DWORD>(m_region.Height()));
}

void CLayerWriter::WriteSourcePixels()
{
    for (int x = 0; x < m_region.Width(); ++x) {
        for (int y = 0; y < m_region.Height(); ++y) {
            const BlendCell& cell = m_region.Cell(x, y);
            m_layer.SetPixel(x, y, cell.index >= 0, cell.red, cell.green, cell.blue);
        }
    }
}

void CLayerWriter::WriteNothing()
{
    for (int y = 0; y < m_region.Height(); ++y)
        std::fill_n(m_layer.AlphaRow(y), m_region.Width(), BYTE(0));
}

// Every column of the grid, the band's tiles walked row by row into the
// layer's rows.
void CLayerWriter::WriteSolution(const double* const planes[3], double tieWidth, const CGridSpans& spans,
                                 CWorkerTeam& team)
{
    const int height = m_region.Height();
    const std::size_t h = static_cast<std::size_t>(height);
    auto tile = [&](int first, int end) {
        for (int y = 0; y < height; ++y) {
            // Each row of a tile starts at its first column: three colour bytes and one alpha byte
            // per pixel.
            BYTE* pixel = m_layer.PixelRow(y) + 3 * first;
            BYTE* alpha = m_layer.AlphaRow(y) + first;
            for (int x = first; x < end; ++x, pixel += 3, ++alpha) {
                if (m_region.Column(x)[y].index < 0) {
                    *alpha = 0;
                    continue;
                }
                // The planes are column-major like the grid: cell (3, 2) of a region 10 high is
                // element 32.
                const std::size_t at = x * h + y;
                pixel[0] = ToChannel(planes[2][at], tieWidth);
                pixel[1] = ToChannel(planes[1][at], tieWidth);
                pixel[2] = ToChannel(planes[0][at], tieWidth);
                *alpha = 255;
            }
        }
    };
    spans.ForEachBand(team, [&](int, int first, int end) {
        // A band of columns 0 to 150 is cut into tiles 0–64, 64–128 and 128–150.
        for (int x = first; x < end; x += kColumnsPerTile)
            tile(x, std::min(end, x + kColumnsPerTile));
    });
}

BYTE CLayerWriter::ToChannel(double value, double tieWidth)
{
    // tieWidth lifts a value just under a half over it: 2.4999999 with tieWidth 1e-6 gives
    // 3.0000009, so 3.
    const double rounded = value + 0.5 + tieWidth;
    if (!(rounded >= 1.0))   // below 0.5, and NaN
        return 0;
    if (rounded >= 255.0)
        return 255;
    return static_cast<BYTE>(static_cast<int>(rounded));
}
