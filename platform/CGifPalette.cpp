/*
 * Build clears the palette, reserves entry 0 as the transparent entry when any pixel has alpha 0,
 * then tries IndexExactly, which gives distinct colours entries in order of first appearance and
 * gives up on a 257th. Only then does Dither replace those entries with a quantized palette and
 * diffuse each pixel's error onto its neighbours. Both pass through IndexPixels, which reads
 * stored rows from last to first, so m_indices holds lines top-down, one byte per pixel.
 */
#include "CGifPalette.h"

#include "CColourQuantizer.h"
#include "CPaletteLookup.h"
#include "CxImage.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace {

constexpr int kMaxColours = 256;
// Floyd-Steinberg passes on this share of each pixel's error, in sixteenths
// of the whole: enough to break up bands in smooth areas, little enough to
// keep grain out of areas that the palette already matches.
constexpr int kDitherShare = 12;

std::uint32_t PackedColour(const BYTE* bgr)
{
    // Packs the three channels into one 24-bit key for the exact-colour map.
    return std::uint32_t(bgr[0]) | (std::uint32_t(bgr[1]) << 8) | (std::uint32_t(bgr[2]) << 16);
}

bool HasTransparentPixel(const CxImage& image)
{
    if (!image.AlphaIsValid())
        return false;
    // Searches the alpha plane as one run of width × height bytes from the start of row 0.
    const BYTE* alpha = image.GetAlphaRow(0);
    const std::size_t count = std::size_t(image.GetWidth()) * image.GetHeight();
    return std::find(alpha, alpha + count, BYTE(0)) != alpha + count;
}

// Floyd-Steinberg error of one colour channel, carried along a line and to the next.
struct ErrorRows {
    // Two spare pixels, one at each end, of three channels each.
    explicit ErrorRows(std::size_t width)
        : current((width + 2) * 3, 0)
        , next((width + 2) * 3, 0)
    {
    }
    // Entries are shifted by one pixel so that x - 1 and x + 1 never leave the row.
    int* At(std::vector<int>& row, long x) { return row.data() + (x + 1) * 3; }
    void Advance()
    {
        // The next line's error becomes the current one, and the new next line starts from zero.
        current.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
    std::vector<int> current;
    std::vector<int> next;
};

} // namespace

bool CGifPalette::Build(const CxImage& image)
{
    m_width = std::size_t(image.GetWidth());
    m_colours.clear();
    m_transparent = -1;
    try {
        // Any bad_alloc from here on is caught below, and Build fails.
        m_indices.assign(m_width * image.GetHeight(), 0);
        if (HasTransparentPixel(image)) {
            // entry 0, black, so the rest of the palette is unaffected
            m_transparent = 0;
            // Value-initialised, so all zero.
            m_colours.push_back(RGBQUAD());
        }
        // A failed exact pass leaves entries behind; Dither trims them away and rewrites every
        // index.
        if (!IndexExactly(image))
            Dither(image);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

template <typename StartLine, typename IndexOf>
bool CGifPalette::IndexPixels(const CxImage& image, StartLine startLine, IndexOf indexOf)
{
    const long width = image.GetWidth();
    const long height = image.GetHeight();
    const bool transparency = m_transparent >= 0;
    for (long y = 0; y < height; ++y) {
        startLine();
        const long row = height - 1 - y;
        const BYTE* src = image.GetRow(row);
        const BYTE* alpha = transparency ? image.GetAlphaRow(row) : nullptr;
        BYTE* dst = m_indices.data() + std::size_t(y) * m_width;
        for (long x = 0; x < width; ++x) {
            // Pixels of alpha 0 skip indexOf, so when dithering they neither spread error nor use
            // what was carried to them.
            const int index = alpha && alpha[x] == 0 ? m_transparent : indexOf(src + 3 * x, x);
            // Indices already written stay, but Dither rewrites them all.
            if (index < 0)
                return false;
            dst[x] = BYTE(index);
        }
    }
    return true;
}

bool CGifPalette::IndexExactly(const CxImage& image)
{
    std::unordered_map<std::uint32_t, BYTE> entries;
    return IndexPixels(image, [] {}, [&](const BYTE* bgr, long) {
        // The candidate entry is the next free index; an already known colour keeps its entry.
        const auto [entry, added] = entries.try_emplace(PackedColour(bgr), BYTE(m_colours.size()));
        if (added) {
            // All 256 entries taken: a new colour ends exact indexing.
            if (m_colours.size() == kMaxColours)
                return -1;
            RGBQUAD colour;
            colour.rgbBlue = bgr[0];
            colour.rgbGreen = bgr[1];
            colour.rgbRed = bgr[2];
            m_colours.push_back(colour);
        }
        return int(entry->second);
    });
}

void CGifPalette::Dither(const CxImage& image)
{
    // Keeps only the transparent entry, if there is one.
    m_colours.resize(m_transparent >= 0 ? 1 : 0);
    const int first = int(m_colours.size());
    // 255 colours when entry 0 is transparent, else 256; the quantizer may return fewer.
    const std::vector<RGBQUAD> palette = CColourQuantizer::Palette(image, kMaxColours - first);
    m_colours.insert(m_colours.end(), palette.begin(), palette.end());
    CPaletteLookup lookup(m_colours, first);

    ErrorRows errors(m_width);
    IndexPixels(image, [&] { errors.Advance(); }, [&](const BYTE* bgr, long x) {
        const int* carried = errors.At(errors.current, x);
        // channels in blue, green, red order, as stored
        int wanted[3];
        for (int c = 0; c < 3; ++c)
            wanted[c] = std::clamp(bgr[c] + carried[c] / 16, 0, 255);
        const int index = lookup.Nearest(wanted[0], wanted[1], wanted[2]);
        const RGBQUAD& got = m_colours[std::size_t(index)];
        const int got3[3] = {got.rgbBlue, got.rgbGreen, got.rgbRed};
        for (int c = 0; c < 3; ++c) {
            // The weights 7, 3, 5 and 1 sum to 16.
            const int error = (wanted[c] - got3[c]) * kDitherShare / 16;
            errors.At(errors.current, x + 1)[c] += error * 7;
            // At x = 0 this writes the spare slot left of the line, which no pixel reads.
            errors.At(errors.next, x - 1)[c] += error * 3;
            errors.At(errors.next, x)[c] += error * 5;
            errors.At(errors.next, x + 1)[c] += error;
        }
        return index;
    });
}
