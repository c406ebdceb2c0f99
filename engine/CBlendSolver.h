#pragma once
// The region copied last: a grid of cells over the selection's bounding box,
// the selection's outline and origin, and the region's sparse Laplacian.
// One instance, g_blendSolver, serves every window.

#include "BlendCell.h"
#include "CcsMatrix.h"
#include "WinTypes.h"

#include <vector>

class CDC;
class CImageBuffer;
class CLayerImage;

using BlendMode = unsigned char;
enum : BlendMode { BLEND_NORMAL = 0, BLEND_SEAMLESS = 1, BLEND_ENGRAVE = 2 };

class CBlendSolver {
public:
    CBlendSolver();
    ~CBlendSolver();
    CBlendSolver(const CBlendSolver&) = delete;
    CBlendSolver& operator=(const CBlendSolver&) = delete;

    void ResizeGrid(int w, int h);
    void SetOutline(const std::vector<POINT>& points);
    void SetCell(int x, int y, signed char kind, unsigned char red, unsigned char green, unsigned char blue);
    void SetCellRGB(int x, int y, signed char kind, const RGBQUAD* colour);

    int BuildMatrix();
    void FreeMatrix();

    void Compose(CLayerImage* layer, BlendMode mode, const CImageBuffer* target, const POINT* pos);
    bool DrawOutline(CDC* pDC, int x, int y) const;

    POINT m_ptOrigin{};
    POINT* m_pOutline = nullptr;
    int m_nOutline = 0;
    std::vector<std::vector<BlendCell>> m_grid;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nUnknowns = 0;
    CcsMatrix m_matrix;
};

extern CBlendSolver g_blendSolver;
