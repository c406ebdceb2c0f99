#pragma once
// Reading the pixels a selection copies, in image coordinates counted from
// the top-left corner. The image stores its rows bottom-up.

#include "CxImage.h"

// The colour of image pixel (x, y). Pixels inside the image are read straight
// from their row, as a copy reads every pixel of the selection's box; a
// selection may reach past the image, and there the image's own rule for
// positions outside decides the colour.
inline RGBQUAD SourcePixel(const CxImage& image, long x, long y)
{
    const long row = long(image.GetHeight()) - 1 - y;
    if (x < 0 || row < 0 || x >= image.GetWidth() || row >= image.GetHeight())
        return image.GetPixelColor(x, row, true);
    const BYTE* bgr = image.GetRow(row) + 3 * x;
    RGBQUAD colour;
    colour.rgbBlue = bgr[0];
    colour.rgbGreen = bgr[1];
    colour.rgbRed = bgr[2];
    return colour;
}
