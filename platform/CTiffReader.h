#pragma once
// Reads a TIFF file's first directory through libtiff: the size, where the
// strips or tiles lie, and how the alpha is stored; and decodes every strip
// or tile once, before the image is allocated, to learn whether its codec
// reports damage. Qt's decoder takes the pixels of most files; those whose alpha is stored
// unassociated (not premultiplied) in 8 bits are decoded here, since Qt
// hands them through a premultiplied form that loses colour wherever alpha
// is partial.

#include "ImageFileClaim.h"

#include <cstdint>

class CxImage;
struct tiff;

class CTiffReader {
public:
    CTiffReader() = default;
    ~CTiffReader();
    CTiffReader(const CTiffReader&) = delete;
    CTiffReader& operator=(const CTiffReader&) = delete;

    // The file stays in use until the reader is destroyed.
    ImageFileClaim Open(FileBytes file);
    bool HasUnassociatedAlpha() const { return m_unassociatedAlpha; }
    // Decodes the opened file with its colours as stored.
    ImageFileFailure Read(CxImage& image);

    struct Source {
        FileBytes bytes;
        std::uint64_t at = 0;
    };
    // What libtiff reported while it decoded pixels.
    struct Reports {
        bool decoding = false;
        bool damage = false;
    };

private:
    Source m_source;
    Reports m_reports;
    tiff* m_tiff = nullptr;
    bool m_unassociatedAlpha = false;
};
