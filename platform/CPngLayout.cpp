/*
 * Reads a PNG's width, height, bit depth and colour type from its first chunk. From these it sets
 * the fewest compressed bytes the image data could take.
 */
#include "CPngLayout.h"

#include "CxImage.h"

#include <cstring>

namespace {

// After the 8-byte signature.
constexpr std::size_t kHeaderChunkAt = 8;
constexpr std::uint32_t kHeaderChunkLength = 13;
// Deflate's longest match, 258 bytes, costs at least two bits.
constexpr std::int64_t kBestDeflateRatio = 1032;

int SamplesPerPixel(std::uint8_t colourType)
{
    switch (colourType) {
    case 0: return 1;   // grey
    case 2: return 3;   // RGB
    case 3: return 1;   // palette index
    case 4: return 2;   // grey and alpha
    case 6: return 4;   // RGBA
    // Zero makes the claim unreadable.
    default: return 0;
    }
}

} // namespace

ImageFileClaim CPngLayout::Claim(FileBytes file)
{
    ImageFileClaim claim;
    // Past the chunk's length and type, at 16.
    const std::size_t fields = kHeaderChunkAt + 8;
    // At least 29 bytes, with a 13-byte chunk of that type first.
    if (file.size() < fields + kHeaderChunkLength || ReadBig(file, kHeaderChunkAt, 4) != kHeaderChunkLength
        || std::memcmp(file.data() + kHeaderChunkAt + 4, "IHDR", 4) != 0)
        return claim;
    claim.width = ReadBig(file, fields, 4);
    claim.height = ReadBig(file, fields + 4, 4);
    const int bitDepth = file[fields + 8];
    const int samples = SamplesPerPixel(file[fields + 9]);
    claim.readable = claim.width > 0 && claim.height > 0 && samples > 0;
    if (claim.readable && CxImage::IsManageableSize(claim.width, claim.height)) {
        // every row starts with its filter byte
        const std::int64_t rowBytes = 1 + (claim.width * bitDepth * samples + 7) / 8;
        // For example, 100 x 100 RGB at depth 8 gives rows of 301 bytes and 30100 / 1032 = 29
        // bytes.
        claim.leastBytes = rowBytes * claim.height / kBestDeflateRatio;
    }
    return claim;
}
