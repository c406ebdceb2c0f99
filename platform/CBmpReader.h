#pragma once
// Reads a BMP file's headers and measures the file against them. Rows that
// are stored as they are must all be there, and Qt's decoder takes their
// pixels. Run-length coded files are decoded here: their runs are walked to
// the end-of-bitmap code or the last row, since Qt's decoder fills whatever a
// cut-short file leaves out and leaves the pixels an escape skips as they
// were in memory. Here skipped pixels take the palette's first colour.

#include "ImageFileClaim.h"

class CxImage;

class CBmpReader {
public:
    static ImageFileClaim Claim(FileBytes file);
    static bool IsRunLengthCoded(FileBytes file);
    // Decodes a run-length coded file that Claim found complete.
    static ImageFileFailure ReadRunLengths(FileBytes file, CxImage& image);
};
