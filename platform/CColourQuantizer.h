#pragma once
// Chooses the colours of a small palette for an image of many: median cut
// over a histogram of the image's colours splits the colour space where the
// pixels disagree most, and a few k-means passes then move every colour to
// the middle of the pixels nearest to it.

#include "WinTypes.h"

#include <vector>

class CxImage;

class CColourQuantizer {
public:
    // At most count colours that stand for the image's pixels; pixels of
    // alpha 0 do not count. Throws std::bad_alloc when memory runs out.
    static std::vector<RGBQUAD> Palette(const CxImage& image, int count);
};
