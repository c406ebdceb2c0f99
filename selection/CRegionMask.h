#pragma once
// Which pixels of a closed outline's bounding box lie outside the region, on
// its boundary or inside it. The outline is drawn with the filled polygon of
// the drawing layer on a canvas of its own, in three colours that mean the
// three kinds of cell, and the canvas is checked as a whole before anything
// reads it: a copy fills the blend solver only from a mask that is good, so
// a failed copy leaves the region copied before untouched.

#include "CBitmap.h"
#include "WinTypes.h"

#include <vector>

class CBlendSolver;
class CxImage;

// Canvas colours, one per kind of cell.
constexpr COLORREF MASK_OUTSIDE_COLOR = RGB(255, 255, 255);
constexpr COLORREF MASK_BOUNDARY_COLOR = RGB(0, 0, 0);
constexpr COLORREF MASK_INTERIOR_COLOR = RGB(255, 0, 0);

class CRegionMask {
public:
    // Classifies every pixel of box (left, top, right and bottom inclusive)
    // against the outline through points, whose last point closes it and
    // which all lie in the box. False when the box is too large to be
    // copied, or the canvas could not be had or holds a colour not drawn.
    bool Build(const std::vector<POINT>& points, const RECT& box);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // Resizes the solver's grid to the box and sets every cell, the boundary
    // and interior ones with the colour of their pixel in the image. False,
    // with the solver untouched, when memory for the work is short.
    bool FillGrid(CBlendSolver* solver, const CxImage& image) const;

private:
    // Some columns of the box, each stored whole, top to bottom.
    struct Strip {
        std::vector<signed char> kinds;
        std::vector<RGBQUAD> colours;
    };

    void ReadStrip(const CxImage& image, int first, int width, Strip& strip) const;
    void ReadStripRow(const CxImage& image, int first, int width, int j, Strip& strip) const;
    void FeedStrip(CBlendSolver* solver, int first, int width, const Strip& strip) const;
    bool DrawCanvas(const std::vector<POINT>& points);
    bool ClassifyCanvas();
    const std::uint32_t& CanvasPixel(int i, int j) const;
    // CELL_OUTSIDE, CELL_BOUNDARY or CELL_INTERIOR; 0 for a colour not drawn.
    static signed char KindOf(std::uint32_t canvasPixel);

    RECT m_box{};
    int m_nWidth = 0;
    int m_nHeight = 0;
    CBitmap m_canvas;   // one pixel wider than the box on every side
    std::vector<signed char> m_kinds;   // the kind of each pixel of the box, row by row
};
