#pragma once
// The floating image of a paste: the region's pixels with an alpha plane
// (opaque over the region's interior, transparent elsewhere) and the centre
// at which it floats over the target image. Coordinates are top-down, like
// the view's; rows are turned into the image's bottom-up rows on access.

#include "CxImage.h"
#include "WinTypes.h"

class CDC;
class CImageBuffer;

class CLayerImage {
public:
    CLayerImage();
    ~CLayerImage();
    CLayerImage(const CLayerImage&) = delete;
    CLayerImage& operator=(const CLayerImage&) = delete;

    // A width x height layer, every pixel opaque. Throws std::bad_alloc,
    // with the layer not built, when its pixels cannot be had.
    bool Create(DWORD width, DWORD height);
    // opaque 0 makes the pixel transparent and keeps its colour; otherwise
    // the colour is written and the pixel made opaque. Outside the layer: nothing.
    void SetPixel(int x, int y, BYTE opaque, BYTE red, BYTE green, BYTE blue);
    // Back to "not built"; harmless on a layer that is not built.
    void Reset();
    bool HasSize(int width, int height) const
    {
        return m_image.GetWidth() == width && m_image.GetHeight() == height;
    }
    // Row y from the top of a built layer, for a writer that fills whole
    // rows: its pixels (blue, green, red) and its alpha values.
    BYTE* PixelRow(int y) { return m_image.GetRow(m_image.GetHeight() - 1 - y); }
    BYTE* AlphaRow(int y) { return m_image.GetAlphaRow(m_image.GetHeight() - 1 - y); }

    // Draws the layer centred at (m_x, m_y); false (nothing drawn) when not built.
    bool DrawCentred(CDC* pDC) const;
    // Writes every non-transparent pixel into target, the layer centred at
    // (cx, cy). Pixels that fall outside the target are skipped.
    bool CompositeInto(CImageBuffer* target, int cx, int cy) const;

    CxImage m_image;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    bool m_bEmpty = true;
};
