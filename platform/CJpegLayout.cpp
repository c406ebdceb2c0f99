#include "CJpegLayout.h"

#include "CxImage.h"

#include <algorithm>

namespace {

constexpr std::size_t kNoMarker = std::size_t(-1);
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// Start-of-frame markers: every coding process, leaving out the table and
// reserved codes that share their range.
bool IsFrameHeader(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Markers without a length: restart markers and TEM.
bool StandsAlone(std::uint8_t code)
{
    return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

// The position of the next marker's code byte at or after `at`, skipping
// stray bytes and 0xFF fill as libjpeg does; kNoMarker at the end of the file.
std::size_t NextMarker(FileBytes file, std::size_t at)
{
    while (at < file.size()) {
        const auto ff = std::find(file.begin() + at, file.end(), 0xFF);
        at = std::size_t(ff - file.begin());
        while (at < file.size() && file[at] == 0xFF)
            ++at;
        if (at < file.size() && file[at] != 0x00)
            return at;
    }
    return kNoMarker;
}

// Entropy-coded data ends at the first marker other than a restart; a 0xFF
// data byte is followed by a stuffed zero.
std::size_t EndOfScan(FileBytes file, std::size_t at)
{
    for (;;) {
        const std::size_t code = NextMarker(file, at);
        if (code == kNoMarker || !(file[code] >= 0xD0 && file[code] <= 0xD7))
            return code;
        at = code + 1;
    }
}

} // namespace

ImageFileClaim CJpegLayout::Claim(FileBytes file)
{
    ImageFileClaim claim;
    bool scanned = false;
    std::size_t at = 2;   // after the start-of-image marker
    for (;;) {
        const std::size_t codeAt = NextMarker(file, at);
        if (codeAt == kNoMarker)
            break;
        const std::uint8_t code = file[codeAt];
        at = codeAt + 1;
        if (code == kEndOfImage) {
            claim.complete = claim.readable && scanned;
            return claim;
        }
        if (StandsAlone(code))
            continue;
        const std::size_t length = ReadBig(file, at, 2);
        if (length < 2 || at + length > file.size())
            break;
        if (IsFrameHeader(code) && !claim.readable) {
            claim.height = ReadBig(file, at + 3, 2);
            claim.width = ReadBig(file, at + 5, 2);
            // a height of 0 is given later in a DNL segment, which decoders refuse
            claim.readable = claim.width > 0 && claim.height > 0;
            if (claim.readable && CxImage::IsManageableSize(claim.width, claim.height)) {
                // Huffman coding spends at least one bit on each 8x8 block.
                const std::int64_t blocks = ((claim.width + 7) / 8) * ((claim.height + 7) / 8);
                claim.leastBytes = (blocks + 7) / 8;
            }
        }
        at += length;
        if (code == kStartOfScan) {
            scanned = true;
            at = EndOfScan(file, at);
            if (at == kNoMarker)
                break;
            --at;   // back onto the marker's 0xFF
        }
    }
    claim.complete = false;
    return claim;
}
