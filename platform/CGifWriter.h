#pragma once
// Writes a CxImage as a single-image GIF through giflib, to any device, so
// the caller decides where the bytes go (a temporary file beside the target).

class CxImage;
class QIODevice;

class CGifWriter {
public:
    // False when the image is too large for GIF (a side over 65535), memory
    // runs out, or giflib or the device reports an error.
    static bool Write(const CxImage& image, QIODevice& device);
};
