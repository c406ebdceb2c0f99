#pragma once
// Reads a BMP file's headers and measures the file against them. Rows that
// are stored as they are must all be there; run-length data is walked to its
// end, since Qt's decoder fills whatever a cut-short file leaves out.

#include "ImageFileClaim.h"

class CBmpLayout {
public:
    static ImageFileClaim Claim(FileBytes file);
};
