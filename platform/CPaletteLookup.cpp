/*
 * Gives each colour the nearest entry of a palette by squared distance over blue, green and red.
 * The constructor sorts the usable entries by green once. Nearest packs the colour into a key and
 * looks in a 65536-slot cache. Only on a miss does it run Search, which walks outward from the
 * colour's green both ways.
 */
#include "CPaletteLookup.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kCacheBits = 16;
// No 24-bit colour has this key, so it marks an empty cache slot.
constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

std::size_t Slot(std::uint32_t colour)
{
    // The 32-bit product's top 16 bits pick a slot from 0 to 65535.
    return std::size_t((colour * 2654435761u) >> (32 - kCacheBits));
}

} // namespace

CPaletteLookup::CPaletteLookup(const std::vector<RGBQUAD>& palette, int first)
    : m_cachedColours(std::size_t(1) << kCacheBits, kEmpty)
    , m_cachedIndices(std::size_t(1) << kCacheBits, 0)
{
    for (int i = first; i < int(palette.size()); ++i)
        m_byGreen.push_back(Entry{palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed, i});
    std::sort(m_byGreen.begin(), m_byGreen.end(), [](const Entry& a, const Entry& b) { return a.green < b.green; });
}

int CPaletteLookup::Nearest(int blue, int green, int red)
{
    const std::uint32_t colour = std::uint32_t(blue) | (std::uint32_t(green) << 8) | (std::uint32_t(red) << 16);
    const std::size_t slot = Slot(colour);
    // Each slot holds one colour, so a colour hashing to a taken slot replaces the one there.
    if (m_cachedColours[slot] != colour) {
        m_cachedColours[slot] = colour;
        m_cachedIndices[slot] = BYTE(Search(blue, green, red));
    }
    return m_cachedIndices[slot];
}

int CPaletteLookup::Search(int blue, int green, int red) const
{
    const auto start = std::lower_bound(m_byGreen.begin(), m_byGreen.end(), green,
                                        [](const Entry& e, int g) { return e.green < g; });
    // With no entries, index 0 is returned.
    int best = m_byGreen.empty() ? 0 : m_byGreen.front().index;
    int bestDistance = INT_MAX;
    auto consider = [&](const Entry& e) {
        const int db = e.blue - blue;
        const int dg = e.green - green;
        const int dr = e.red - red;
        const int d = db * db + dg * dg + dr * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = e.index;
        }
    };
    // Once the green difference alone is as far as the best, no entry further out is nearer.
    for (auto it = start; it != m_byGreen.end() && (it->green - green) * (it->green - green) < bestDistance; ++it)
        consider(*it);
    // Downward from just below start, so the entry at start isn't weighed twice.
    for (auto it = start; it != m_byGreen.begin();) {
        --it;
        // For example, with a best distance of 25, an entry whose green differs by 5 already costs
        // 25, and every further one costs more.
        if ((green - it->green) * (green - it->green) >= bestDistance)
            break;
        consider(*it);
    }
    return best;
}
