/*
 * Encodes a CxImage as a single GIF image through giflib, whose every output byte goes through a
 * callback to a QIODevice. Write checks the size and builds a CGifPalette, then the encoder emits
 * in order the screen descriptor with the global colour table, a graphics control extension when
 * the palette has a transparent index, and the palette's index lines. The file is closed whether
 * or not those steps succeed.
 */
#include "CGifWriter.h"

#include "CGifPalette.h"
#include "CxImage.h"

#include <QIODevice>

#include <gif_lib.h>

#include <vector>

namespace {

// GIF stores each side in a 16-bit field, so 65535 is the largest it holds.
constexpr long kMaxGifSide = 65535;

// giflib's output callback: UserData is the device given to EGifOpen, and the count written is
// handed back for giflib to compare with length.
int WriteToDevice(GifFileType* gif, const GifByteType* bytes, int length)
{
    QIODevice* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(bytes), length));
}

// GIF colour tables hold a power of two of entries, at least two.
int ColourTableSize(std::size_t colours)
{
    // Example: 5 colours double 2 to 4 to 8, a table of 8; one colour still gets 2.
    int size = 2;
    while (std::size_t(size) < colours)
        size *= 2;
    return size;
}

bool PutScreen(GifFileType* gif, const CGifPalette& palette, int width, int height)
{
    const std::vector<RGBQUAD>& colours = palette.Colours();
    ColorMapObject* map = GifMakeMapObject(ColourTableSize(colours.size()), nullptr);
    if (!map)
        return false;
    for (int i = 0; i < map->ColorCount; ++i) {
        // Entries past the palette's colours are filled with RGBQUAD's zero value, black.
        const RGBQUAD c = std::size_t(i) < colours.size() ? colours[i] : RGBQUAD();
        map->Colors[i] = GifColorType{c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
    // giflib keeps its own copy of the table
    const bool put = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    return put;
}

bool PutTransparency(GifFileType* gif, int transparentIndex)
{
    if (transparentIndex < 0)
        return true;
    // Only the transparent index is set; there is one image, so no delay or disposal.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
}

bool PutPixels(GifFileType* gif, const CGifPalette& palette, int width, int height)
{
    // The image covers the whole screen from (0,0), is not interlaced and uses the global table.
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK)
        return false;
    // giflib masks the line in place, so it gets a copy
    std::vector<GifPixelType> line(width);
    for (int y = 0; y < height; ++y) {
        const BYTE* indices = palette.Line(y);
        line.assign(indices, indices + width);
        if (EGifPutLine(gif, line.data(), width) != GIF_OK)
            return false;
    }
    return true;
}

bool PutImage(GifFileType* gif, const CGifPalette& palette, int width, int height)
{
    // The graphics control extension needs a GIF89a header, so 89a is chosen only when one is
    // written.
    if (palette.TransparentIndex() >= 0)
        EGifSetGifVersion(gif, true);
    return PutScreen(gif, palette, width, height) && PutTransparency(gif, palette.TransparentIndex())
        && PutPixels(gif, palette, width, height);
}

} // namespace

bool CGifWriter::Write(const CxImage& image, QIODevice& device)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (!image.IsValid() || width > kMaxGifSide || height > kMaxGifSide)
        return false;
    CGifPalette palette;
    if (!palette.Build(image))
        return false;

    int error = 0;
    GifFileType* gif = EGifOpen(&device, WriteToDevice, &error);
    if (!gif)
        return false;
    const bool written = PutImage(gif, palette, width, height);
    // closing writes the trailer and frees the handle, whatever went before
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    return written && closed;
}
