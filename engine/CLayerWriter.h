#pragma once
// Writes a region into a paste's layer image: its source pixels (Normal),
// a solution's values as pixel bytes (Seamless and Engrave), or nothing to
// show. Off the region's interior the layer is transparent.

#include "WinTypes.h"

class CBlendRegion;
class CGridSpans;
class CLayerImage;
class CWorkerTeam;

class CLayerWriter {
public:
    // The layer gets the region's size: one built for an earlier region of
    // another size is rebuilt, so that every cell has its pixel and no write
    // falls outside the layer. Throws std::bad_alloc when its pixels cannot
    // be had.
    CLayerWriter(CLayerImage& layer, const CBlendRegion& region);

    void WriteSourcePixels();
    // The solution's planes (red, green, blue, in grid layout), each value
    // rounded as ToChannel does; the columns spread over the team by spans.
    void WriteSolution(const double* const planes[3], double tieWidth, const CGridSpans& spans, CWorkerTeam& team);
    void WriteNothing();

    // A solved channel value as a pixel byte: rounded half up, clamped to
    // 0..255. A value within tieWidth of a half is taken as that half: the
    // exact solution often lies on one (a single cell's value is a quarter
    // of an integer), and a solver's last bits must not decide its rounding.
    static BYTE ToChannel(double value, double tieWidth);

private:
    CLayerImage& m_layer;
    const CBlendRegion& m_region;
};
