#pragma once
// Small images and surfaces for the layer tests: filled targets, top-down
// pixel reads, and the extent of what a drawing or placement changed.

#include "CBitmap.h"
#include "CDC.h"
#include "CImageBuffer.h"

#include <functional>

namespace layertest {

inline void FillImage(CImageBuffer& buffer, int width, int height, COLORREF colour)
{
    buffer.m_image.Create(DWORD(width), DWORD(height), 24);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            buffer.m_image.SetPixelColor(x, y, colour);
    buffer.m_bEmpty = false;
}

// Pixel (x, y) counted from the top, as COLORREF.
inline COLORREF PixelAt(const CxImage& image, int x, int y)
{
    const RGBQUAD q = image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The smallest rectangle (right and bottom inclusive) holding every (x, y)
// of a width x height area where changed(x, y) holds; all -1 when none does.
inline RECT ChangedExtent(int width, int height, const std::function<bool(int, int)>& changed)
{
    RECT extent{-1, -1, -1, -1};
    bool any = false;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (!changed(x, y))
                continue;
            if (!any || x < extent.left) extent.left = x;
            if (!any || y < extent.top) extent.top = y;
            if (!any || x > extent.right) extent.right = x;
            if (!any || y > extent.bottom) extent.bottom = y;
            any = true;
        }
    }
    return extent;
}

// A memory device context on a width x height bitmap painted one colour.
struct Surface {
    Surface(int width, int height, COLORREF background)
    {
        bitmap.CreateBitmap(width, height);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, background);
    }
    CBitmap bitmap;
    CDC dc;
};

} // namespace layertest
