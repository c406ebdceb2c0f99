#pragma once
// An image's colours reduced to the at most 256 palette entries of a GIF,
// and the entry of every pixel, lines top-down as GIF stores them. An image
// of no more colours than fit is indexed exactly, so it survives a GIF round
// trip unchanged; any other gets a palette built from its own colours and is
// dithered lightly onto it. Pixels of alpha 0 take a transparent entry of
// their own; every other alpha counts as opaque, since GIF knows nothing in
// between.

#include "WinTypes.h"

#include <cstddef>
#include <vector>

class CxImage;

class CGifPalette {
public:
    // False when the memory for the palette or the indices cannot be had.
    bool Build(const CxImage& image);

    const std::vector<RGBQUAD>& Colours() const { return m_colours; }
    // The transparent entry, or -1 when no pixel is transparent.
    int TransparentIndex() const { return m_transparent; }
    // Line y counted from the top of the picture.
    const BYTE* Line(long y) const { return m_indices.data() + std::size_t(y) * m_width; }

private:
    bool IndexExactly(const CxImage& image);
    void Dither(const CxImage& image);
    // Gives every pixel, line by line from the top, the entry indexOf(bgr, x)
    // chooses, or the transparent one; stops with false when indexOf gives -1.
    template <typename StartLine, typename IndexOf>
    bool IndexPixels(const CxImage& image, StartLine startLine, IndexOf indexOf);

    std::size_t m_width = 0;
    std::vector<RGBQUAD> m_colours;
    int m_transparent = -1;
    std::vector<BYTE> m_indices;
};
