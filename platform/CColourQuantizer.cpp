/*
 * Builds a palette for an image in three stages. Histogram reduces the pixels to weighted bins of
 * six-bit colours, each holding the exact mean of its pixels. MedianCut then splits the run of
 * bins with the largest spread at its weighted median until count boxes exist or none can split.
 * Refine moves each box's mean to the centre of the bins nearest it. Split sorts the shared bins
 * vector in place, but only inside the box's own range, so every other Box's begin and end still
 * describe the same bins.
 */
#include "CColourQuantizer.h"

#include "CxImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

// Six bits a channel: bins of 4 x 4 x 4 colours, whose means keep the
// precision the bins lose.
constexpr int kBinBits = 6;
// 64 bins a channel, so 64 × 64 × 64 = 262144 bins in all.
constexpr std::size_t kBinsPerChannel = std::size_t(1) << kBinBits;
constexpr int kRefinements = 4;

using Colour = std::array<double, 3>;   // blue, green, red, as the image stores them

struct Bin {
    double weight = 0;   // pixels
    Colour mean{};
};

double Distance(const Colour& a, const Colour& b)
{
    const double d0 = a[0] - b[0];
    const double d1 = a[1] - b[1];
    const double d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

std::vector<Bin> Histogram(const CxImage& image)
{
    const std::size_t binCount = kBinsPerChannel * kBinsPerChannel * kBinsPerChannel;
    std::vector<std::uint32_t> counts(binCount, 0);
    std::vector<std::array<std::uint64_t, 3>> sums(binCount, {0, 0, 0});
    // Shift 2: channel values 200 to 203 all fall in bin coordinate 50.
    const int shift = 8 - kBinBits;
    for (long row = 0; row < image.GetHeight(); ++row) {
        const BYTE* p = image.GetRow(row);
        const BYTE* alpha = image.AlphaIsValid() ? image.GetAlphaRow(row) : nullptr;
        for (long x = 0; x < image.GetWidth(); ++x, p += 3) {
            // Pixels of alpha 0 add neither weight nor colour to any bin.
            if (alpha && alpha[x] == 0)
                continue;
            // Red is the most significant coordinate and blue the least: blue 0, green 0, red 255
            // gives 63 × 64 × 64 = 258048.
            const std::size_t bin = ((std::size_t(p[2] >> shift) * kBinsPerChannel) + (p[1] >> shift)) * kBinsPerChannel
                + (p[0] >> shift);
            ++counts[bin];
            for (int c = 0; c < 3; ++c)
                sums[bin][c] += p[c];
        }
    }
    std::vector<Bin> bins;
    for (std::size_t i = 0; i < binCount; ++i) {
        // Empty bins are dropped, so every bin has weight at least 1 and no box that holds a bin
        // divides by zero weight in MakeBox.
        if (counts[i] == 0)
            continue;
        Bin bin;
        bin.weight = counts[i];
        for (int c = 0; c < 3; ++c)
            bin.mean[c] = double(sums[i][c]) / counts[i];
        bins.push_back(bin);
    }
    return bins;
}

// A run of bins that one palette colour is to stand for.
struct Box {
    std::size_t begin = 0;
    std::size_t end = 0;
    double weight = 0;
    Colour mean{};
    double spread = 0;   // weighted squared distance of the bins from the mean
    int axis = 0;        // the channel along which they spread most
};

Box MakeBox(const std::vector<Bin>& bins, std::size_t begin, std::size_t end)
{
    Box box{begin, end};
    for (std::size_t i = begin; i < end; ++i) {
        box.weight += bins[i].weight;
        for (int c = 0; c < 3; ++c)
            box.mean[c] += bins[i].weight * bins[i].mean[c];
    }
    for (int c = 0; c < 3; ++c)
        box.mean[c] /= box.weight;
    Colour variance{};
    for (std::size_t i = begin; i < end; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = bins[i].mean[c] - box.mean[c];
            variance[c] += bins[i].weight * d * d;
        }
    box.spread = variance[0] + variance[1] + variance[2];
    // On equal variances max_element picks the first, so ties favour blue, then green.
    box.axis = int(std::max_element(variance.begin(), variance.end()) - variance.begin());
    return box;
}

// Splits the box at the weighted median of its widest channel.
std::pair<Box, Box> Split(std::vector<Bin>& bins, const Box& box)
{
    const int axis = box.axis;
    std::sort(bins.begin() + box.begin, bins.begin() + box.end,
              [axis](const Bin& a, const Bin& b) { return a.mean[axis] < b.mean[axis]; });
    double below = 0;
    // Middle stays between begin + 1 and end - 1, so both halves hold a bin. Weights 1, 1, 2
    // (total 4) reach 2 ≥ 2 at the second bin, giving halves of two bins and one bin, weight 2
    // each.
    std::size_t middle = box.begin + 1;
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
        below += bins[i].weight;
        middle = i + 1;
        if (below >= box.weight / 2)
            break;
    }
    return {MakeBox(bins, box.begin, middle), MakeBox(bins, middle, box.end)};
}

std::vector<Colour> MedianCut(std::vector<Bin>& bins, int count)
{
    std::vector<Box> boxes{MakeBox(bins, 0, bins.size())};
    // Only boxes of two or more bins can split; the strict > keeps the earliest of equal spreads.
    while (int(boxes.size()) < count) {
        auto widest = boxes.end();
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            if (it->end - it->begin > 1 && (widest == boxes.end() || it->spread > widest->spread))
                widest = it;
        if (widest == boxes.end())
            break;   // every box holds one bin: the image has no more colours
        // The first half replaces the box in place and the second is appended, so the ranges stay
        // disjoint and still cover every bin.
        const auto [first, second] = Split(bins, *widest);
        *widest = first;
        boxes.push_back(second);
    }
    std::vector<Colour> centres;
    for (const Box& box : boxes)
        centres.push_back(box.mean);
    return centres;
}

std::size_t NearestCentre(const std::vector<Colour>& centres, const Colour& colour)
{
    std::size_t best = 0;
    // On equal distances the lowest index wins.
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double d = Distance(centres[i], colour);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Lloyd's k-means over the bins; a centre that loses all its bins stays put.
void Refine(const std::vector<Bin>& bins, std::vector<Colour>& centres)
{
    for (int pass = 0; pass < kRefinements; ++pass) {
        std::vector<Colour> sums(centres.size(), Colour{});
        std::vector<double> weights(centres.size(), 0);
        for (const Bin& bin : bins) {
            const std::size_t i = NearestCentre(centres, bin.mean);
            weights[i] += bin.weight;
            for (int c = 0; c < 3; ++c)
                sums[i][c] += bin.weight * bin.mean[c];
        }
        for (std::size_t i = 0; i < centres.size(); ++i)
            if (weights[i] > 0)
                for (int c = 0; c < 3; ++c)
                    centres[i][c] = sums[i][c] / weights[i];
    }
}

BYTE Level(double value)
{
    // Rounds half away from zero, then clamps: 254.5 becomes 255 and 256.2 is held at 255.
    return BYTE(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

std::vector<RGBQUAD> CColourQuantizer::Palette(const CxImage& image, int count)
{
    std::vector<Bin> bins = Histogram(image);
    // An empty image, one whose every pixel has alpha 0, or a count of zero or less yields an
    // empty palette.
    if (bins.empty() || count <= 0)
        return {};
    std::vector<Colour> centres = MedianCut(bins, count);
    Refine(bins, centres);
    std::vector<RGBQUAD> palette;
    for (const Colour& centre : centres) {
        RGBQUAD colour;
        colour.rgbBlue = Level(centre[0]);
        colour.rgbGreen = Level(centre[1]);
        colour.rgbRed = Level(centre[2]);
        palette.push_back(colour);
    }
    return palette;
}
