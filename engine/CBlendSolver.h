#pragma once
// The blending of the region copied last: its grid and outline (a
// CBlendRegion), and the composition of a paste's layer image from it in
// Normal, Seamless or Engrave. One instance, g_blendSolver, serves every
// window.

#include "BlendMode.h"
#include "CBlendRegion.h"
#include "CRightHandSides.h"
#include "CSolvePolicy.h"
#include "SolveReport.h"
#include "SolverParameters.h"
#include "WinTypes.h"

#include <vector>

class CImageBuffer;
class CLayerImage;
class CWorkerTeam;

class CBlendSolver {
public:
    // The solver's settings are today's defaults unless a test or a
    // benchmark asks for others.
    explicit CBlendSolver(const SolverParameters& parameters = SolverParameters{});
    CBlendSolver(const CBlendSolver&) = delete;
    CBlendSolver& operator=(const CBlendSolver&) = delete;

    // A copy builds the region through these, as CBlendRegion's.
    void ResizeGrid(int w, int h);
    void SetOutline(const std::vector<POINT>& points) { m_region.SetOutline(points); }
    void SetOrigin(POINT origin) { m_region.SetOrigin(origin); }
    void SetCell(int x, int y, signed char kind, unsigned char red, unsigned char green, unsigned char blue)
    {
        m_region.SetCell(x, y, kind, red, green, blue);
    }
    void SetCellRGB(int x, int y, signed char kind, const RGBQUAD* colour) { m_region.SetCellRGB(x, y, kind, colour); }
    void SetColumn(int x, const signed char* kinds, const RGBQUAD* colours) { m_region.SetColumn(x, kinds, colours); }
    // Checks the filled grid (see CBlendRegion::Check): false for a grid
    // whose interior cells are not numbered 0, 1, 2, ... in column order. A
    // grid whose interior touches its edge or an outside cell passes but
    // cannot be composed.
    bool CheckRegion();
    // Makes staged's region this solver's and hands staged the region held
    // before, to be dropped with it. A copy builds its region apart this
    // way, so that one that fails leaves the region held before in place.
    void TakeRegion(CBlendSolver& staged);
    const CBlendRegion& Region() const { return m_region; }

    // Writes the layer's centre and its image for the mode. Seamless and
    // Engrave solve the region's equations (see CSolvePolicy), set up at
    // the first call after the region was checked and started from the
    // previous solution afterwards. When the region cannot be blended there
    // (a broken grid, a footprint outside the target, a failed solve) the
    // layer becomes transparent at the grid's size and the result is false;
    // when memory runs out, the layer is not built. LastSolve then says why;
    // true means the layer holds the region's pixels. A layer that Normal
    // built from this region only moves; one built in another mode gets the
    // region's own pixels again.
    bool Compose(CLayerImage* layer, BlendMode mode, const CImageBuffer* target, const POINT* pos);
    // Solves by the factorisation alone, as a reference for the iterative
    // path (tests and benchmarks).
    void UseDirectSolverOnly(bool only) { m_policy.UseDirectSolverOnly(only); }
    // How long a compose of the current region in this mode is likely to
    // take, in seconds: as long as the region's last blended compose, or
    // before there was one, what its size makes likely.
    double ExpectedComposeSeconds(BlendMode mode) const;

    // What the last compose's solve did (nothing in Normal), and why the
    // last compose failed when it did.
    const SolveReport& LastSolve() const { return m_report; }

private:
    bool PrepareComposition(CWorkerTeam& team);
    void ReleaseComposition();
    bool ComposeNormal(CLayerImage* layer) const;
    bool ComposeBlended(CLayerImage* layer, BlendMode mode, const CImageBuffer* target, const POINT& pos);
    ComposeFailure Obstacle(BlendMode mode, const CImageBuffer* target, const POINT& pos) const;
    bool FootprintInside(const CImageBuffer* target, const POINT& pos) const;

    CBlendRegion m_region;
    // Set once the right-hand sides and the policy describe the current region.
    bool m_prepared = false;
    CRightHandSides m_rightHandSides;
    CSolvePolicy m_policy;
    SolveReport m_report;
    // The time the region's last blended compose took; negative before one.
    double m_lastBlendSeconds = -1.0;
    // The layer last composed from the current region (compared, never
    // dereferenced) and the mode it was composed in: Normal reuses only a
    // layer that it built itself from this region.
    const CLayerImage* m_pLayerOfRegion = nullptr;
    BlendMode m_layerMode = BLEND_NORMAL;
};

extern CBlendSolver g_blendSolver;
