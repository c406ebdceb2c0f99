#pragma once
// The right-hand sides of a region's equations, one plane per colour
// channel, for a paste at a given place on a target. Seamless keeps the
// source's differences between neighbours; Engrave keeps, for each pair of
// neighbours, the stronger of the source's and the target's. Both add the
// target's colour under a cell once for each of its boundary neighbours.

#include "BlendMode.h"
#include "CBlendRegion.h"

#include <cstdint>
#include <vector>

class CGridSpans;
class CWorkerTeam;
class CxImage;

class CRightHandSides {
public:
    // Works out what does not depend on the target, once per region; false,
    // with nothing held, when memory runs out.
    bool Prepare(const CBlendRegion& region);
    void Release();

    // Writes the planes for mode (Seamless or Engrave) with the region's
    // footprint centred at pos on target, each value at its unknown's number
    // or, in grid layout, at its cell's index x * height + y. spans tell
    // where the region's cells lie.
    void Write(BlendMode mode, const CBlendRegion& region, const CxImage& target, const POINT& pos,
               double* const planes[3], bool gridLayout, const CGridSpans& spans, CWorkerTeam& team) const;

private:
    // An interior cell as the right-hand sides need it, kept in unknown order.
    struct InteriorCell {
        int x;
        int y;
        int boundaryCount;            // neighbours on the boundary: each adds the target under the cell
        std::int16_t guidance[3];     // red, green, blue: sum of g(p) - g(q) over the neighbours
    };

    std::vector<InteriorCell> m_interior;
};
