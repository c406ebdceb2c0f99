#include "CBmpReader.h"

#include "CxImage.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
// OS/2 1.x: 16-bit sizes and 3-byte palette entries.
constexpr std::uint32_t kCoreHeaderBytes = 12;
// Windows 3.x; later headers (up to 124 bytes) begin with the same fields.
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kLargestHeaderBytes = 124;
// Bit masks that follow a 40-byte header when the pixels are bit fields.
constexpr std::int64_t kMaskBytes = 12;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;   // may be negative: rows stored top-down
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    int paletteEntryBytes = 4;
    std::int64_t paletteAt = 0;
    std::int64_t colours = 0;   // palette entries
    std::int64_t dataAt = 0;

    bool IsRunLengthCoded() const { return compression == kRle8 || compression == kRle4; }
};

bool ReadFields(FileBytes file, std::uint32_t headerBytes, Header& header)
{
    if (file.size() < kFileHeaderBytes + headerBytes)
        return false;
    if (headerBytes == kCoreHeaderBytes) {
        header.width = ReadLittle(file, 18, 2);
        header.height = std::int16_t(ReadLittle(file, 20, 2));
        header.planes = ReadLittle(file, 22, 2);
        header.bitsPerPixel = ReadLittle(file, 24, 2);
        header.paletteEntryBytes = 3;
        return true;
    }
    if (headerBytes < kInfoHeaderBytes || headerBytes > kLargestHeaderBytes)
        return false;
    header.width = std::int32_t(ReadLittle(file, 18, 4));
    header.height = std::int32_t(ReadLittle(file, 22, 4));
    header.planes = ReadLittle(file, 26, 2);
    header.bitsPerPixel = ReadLittle(file, 28, 2);
    header.compression = ReadLittle(file, 30, 4);
    header.coloursUsed = ReadLittle(file, 46, 4);
    return true;
}

// The kinds of BMP that a decoder takes: run-length coding only at its own
// depth, bit fields only for 16 and 32 bits.
bool IsDecodable(const Header& h)
{
    const std::uint32_t bits = h.bitsPerPixel;
    const bool depth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compression = h.compression == kRgb || (h.compression == kRle8 && bits == 8)
        || (h.compression == kRle4 && bits == 4) || (h.compression == kBitfields && (bits == 16 || bits == 32));
    const bool palette = bits > 8 || h.coloursUsed <= 256;
    return depth && compression && palette && h.planes == 1 && h.width > 0 && h.height != 0;
}

// The headers, and where the palette and the pixels lie.
bool ReadHeader(FileBytes file, Header& header)
{
    const std::uint32_t headerBytes = ReadLittle(file, kFileHeaderBytes, 4);
    if (!ReadFields(file, headerBytes, header) || !IsDecodable(header))
        return false;
    const std::int64_t masks = header.compression == kBitfields && headerBytes == kInfoHeaderBytes ? kMaskBytes : 0;
    header.colours = header.bitsPerPixel > 8 ? 0
        : header.coloursUsed                 ? header.coloursUsed
                                             : std::int64_t(1) << header.bitsPerPixel;
    header.paletteAt = std::int64_t(kFileHeaderBytes + headerBytes) + masks;
    const std::int64_t paletteEnd = header.paletteAt + header.colours * header.paletteEntryBytes;
    // A bogus pixel offset inside the headers means "right after the palette".
    header.dataAt = std::max<std::int64_t>(paletteEnd, ReadLittle(file, 10, 4));
    return true;
}

// Walks RLE8 or RLE4 runs from the start of the pixel data, handing each
// pixel that a run paints to paint(x, y, index), y counted in the order the
// rows are stored; pixels that an escape skips are not handed on. True when
// an end-of-bitmap code, or the end of the last row, comes before the file
// ends.
template <class Paint>
bool WalkRuns(FileBytes file, const Header& header, Paint&& paint)
{
    const std::int64_t width = header.width;
    const std::int64_t height = std::abs(header.height);
    const bool nibbles = header.compression == kRle4;
    std::size_t at = std::size_t(header.dataAt);
    std::int64_t x = 0;
    std::int64_t y = 0;
    while (y < height) {
        if (at + 2 > file.size())
            return y == height - 1 && x >= width;
        const std::uint32_t count = file[at];
        const std::uint32_t code = file[at + 1];
        at += 2;
        if (count > 0) {   // a run of one index, or of two alternating nibbles
            for (std::uint32_t i = 0; i < count; ++i, ++x)
                paint(x, y, nibbles ? (i % 2 ? code & 0x0F : code >> 4) : code);
            continue;
        }
        switch (code) {
        case 0:   // end of line
            x = 0;
            ++y;
            break;
        case 1:   // end of bitmap
            return true;
        case 2:   // move right and on by rows
            if (at + 2 > file.size())
                return false;
            x += file[at];
            y += file[at + 1];
            at += 2;
            break;
        default: {   // literal pixels, padded to a 16-bit boundary
            const std::size_t bytes = nibbles ? (code + 1) / 2 : code;
            if (at + bytes > file.size())
                return false;
            for (std::uint32_t i = 0; i < code; ++i, ++x) {
                const std::uint8_t byte = file[at + (nibbles ? i / 2 : i)];
                paint(x, y, nibbles ? (i % 2 ? byte & 0x0F : byte >> 4) : byte);
            }
            at += (bytes + 1) & ~std::size_t(1);
        }
        }
    }
    return true;
}

using Colour = std::array<BYTE, 3>;   // blue, green, red, as the image stores them

} // namespace

ImageFileClaim CBmpReader::Claim(FileBytes file)
{
    ImageFileClaim claim;
    Header header;
    if (!ReadHeader(file, header))
        return claim;
    claim.readable = true;
    claim.width = header.width;
    claim.height = std::abs(header.height);
    if (!CxImage::IsManageableSize(claim.width, claim.height))
        return claim;

    if (header.IsRunLengthCoded()) {
        // Escapes may skip any number of pixels, so the runs alone say
        // whether the data is all there.
        claim.leastBytes = header.dataAt;
        claim.complete = header.dataAt <= std::int64_t(file.size())
            && WalkRuns(file, header, [](std::int64_t, std::int64_t, std::uint32_t) {});
    } else {
        const std::int64_t rowBytes = (claim.width * header.bitsPerPixel + 31) / 32 * 4;
        claim.leastBytes = header.dataAt + rowBytes * claim.height;
    }
    return claim;
}

bool CBmpReader::IsRunLengthCoded(FileBytes file)
{
    Header header;
    return ReadHeader(file, header) && header.IsRunLengthCoded();
}

ImageFileFailure CBmpReader::ReadRunLengths(FileBytes file, CxImage& image)
{
    Header header;
    if (!ReadHeader(file, header) || !header.IsRunLengthCoded())
        return ImageFileFailure::Damaged;
    const long width = long(header.width);
    const long height = long(std::abs(header.height));
    if (!image.Create(DWORD(width), DWORD(height), 24, IMAGE_FORMAT_BMP))
        return ImageFileFailure::OutOfMemory;

    // An index past the palette's end is black.
    Colour palette[256] = {};
    for (std::int64_t i = 0; i < header.colours; ++i) {
        const std::size_t at = std::size_t(header.paletteAt + i * header.paletteEntryBytes);
        palette[i] = {BYTE(file[at]), BYTE(file[at + 1]), BYTE(file[at + 2])};
    }
    for (long row = 0; row < height; ++row) {
        BYTE* pixel = image.GetRow(row);
        for (long x = 0; x < width; ++x, pixel += 3)
            std::copy(palette[0].begin(), palette[0].end(), pixel);
    }
    // Bottom-up files store the image's row 0 first; the rest of a row past
    // the image's width is dropped.
    const bool topDown = header.height < 0;
    WalkRuns(file, header, [&](std::int64_t x, std::int64_t y, std::uint32_t index) {
        if (x >= width)
            return;
        const long row = topDown ? height - 1 - long(y) : long(y);
        std::copy(palette[index].begin(), palette[index].end(), image.GetRow(row) + 3 * x);
    });
    return ImageFileFailure::None;
}
