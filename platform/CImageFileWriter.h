#pragma once
// Writes a CxImage to a file in one of the five formats. The file is written
// beside the target under a temporary name and renamed over it only once it
// is complete, so a failed save leaves an existing file byte for byte.

#include "WinTypes.h"

class CxImage;

class CImageFileWriter {
public:
    // False for type 0, 5 or an unknown code, an image without pixels, or a
    // file that cannot be written.
    static bool Write(const CxImage& image, const char* path, DWORD type);
};
