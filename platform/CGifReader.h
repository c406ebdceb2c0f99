#pragma once
// Decodes the first image of a GIF file through giflib. giflib reports data
// that breaks off, or an image that ends before its last pixel, as an error,
// where other decoders hand back the part they had. The image's data is
// measured against the first image's size, not the screen's, and decoded
// before the screen is allocated.

#include "ImageFileClaim.h"

class CxImage;

class CGifReader {
public:
    // The logical screen's size, which is the image's; the file must hold
    // the first image's data.
    static ImageFileClaim Claim(FileBytes file);
    // The first image on the screen, with an alpha plane when it has a
    // transparent colour or leaves part of the screen uncovered.
    static ImageFileFailure Read(FileBytes file, CxImage& image);
};
