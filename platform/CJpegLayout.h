#pragma once
// Walks a JPEG file's markers: the frame header gives the size, and the file
// is whole when its entropy-coded scans run on to the end-of-image marker.
// libjpeg pads a cut-short file with grey and calls it a warning, so a file
// that lacks the marker is whole only when its scans bring every coefficient
// of every component to full precision and the last one holds every block.

#include "ImageFileClaim.h"

class CJpegLayout {
public:
    static ImageFileClaim Claim(FileBytes file);
};
