#pragma once
// Reads a PNG file's header chunk. libpng reports cut-short data itself, but
// only after the decoder has allocated the whole image: the size that the
// file's compression could at best reach is checked before.

#include "ImageFileClaim.h"

class CPngLayout {
public:
    static ImageFileClaim Claim(FileBytes file);
};
