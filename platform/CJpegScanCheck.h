#pragma once
// Decodes a JPEG file's scans through libjpeg, at an eighth of the image's
// size, to learn whether their entropy-coded data holds every block: libjpeg
// goes on with zeros where Huffman-coded data stops early, and says so only
// in a warning.

#include "ImageFileClaim.h"

class CJpegScanCheck {
public:
    static bool HoldsEveryBlock(FileBytes file);
};
