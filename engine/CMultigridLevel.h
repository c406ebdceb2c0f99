#pragma once
// One level of the multigrid hierarchy over a region's grid: a symmetric
// stencil of at most nine points on a width x height grid (index x * height
// + y, columns contiguous), the planes a V-cycle works in, and its two
// halves. The finest level is the region's 5-point Laplacian, read straight
// from the mask of the region's cells; each coarser one is the Galerkin
// product of the level above it with bilinear interpolation from the points
// whose coordinates are both even. Cells off the region carry no stencil and
// keep every plane at 0.
//
// Each half of the cycle is one sweep over the columns: the smoothing steps
// and the residual follow one another a column apart through a few columns
// kept at hand, so the planes are read and written once per half however
// many steps there are. Work planes are single precision: a V-cycle only
// preconditions, and the exactness of the answer comes from the
// double-precision iteration that calls it.

#include "CGridSpans.h"
#include "CNumericArray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CWorkerTeam;

class CMultigridLevel {
public:
    static constexpr int kChannels = 3;

    // Per channel: the sum of f u over the level and the largest |u|.
    struct ChannelSums {
        double dot[kChannels] = {};
        double largest[kChannels] = {};
    };

    // The finest level: the 5-point Laplacian over the cells marked in
    // `active` (width x height, grid order; none on the outer ring). The
    // mask is read, not copied, for as long as the level lives. False when
    // memory runs out.
    bool BuildFinest(int width, int height, const std::uint8_t* active, CWorkerTeam& team);
    // This level as the Galerkin product of `fine`. False when memory runs out.
    bool BuildCoarse(const CMultigridLevel& fine, CWorkerTeam& team);
    // Factors the level for an exact solve when it is small enough; a
    // larger coarsest level is smoothed instead.
    void FactorIfSmall();

    int ActiveCells() const { return m_active; }
    const CGridSpans& Spans() const { return m_spans; }

    // The way down: u = S f from zero, and with a coarser level that level's
    // right-hand side P^T (f - A u). f is kChannels planes of this level one
    // after the other; null means the level's own.
    // False when the memory a sweep needs cannot be had.
    bool Descend(const float* f, CMultigridLevel* coarse, CWorkerTeam& team);
    // The way up: u = S (u + P e), e the coarser level's solution; without
    // one, u is smoothed again. With sums, their values for the new u.
    bool Ascend(const float* f, const CMultigridLevel* coarse, CWorkerTeam& team, ChannelSums* sums = nullptr);
    // The coarsest level's solve from its own right-hand side.
    bool SolveCoarsest(CWorkerTeam& team);

    const float* Solution(int c) const { return m_u.data() + Offset(c); }

private:
    struct Ring;
    struct Sweep;
    struct Columns;
    struct ColumnStencil;
    using Span = CGridSpans::Span;
    struct Chebyshev {
        float keep;    // weight of the previous direction
        float scale;   // weight of D^-1 times the residual
    };

    bool Allocate(int width, int height, bool finest, CWorkerTeam& team);
    bool IsActive(int x, int y) const;
    bool IsActiveAt(std::size_t i) const;
    void BoundSpectrum();
    void LoadStencil(std::size_t i, float a[3][3]) const;
    void GalerkinColumn(int X, const CMultigridLevel& fine);
    std::size_t Offset(int c) const { return static_cast<std::size_t>(c) * m_cells; }
    std::vector<Chebyshev> ChebyshevSteps() const;
    bool EnsureRings(CWorkerTeam& team);

    Ring BandRing(int band, int ring);
    ColumnStencil StencilOf(int x) const;
    template <bool kFinest>
    void DescendBand(const Sweep& sweep, int band, int first, int end, CMultigridLevel* coarse);
    template <bool kFinest>
    void AscendBand(const Sweep& sweep, int band, int first, int end, const CMultigridLevel* coarse,
                    ChannelSums* sums);
    template <bool kFinest>
    void SmoothColumn(const Sweep& sweep, int x, const Chebyshev& step, const Ring& in, const Ring* direction,
                      const Columns& out, const Columns* outDirection) const;
    template <bool kFinest>
    void ResidualColumn(const Sweep& sweep, int x, const Ring& in, const Columns& out) const;
    void StartColumn(const Sweep& sweep, int x, float scale, const Columns& out) const;
    void CorrectColumn(int x, const CMultigridLevel* coarse, const Columns& out) const;
    void RestrictColumn(int X, const Ring& residual);
    void Keep(int x, const Columns& values);
    static void AddSums(const Sweep& sweep, std::size_t at, const Span& span, const Columns& u, std::size_t cells,
                        ChannelSums& sums);
    void FactorSolve();

    int m_width = 0;
    int m_height = 0;
    std::size_t m_cells = 0;
    int m_active = 0;
    bool m_finest = false;
    // Finest level: the mask of the region's cells, owned by the caller.
    const std::uint8_t* m_mask = nullptr;
    // Coarser levels: the stencil's centre, and its couplings to the cell
    // below (y + 1), to the right (x + 1), below right and above right; the
    // other four couplings are the neighbours' entries, the stencil being
    // symmetric.
    CNumericArray<float> m_centre, m_south, m_east, m_southEast, m_northEast;
    CNumericArray<float> m_inverseCentre;   // 0 off the region
    CGridSpans m_spans;
    double m_lambdaMax = 2.0;   // bound on the eigenvalues of D^-1 A

    // Work planes, kChannels each.
    CNumericArray<float> m_f;   // right-hand side (coarser levels)
    CNumericArray<float> m_u;   // solution
    CNumericArray<float> m_v;   // the new solution while a sweep still reads the old

    // Columns at hand: per band, a few rings of three columns each.
    CNumericArray<float> m_ringColumns;
    std::vector<CGridSpans::Span> m_ringWritten;   // rows each ring column holds
    int m_ringBands = 0;

    // Coarsest level only: the dense Cholesky factor over the active cells.
    std::vector<double> m_factor;
    std::vector<std::size_t> m_activeIndex;
};
