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
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::size_t kImageDescriptorBytes = 10;

// An LZW code has at most 12 bits and stands for at most 4096 pixels.
std::int64_t LeastLzwBytes(std::int64_t pixels)
{
    return pixels * 12 / 8 / 4096;
}

// The bytes of a colour table whose presence and size a flags byte gives.
std::size_t ColourTableBytes(std::uint8_t flags)
{
    return flags & 0x80 ? std::size_t(3) << ((flags & 0x07) + 1) : 0;
}

enum class BlocksEnd { Terminator, EndOfFile, CutShort };

// Steps over a chain of data sub-blocks from `at`, leaving `at` after it.
BlocksEnd SkipSubBlocks(FileBytes file, std::size_t& at)
{
    for (;;) {
        if (at == file.size())
            return BlocksEnd::EndOfFile;
        const std::size_t length = file[at++];
        if (length == 0)
            return BlocksEnd::Terminator;
        if (length > file.size() - at)
            return BlocksEnd::CutShort;
        at += length;
    }
}

// Where the first image lies, found by stepping over the blocks before it.
struct FirstImage {
    bool found = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::size_t dataAt = 0;     // its first data sub-block
    BlocksEnd dataEnd = BlocksEnd::CutShort;
};

FirstImage LocateFirstImage(FileBytes file)
{
    FirstImage image;
    std::size_t at = kScreenDescriptorEnd + ColourTableBytes(std::uint8_t(ReadLittle(file, 10, 1)));
    while (at < file.size() && file[at] == kExtensionIntroducer) {
        at += 2;   // introducer and label
        if (at > file.size() || SkipSubBlocks(file, at) != BlocksEnd::Terminator)
            return image;
    }
    if (at >= file.size() || file[at] != kImageSeparator || file.size() - at < kImageDescriptorBytes + 1)
        return image;
    image.width = ReadLittle(file, at + 5, 2);
    image.height = ReadLittle(file, at + 7, 2);
    at += kImageDescriptorBytes + ColourTableBytes(file[at + 9]) + 1;   // and the LZW code size
    if (at > file.size())
        return image;
    image.found = true;
    image.dataAt = at;
    image.dataEnd = SkipSubBlocks(file, at);
    return image;
}

// The file's bytes, then `tail` as if the file went on with it.
struct Source {
    FileBytes bytes;
    FileBytes tail;
    std::size_t at = 0;
};

std::size_t Take(FileBytes from, std::size_t at, GifByteType* buffer, std::size_t length)
{
    const std::size_t count = std::min(length, from.size() - std::min(at, from.size()));
    if (count > 0)
        std::memcpy(buffer, from.data() + at, count);
    return count;
}

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int length)
{
    Source* source = static_cast<Source*>(gif->UserData);
    const std::size_t wanted = std::size_t(std::max(length, 0));
    std::size_t count = Take(source->bytes, source->at, buffer, wanted);
    if (count < wanted)
        count += Take(source->tail, source->at + count - source->bytes.size(), buffer + count, wanted - count);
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
void PutLine(CxImage& image, const Frame& frame, int y, const GifPixelType* line)
{
    const long height = image.GetHeight();
    if (y < 0 || y >= height)
        return;
    const long row = height - 1 - y;
    BYTE* dst = image.GetRow(row);
    BYTE* alpha = image.AlphaIsValid() ? image.GetAlphaRow(row) : nullptr;
    const long right = std::min<long>(image.GetWidth(), long(frame.desc.Left) + frame.desc.Width);
    for (long x = std::max<long>(frame.desc.Left, 0); x < right; ++x) {
        const int index = line[x - frame.desc.Left];
        const GifColorType colour = index < frame.colours.ColorCount ? frame.colours.Colors[index] : GifColorType{};
        dst[3 * x] = colour.Blue;
        dst[3 * x + 1] = colour.Green;
        dst[3 * x + 2] = colour.Red;
        if (alpha)
            alpha[x] = index == frame.transparent ? 0 : 255;
    }
}

// Decodes the frame's colour indices into pixels, row after row. They are
// not cleared first: every line is decoded into them, and the pages that a
// broken frame never reaches cost nothing.
ImageFileFailure DecodeFrame(GifFileType* gif, std::unique_ptr<GifPixelType[]>& pixels)
{
    const GifImageDesc& desc = gif->Image;
    const std::size_t width = std::size_t(desc.Width);
    std::vector<int> order;
    try {
        order = LineOrder(desc.Height, desc.Interlace);
    } catch (const std::bad_alloc&) {
        return ImageFileFailure::OutOfMemory;
    }
    pixels.reset(new (std::nothrow) GifPixelType[width * std::size_t(desc.Height)]);
    if (!pixels)
        return ImageFileFailure::OutOfMemory;
    for (int y : order)
        if (DGifGetLine(gif, pixels.get() + std::size_t(y) * width, desc.Width) == GIF_ERROR)
            return ImageFileFailure::Damaged;
    return ImageFileFailure::None;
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
    // The frame is decoded before the screen is allocated: a broken frame
    // costs no more than its own size, however large the screen.
    std::unique_ptr<GifPixelType[]> pixels;
    if (const ImageFileFailure failure = DecodeFrame(gif, pixels); failure != ImageFileFailure::None)
        return failure;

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
    const Frame frame{desc, *colours, transparent};
    for (int y = 0; y < desc.Height; ++y)
        PutLine(image, frame, desc.Top + y, pixels.get() + std::size_t(y) * std::size_t(desc.Width));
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
    // Only the first image is decoded, and it may be far smaller than the screen.
    const FirstImage first = LocateFirstImage(file);
    claim.leastBytes = std::int64_t(first.dataAt) + LeastLzwBytes(first.width * first.height);
    claim.complete = first.found && first.dataEnd != BlocksEnd::CutShort;
    return claim;
}

ImageFileFailure CGifReader::Read(FileBytes file, CxImage& image)
{
    // Image data whose last sub-block ends the file lacks only the
    // terminator that closes it, and the trailer: writers that stop there
    // leave every pixel in place, so the terminator is taken as read. Data
    // that stops short of its last pixel still fails to decode.
    static const GifByteType kTerminator[] = {0};
    const bool terminatorMissing = LocateFirstImage(file).dataEnd == BlocksEnd::EndOfFile;
    Source source{file, terminatorMissing ? FileBytes(kTerminator) : FileBytes()};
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
