#pragma once
// One level of the multigrid hierarchy over a region's grid: a symmetric
// stencil of at most nine points on a width x height grid (index x * height
// + y, columns contiguous), the planes a V-cycle works in, and the transfers
// to and from the next coarser level. The finest level is the region's
// 5-point Laplacian, read straight from the mask of the region's cells; each
// coarser one is the Galerkin product of the level above it with bilinear
// interpolation from the points whose coordinates are both even. Cells off
// the region carry no stencil and keep every plane at 0.
//
// Work planes are single precision: a V-cycle only preconditions, and the
// exactness of the answer comes from the double-precision iteration that
// calls it.

#include "CGridSpans.h"
#include "CNumericArray.h"
#include "GridLaplacian.h"

#include <cstddef>
#include <cstdint>

class CWorkerTeam;

class CMultigridLevel {
public:
    static constexpr int kChannels = 3;
    using Span = CGridSpans::Span;

    // Per channel: the sum of f u over the level and the largest |u|.
    struct ChannelSums {
        double dot[kChannels] = {};
        double largest[kChannels] = {};
    };

    // One column's planes, one pointer per channel, each indexed by row.
    struct Columns {
        float* channel[kChannels];
    };

    // The stencil of one column, as plain pointers indexed by row: the
    // couplings towards each of the eight neighbours and the inverse of the
    // centre. The finest level has only its mask. The kernels read it in
    // loops over rows that the compiler can vectorise.
    struct ColumnStencil {
        const float* centre;
        const float* south;
        const float* north;
        const float* east;
        const float* west;
        const float* southEast;
        const float* northWest;
        const float* northEast;
        const float* southWest;
        const float* inverse;
        const std::uint8_t* mask;

        // (A u)_y from the columns left of, at and right of the cell.
        template <bool kFinest>
        float Product(int y, const float* uL, const float* uM, const float* uR) const
        {
            if constexpr (kFinest)
                return LaplacianProduct<float>(uL, uM, uR, y);
            return centre[y] * uM[y] + south[y] * uM[y + 1] + north[y] * uM[y - 1] + east[y] * uR[y]
                   + west[y] * uL[y] + southEast[y] * uR[y + 1] + northWest[y] * uL[y - 1]
                   + northEast[y] * uR[y - 1] + southWest[y] * uL[y + 1];
        }
        // The inverse of the diagonal; 0 off the region.
        template <bool kFinest>
        float Inverse(int y) const
        {
            if constexpr (kFinest)
                return static_cast<float>(1.0 / kLaplacianCentre) * static_cast<float>(mask[y]);
            return inverse[y];
        }
        // 1 on the region, 0 off it: the one test of whether a cell is active.
        template <bool kFinest>
        float OnRegion(int y) const
        {
            if constexpr (kFinest)
                return static_cast<float>(mask[y]);
            return inverse[y] != 0.0f ? 1.0f : 0.0f;
        }
        float OnRegion(bool finest, int y) const { return finest ? OnRegion<true>(y) : OnRegion<false>(y); }
    };

    // The finest level: the 5-point Laplacian over the cells marked in
    // `active` (width x height, grid order; none on the outer ring). The
    // mask is read, not copied, for as long as the level lives. False when
    // memory runs out.
    bool BuildFinest(int width, int height, const std::uint8_t* active, CWorkerTeam& team);
    // This level as the Galerkin product of `fine`. False when memory runs out.
    bool BuildCoarse(const CMultigridLevel& fine, CWorkerTeam& team);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::size_t Cells() const { return m_cells; }
    int ActiveCells() const { return m_active; }
    bool IsFinest() const { return m_finest; }
    const CGridSpans& Spans() const { return m_spans; }
    // A bound on the eigenvalues of D^-1 A, for the smoother.
    double LambdaMax() const { return m_lambdaMax; }

    bool IsActive(int x, int y) const;
    ColumnStencil StencilOf(int x) const;
    // a[dx + 1][dy + 1] couples cell i to its neighbour (x + dx, y + dy).
    void LoadStencil(std::size_t i, float a[3][3]) const;

    // The planes, kChannels each, one channel after the other: the
    // right-hand side (coarser levels; the finest is handed its own), the
    // solution, and the next solution while a sweep still reads the last.
    const float* RightHandSide() const { return m_f.data(); }
    const float* Solution(int c) const { return m_u.data() + Offset(c); }
    float* Solution(int c) { return m_u.data() + Offset(c); }
    Columns SolutionColumn(int x) { return ColumnsOf(m_u, x); }
    Columns NextSolutionColumn(int x) { return ColumnsOf(m_v, x); }
    void TakeNextSolution() { m_u.Swap(m_v); }

    // Column x of u + P e, e the coarser level's solution (u alone without one).
    void ProlongColumn(int x, const CMultigridLevel* coarse, const Columns& out) const;
    // This level's right-hand side at column X, P^T r: full weighting of the
    // finer level's residual in its columns 2X - 1, 2X and 2X + 1.
    void RestrictColumn(int X, const Columns& left, const Columns& middle, const Columns& right);
    // Column x of the solution becomes `values`.
    void KeepColumn(int x, const Columns& values);

private:
    bool Allocate(int width, int height, bool finest, CWorkerTeam& team);
    void BoundSpectrum();
    void GalerkinColumn(int X, const CMultigridLevel& fine);
    std::size_t Offset(int c) const { return static_cast<std::size_t>(c) * m_cells; }
    ColumnStencil RegionOf(int x) const;
    Columns ColumnsOf(CNumericArray<float>& planes, int x);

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
    double m_lambdaMax = 2.0;

    CNumericArray<float> m_f;
    CNumericArray<float> m_u;
    CNumericArray<float> m_v;
};
