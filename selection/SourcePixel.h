#pragma once
// Reading the pixels a selection copies, in image coordinates counted from
// the top-left corner. The image stores its rows bottom-up.

#include "CxImage.h"

// The colour of a pixel stored blue, green, red.
inline RGBQUAD ColourAt(const BYTE* bgr)
{
    return RGBQUAD{bgr[0], bgr[1], bgr[2], 0};
}

// The colour of image pixel (x, y). Pixels inside the image are read straight
// from their row, as a copy reads every pixel of the selection's box; a
// selection may reach past the image, and there the image's own rule for
// positions outside decides the colour.
inline RGBQUAD SourcePixel(const CxImage& image, long x, long y)
{
    const long row = long(image.GetHeight()) - 1 - y;
    if (x < 0 || row < 0 || x >= image.GetWidth() || row >= image.GetHeight())
        return image.GetPixelColor(x, row, true);
    return ColourAt(image.GetRow(row) + 3 * x);
}

// The bytes of pixels (x, y) to (x + count - 1, y), stored blue, green, red;
// null unless all of them lie inside the image.
inline const BYTE* SourceRun(const CxImage& image, long x, long y, long count)
{
    const long row = long(image.GetHeight()) - 1 - y;
    if (x < 0 || row < 0 || x + count > image.GetWidth() || row >= image.GetHeight())
        return nullptr;
    return image.GetRow(row) + 3 * x;
}
