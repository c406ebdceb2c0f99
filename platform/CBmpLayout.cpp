#include "CBmpLayout.h"

#include "CxImage.h"

#include <algorithm>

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
};

bool ReadHeader(FileBytes file, std::uint32_t headerBytes, Header& header)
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

// Walks RLE8 or RLE4 runs from `at`: true when an end-of-bitmap code, or
// the end of the last row, comes before the file ends.
bool RunsReachTheirEnd(FileBytes file, std::size_t at, std::uint32_t bitsPerPixel, std::int64_t width,
                       std::int64_t height)
{
    std::int64_t x = 0;
    std::int64_t y = 0;
    while (y < height) {
        if (at + 2 > file.size())
            return y == height - 1 && x >= width;
        const std::uint32_t count = file[at];
        const std::uint32_t code = file[at + 1];
        at += 2;
        if (count > 0) {
            x += count;
            continue;
        }
        switch (code) {
        case 0:   // end of line
            x = 0;
            ++y;
            break;
        case 1:   // end of bitmap
            return true;
        case 2:   // move right and up
            if (at + 2 > file.size())
                return false;
            x += file[at];
            y += file[at + 1];
            at += 2;
            break;
        default: {   // literal pixels, padded to a 16-bit boundary
            const std::size_t bytes = bitsPerPixel == 8 ? code : (code + 1) / 2;
            at += (bytes + 1) & ~std::size_t(1);
            if (at > file.size())
                return false;
            x += code;
        }
        }
    }
    return true;
}

} // namespace

ImageFileClaim CBmpLayout::Claim(FileBytes file)
{
    ImageFileClaim claim;
    const std::uint32_t headerBytes = ReadLittle(file, kFileHeaderBytes, 4);
    Header header;
    if (!ReadHeader(file, headerBytes, header) || !IsDecodable(header))
        return claim;
    claim.readable = true;
    claim.width = header.width;
    claim.height = std::abs(header.height);
    if (!CxImage::IsManageableSize(claim.width, claim.height))
        return claim;

    const std::int64_t masks = header.compression == kBitfields && headerBytes == kInfoHeaderBytes ? kMaskBytes : 0;
    const std::int64_t colours = header.bitsPerPixel > 8 ? 0
        : header.coloursUsed       ? header.coloursUsed
                                   : std::int64_t(1) << header.bitsPerPixel;
    const std::int64_t paletteEnd = std::int64_t(kFileHeaderBytes + headerBytes) + masks
        + colours * header.paletteEntryBytes;
    // A bogus pixel offset inside the headers means "right after the palette".
    const std::int64_t dataStart = std::max<std::int64_t>(paletteEnd, ReadLittle(file, 10, 4));

    if (header.compression == kRle8 || header.compression == kRle4) {
        // A two-byte run paints at most 255 pixels.
        claim.leastBytes = dataStart + 2 * ((claim.width * claim.height + 254) / 255);
        claim.complete = dataStart <= std::int64_t(file.size())
            && RunsReachTheirEnd(file, std::size_t(dataStart), header.bitsPerPixel, claim.width, claim.height);
    } else {
        const std::int64_t rowBytes = (claim.width * header.bitsPerPixel + 31) / 32 * 4;
        claim.leastBytes = dataStart + rowBytes * claim.height;
    }
    return claim;
}
