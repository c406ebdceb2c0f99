#include "CGifReader.h"

#include "CxImage.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kScreenDescriptorEnd = 13;
// An LZW code has at most 12 bits and stands for at most 4096 pixels.
std::int64_t LeastLzwBytes(std::int64_t pixels)
{
    return pixels * 12 / 8 / 4096;
}

struct Source {
    FileBytes bytes;
    std::size_t at = 0;
};

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int length)
{
    Source* source = static_cast<Source*>(gif->UserData);
    const std::size_t count = std::min(std::size_t(std::max(length, 0)), source->bytes.size() - source->at);
    std::memcpy(buffer, source->bytes.data() + source->at, count);
    source->at += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Reads one extension; a graphics control block gives the transparent
// colour of the image that follows it.
bool ReadExtension(GifFileType* gif, int& transparent)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    GraphicsControlBlock control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
    while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// Lines of an interlaced image come in four passes.
std::vector<int> LineOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            order.push_back(y);
    return order;
}

struct Frame {
    const GifImageDesc& desc;
    const ColorMapObject& colours;
    int transparent;
};

// Puts one decoded line at screen line y; the screen clips the frame.
void PutLine(CxImage& image, const Frame& frame, int y, const std::vector<GifPixelType>& line)
{
    const long height = image.GetHeight();
    if (y < 0 || y >= height)
        return;
    const long row = height - 1 - y;
    BYTE* dst = image.GetRow(row);
    BYTE* alpha = image.AlphaIsValid() ? image.GetAlphaRow(row) : nullptr;
    const long right = std::min<long>(image.GetWidth(), long(frame.desc.Left) + frame.desc.Width);
    for (long x = std::max<long>(frame.desc.Left, 0); x < right; ++x) {
        const int index = line[std::size_t(x - frame.desc.Left)];
        const GifColorType colour = index < frame.colours.ColorCount ? frame.colours.Colors[index] : GifColorType{};
        dst[3 * x] = colour.Blue;
        dst[3 * x + 1] = colour.Green;
        dst[3 * x + 2] = colour.Red;
        if (alpha)
            alpha[x] = index == frame.transparent ? 0 : 255;
    }
}

ImageFileFailure ReadFrame(GifFileType* gif, int transparent, CxImage& image)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return ImageFileFailure::Damaged;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colours)
        return ImageFileFailure::Damaged;
    // A frame far larger than the screen would be decoded only to be clipped.
    if (!CxImage::IsManageableSize(desc.Width, desc.Height))
        return ImageFileFailure::TooLarge;

    if (!image.Create(DWORD(gif->SWidth), DWORD(gif->SHeight), 24, IMAGE_FORMAT_GIF))
        return ImageFileFailure::OutOfMemory;
    const bool coversScreen = desc.Left <= 0 && desc.Top <= 0 && desc.Left + desc.Width >= gif->SWidth
        && desc.Top + desc.Height >= gif->SHeight;
    if (transparent != NO_TRANSPARENT_COLOR || !coversScreen) {
        if (!image.AlphaCreate())
            return ImageFileFailure::OutOfMemory;
        if (!coversScreen)
            image.AlphaSet(0);
    }
    std::vector<GifPixelType> line;
    std::vector<int> order;
    try {
        line.resize(std::size_t(desc.Width));
        order = LineOrder(desc.Height, desc.Interlace);
    } catch (const std::bad_alloc&) {
        return ImageFileFailure::OutOfMemory;
    }
    const Frame frame{desc, *colours, transparent};
    for (int y : order) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
            return ImageFileFailure::Damaged;
        PutLine(image, frame, desc.Top + y, line);
    }
    return ImageFileFailure::None;
}

} // namespace

ImageFileClaim CGifReader::Claim(FileBytes file)
{
    ImageFileClaim claim;
    if (file.size() < kScreenDescriptorEnd)
        return claim;
    claim.width = ReadLittle(file, 6, 2);
    claim.height = ReadLittle(file, 8, 2);
    claim.readable = claim.width > 0 && claim.height > 0;
    claim.leastBytes = LeastLzwBytes(claim.width * claim.height);
    return claim;
}

ImageFileFailure CGifReader::Read(FileBytes file, CxImage& image)
{
    Source source{file};
    int error = 0;
    GifHandle gif(DGifOpen(&source, ReadFromSource, &error));
    if (!gif)
        return ImageFileFailure::Damaged;
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return ImageFileFailure::Damaged;
        if (record == IMAGE_DESC_RECORD_TYPE)
            return ReadFrame(gif.get(), transparent, image);
        if (record != EXTENSION_RECORD_TYPE || !ReadExtension(gif.get(), transparent))
            return ImageFileFailure::Damaged;   // the trailer before any image, or broken data
    }
}
