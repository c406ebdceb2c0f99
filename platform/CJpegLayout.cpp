#include "CJpegLayout.h"

#include "CJpegScanCheck.h"
#include "CxImage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::size_t kNoMarker = std::size_t(-1);
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr int kCoefficients = 64;

// Start-of-frame markers: every coding process, leaving out the table and
// reserved codes that share their range.
bool IsFrameHeader(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Frames from SOF9 on are arithmetic-coded.
bool IsArithmeticFrame(std::uint8_t code)
{
    return code >= 0xC9;
}

bool IsProgressiveFrame(std::uint8_t code)
{
    return code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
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

struct Frame {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool arithmetic = false;
    bool progressive = false;
};

// How far the scans so far have brought each coefficient of each of the
// frame's components: -1 not yet sent, else the bits still left out.
class ScanCoverage {
public:
    // A frame header's fields, from its length field on.
    void AddFrame(FileBytes file, std::size_t at)
    {
        const std::size_t count = ReadBig(file, at + 7, 1);
        for (std::size_t i = 0; i < count; ++i)
            m_components.push_back({std::uint8_t(ReadBig(file, at + 8 + 3 * i, 1)), Unsent()});
    }

    // A scan header's fields, from its length field on. A sequential scan
    // sends its components whole, whatever its spectral fields say.
    void AddScan(FileBytes file, std::size_t at, bool progressive)
    {
        ++m_scans;
        const std::size_t count = ReadBig(file, at + 2, 1);
        const std::size_t spectrum = at + 3 + 2 * count;
        const std::size_t first = progressive ? ReadBig(file, spectrum, 1) : 0;
        const std::size_t last
            = progressive ? std::min<std::size_t>(ReadBig(file, spectrum + 1, 1), kCoefficients - 1) : kCoefficients - 1;
        const int bitsLeftOut = progressive ? int(ReadBig(file, spectrum + 2, 1) & 0x0F) : 0;
        for (std::size_t i = 0; i < count; ++i)
            for (Component& c : m_components)
                if (c.id == ReadBig(file, at + 3 + 2 * i, 1))
                    std::fill(c.bits.begin() + std::ptrdiff_t(std::min(first, last)),
                              c.bits.begin() + std::ptrdiff_t(last) + 1, bitsLeftOut);
    }

    bool AnyScan() const { return m_scans > 0; }
    bool IsFull() const
    {
        return !m_components.empty() && std::all_of(m_components.begin(), m_components.end(), [](const Component& c) {
            return std::all_of(c.bits.begin(), c.bits.end(), [](int bits) { return bits == 0; });
        });
    }

private:
    using Bits = std::array<int, kCoefficients>;
    static Bits Unsent()
    {
        Bits bits;
        bits.fill(-1);
        return bits;
    }
    struct Component {
        std::uint8_t id;
        Bits bits;
    };
    std::vector<Component> m_components;
    int m_scans = 0;
};

enum class WalkEnd { EndMarker, InScanData, Elsewhere };

// Walks the markers from the start of the file to the end-of-image marker
// or wherever the file ends, noting the first frame and every scan.
WalkEnd WalkMarkers(FileBytes file, Frame& frame, ScanCoverage& coverage)
{
    bool framed = false;
    std::size_t at = 2;   // after the start-of-image marker
    for (;;) {
        const std::size_t codeAt = NextMarker(file, at);
        if (codeAt == kNoMarker)
            return WalkEnd::Elsewhere;
        const std::uint8_t code = file[codeAt];
        at = codeAt + 1;
        if (code == kEndOfImage)
            return WalkEnd::EndMarker;
        if (StandsAlone(code))
            continue;
        const std::size_t length = ReadBig(file, at, 2);
        if (length < 2 || at + length > file.size())
            return WalkEnd::Elsewhere;
        if (IsFrameHeader(code) && !framed) {
            framed = true;
            frame.height = ReadBig(file, at + 3, 2);
            frame.width = ReadBig(file, at + 5, 2);
            frame.arithmetic = IsArithmeticFrame(code);
            frame.progressive = IsProgressiveFrame(code);
            coverage.AddFrame(file, at);
        }
        if (code == kStartOfScan)
            coverage.AddScan(file, at, frame.progressive);
        at += length;
        if (code == kStartOfScan) {
            at = EndOfScan(file, at);
            if (at == kNoMarker)
                return WalkEnd::InScanData;
            --at;   // back onto the marker's 0xFF
        }
    }
}

} // namespace

ImageFileClaim CJpegLayout::Claim(FileBytes file)
{
    ImageFileClaim claim;
    Frame frame;
    ScanCoverage coverage;
    const WalkEnd end = WalkMarkers(file, frame, coverage);
    claim.width = frame.width;
    claim.height = frame.height;
    // a height of 0 is given later in a DNL segment, which decoders refuse
    claim.readable = claim.width > 0 && claim.height > 0;
    if (!claim.readable || !CxImage::IsManageableSize(claim.width, claim.height))
        return claim;
    // Huffman coding spends at least one bit on each 8x8 block; arithmetic
    // coding codes a flat image in a few bytes, whatever its size.
    if (!frame.arithmetic) {
        const std::int64_t blocks = ((claim.width + 7) / 8) * ((claim.height + 7) / 8);
        claim.leastBytes = (blocks + 7) / 8;
    }
    switch (end) {
    case WalkEnd::EndMarker:
        claim.complete = coverage.AnyScan();
        break;
    case WalkEnd::InScanData:
        // Arithmetic decoding reads zeros past the data without a warning,
        // so whether such a scan is whole cannot be learnt.
        claim.complete = !frame.arithmetic && coverage.IsFull() && std::int64_t(file.size()) >= claim.leastBytes
            && CJpegScanCheck::HoldsEveryBlock(file);
        break;
    case WalkEnd::Elsewhere:
        claim.complete = false;
        break;
    }
    return claim;
}
