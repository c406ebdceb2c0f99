#pragma once
// Walks a JPEG file's markers: the frame header gives the size, and the file
// is whole only when its entropy-coded scans run on to the end-of-image
// marker. (libjpeg pads a cut-short file with grey and calls it a warning.)

#include "ImageFileClaim.h"

class CJpegLayout {
public:
    static ImageFileClaim Claim(FileBytes file);
};
