#pragma once
// The region copied last: a grid of cells over the selection's bounding box,
// the selection's outline and origin, and the region's sparse Laplacian.
// One instance, g_blendSolver, serves every window.

#include "BlendCell.h"
#include "CGridPoissonSolver.h"
#include "CNumericArray.h"
#include "CSparseCholesky.h"
#include "CcsMatrix.h"
#include "SolveReport.h"
#include "SolverParameters.h"
#include "WinTypes.h"

#include <cstdint>
#include <vector>

class CDC;
class CxImage;
class CImageBuffer;
class CLayerImage;
class CWorkerTeam;

using BlendMode = unsigned char;
enum : BlendMode { BLEND_NORMAL = 0, BLEND_SEAMLESS = 1, BLEND_ENGRAVE = 2 };

class CBlendSolver {
public:
    // The solver's settings are today's defaults unless a test or a
    // benchmark asks for others.
    explicit CBlendSolver(const SolverParameters& parameters = SolverParameters{});
    ~CBlendSolver();
    CBlendSolver(const CBlendSolver&) = delete;
    CBlendSolver& operator=(const CBlendSolver&) = delete;

    void ResizeGrid(int w, int h);
    void SetOutline(const std::vector<POINT>& points);
    void SetCell(int x, int y, signed char kind, unsigned char red, unsigned char green, unsigned char blue);
    void SetCellRGB(int x, int y, signed char kind, const RGBQUAD* colour);
    // Sets the whole column x, top to bottom, as SetCellRGB would cell by
    // cell: kinds and colours hold one entry per row, and the colour given
    // for an outside cell is ignored.
    void SetColumn(int x, const signed char* kinds, const RGBQUAD* colours);

    // Builds the lower triangle of the region's Laplacian and returns the
    // number of stored entries. A grid whose interior cells are not numbered
    // 0, 1, 2, ... in column order gets an empty matrix; a grid whose interior
    // touches its edge or an outside cell gets a matrix but cannot be composed.
    int BuildMatrix();
    void FreeMatrix();
    // Makes staged's region (grid, outline, origin and matrix) this solver's
    // and hands staged the grid and outline held before, to be dropped with
    // it. A copy builds its region apart this way, so that one that fails
    // leaves the region held before in place.
    void TakeRegion(CBlendSolver& staged);

    // Writes the layer's centre and its image for the mode. Seamless and
    // Engrave solve the region's equations by multigrid-preconditioned
    // conjugate gradients, set up at the first call after BuildMatrix and
    // started from the previous solution afterwards; a solve that does not
    // converge is done again by a sparse Cholesky factorisation. Each value
    // becomes the byte its exact value rounds to (see TieWidth). When the
    // region cannot be blended there (a broken grid, a footprint outside the
    // target, a failed solve) the layer becomes transparent at the grid's
    // size and the result is false; when memory runs out, the layer is not
    // built. LastSolve then says why; true means the layer holds the
    // region's pixels. A layer that Normal built from this region only moves; one
    // built in another mode gets the region's own pixels again.
    bool Compose(CLayerImage* layer, BlendMode mode, const CImageBuffer* target, const POINT* pos);
    // Solves by the factorisation alone, as a reference for the iterative
    // path (tests and benchmarks).
    void UseDirectSolverOnly(bool only) { m_bDirectOnly = only; }
    // How long a compose of the current region in this mode is likely to
    // take, in seconds: as long as the region's last blended compose, or
    // before there was one, what its size makes likely.
    double ExpectedComposeSeconds(BlendMode mode) const;
    bool DrawOutline(CDC* pDC, int x, int y) const;

    // What the last compose's solve did (nothing in Normal), and why the
    // last compose failed when it did.
    const SolveReport& LastSolve() const { return m_report; }

    // A solved channel value as a pixel byte: rounded half up, clamped to
    // 0..255. A value within tieWidth of a half is taken as that half: the
    // exact solution often lies on one (a single cell's value is a quarter
    // of an integer), and a solver's last bits must not decide its rounding.
    static BYTE ToChannel(double value, double tieWidth);
    // The tie width for values whose estimated error is `error`: no wider
    // than what the solve can vouch for, so that a value outside it rounds
    // as its exact value does. A compose solves more accurately until no
    // value but an exact half is left inside it.
    static double TieWidth(double error);

    POINT m_ptOrigin{};
    POINT* m_pOutline = nullptr;
    int m_nOutline = 0;
    std::vector<std::vector<BlendCell>> m_grid;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nUnknowns = 0;
    CcsMatrix m_matrix;

private:
    // An interior cell as the right-hand sides need it, kept in unknown order.
    struct InteriorCell {
        int x;
        int y;
        int boundaryCount;            // neighbours on the boundary: each adds the target under the cell
        std::int16_t guidance[3];     // red, green, blue: sum of g(p) - g(q) over the neighbours
    };

    // What one walk over the grid learns while it fills the matrix.
    struct MatrixFill {
        int next = 0;           // the number the next interior cell must have
        int entries = 0;        // entries stored so far
        bool numbered = true;   // numbers so far ran 0, 1, 2, ... in column order
        bool ringed = true;     // interior cells so far can be composed
    };

    static bool StoreCell(BlendCell& cell, signed char kind, unsigned char red, unsigned char green,
                          unsigned char blue, int& unknowns);
    bool GridMatchesSize() const;
    bool UnknownsFitGrid() const;
    bool AllocateMatrix(int n);
    MatrixFill FillMatrixColumn(int x, MatrixFill fill);
    bool PrepareComposition(CWorkerTeam& team);
    void ReleaseComposition();

    bool LayerHasGridSize(const CLayerImage* layer) const;
    bool ComposeNormal(CLayerImage* layer) const;
    bool ComposeBlended(CLayerImage* layer, BlendMode mode, const CImageBuffer* target, const POINT& pos);
    ComposeFailure Obstacle(BlendMode mode, const CImageBuffer* target, const POINT& pos) const;
    bool FootprintInside(const CImageBuffer* target, const POINT& pos) const;
    bool SolveRegion(BlendMode mode, const CxImage& target, const POINT& pos, CWorkerTeam& team);
    bool SolveIteratively(BlendMode mode, const CxImage& target, const POINT& pos, CWorkerTeam& team);
    bool SolveDirectly(BlendMode mode, const CxImage& target, const POINT& pos, CWorkerTeam& team);
    bool AnyValueWithin(double tieWidth, CWorkerTeam& team) const;
    template <typename Work>
    void ForEachInteriorCell(CWorkerTeam& team, const Work& work) const;
    // Right-hand sides into three planes, each value at its unknown's number
    // or, in grid layout, at its cell's index x * height + y.
    void BuildRightHandSides(BlendMode mode, const CxImage& target, const POINT& pos, double* const planes[3],
                             bool gridLayout, CWorkerTeam& team) const;
    void WriteSolution(CLayerImage* layer, CWorkerTeam& team) const;
    void MakeTransparent(CLayerImage* layer) const;
    void EnsureLayerSize(CLayerImage* layer) const;

    // The matrix's arrays, which m_matrix points into.
    CNumericArray<int> m_columnStarts;
    CNumericArray<int> m_rowNumbers;
    CNumericArray<double> m_entries;
    // Set by BuildMatrix when the grid keeps its promises; cleared by any change to the grid.
    bool m_bComposable = false;
    // Set once the arrays below describe the current region.
    bool m_bPrepared = false;
    std::vector<InteriorCell> m_interior;
    SolverParameters m_parameters;
    CGridPoissonSolver m_poisson;
    bool m_bDirectOnly = false;
    // The direct path's right-hand sides and solution: three planes of n
    // values, red, green, blue, in unknown order; held only after the
    // factorisation was needed. Its solution is then copied into the
    // iterative solver's planes, where every solution is read from.
    std::vector<double> m_rhs;
    std::vector<double> m_solution;
    CSparseCholesky m_cholesky;       // holds the factor of m_matrix once a compose needed it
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
