// What a GIF keeps of a photo's colours: the palette is built from the
// photo, so a colour photo and a nearly grey one both come back close.

#include "CxImage.h"
#include "ImageTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

namespace {

// A public-domain colour portrait, 512 x 600, from Debian's matplotlib data
// (python-matplotlib-data, installed by scripts/install-deps.sh).
const char* const kPhotoPath = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";

CxImage Photo()
{
    CxImage photo;
    photo.Load(kPhotoPath, IMAGE_FORMAT_OWN);
    return photo;
}

// The photo with its colour turned down to an eighth: a faint tint on grey,
// still far more than 256 colours.
CxImage NearlyGrey(CxImage photo)
{
    for (long row = 0; row < photo.GetHeight(); ++row) {
        BYTE* p = photo.GetRow(row);
        for (long x = 0; x < photo.GetWidth(); ++x, p += 3) {
            const int grey = (p[0] * 11 + p[1] * 59 + p[2] * 30) / 100;
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(grey + (p[c] - grey) / 8);
        }
    }
    return photo;
}

std::size_t DistinctColours(const CxImage& image)
{
    std::unordered_set<std::uint32_t> colours;
    for (long row = 0; row < image.GetHeight(); ++row)
        for (long x = 0; x < image.GetWidth(); ++x) {
            const RGBQUAD q = image.GetPixelColor(x, row, false);
            colours.insert(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
    return colours.size();
}

double Psnr(const CxImage& a, const CxImage& b)
{
    double squares = 0;
    for (long row = 0; row < a.GetHeight(); ++row)
        for (long x = 0; x < a.GetWidth(); ++x) {
            const RGBQUAD p = a.GetPixelColor(x, row, false);
            const RGBQUAD q = b.GetPixelColor(x, row, false);
            for (int d : {p.rgbRed - q.rgbRed, p.rgbGreen - q.rgbGreen, p.rgbBlue - q.rgbBlue})
                squares += double(d) * d;
        }
    const double mse = squares / (3.0 * a.GetWidth() * a.GetHeight());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

struct PhotoCase {
    const char* name;
    CxImage (*make)();
    double maxMeanDifference;   // levels, over all channels of all pixels
    double minPsnr;             // dB
};

class CGifPalettePhoto : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(CGifPalettePhoto, ComesBackCloseToTheOriginal)
{
    const PhotoCase& c = GetParam();
    const CxImage original = c.make();
    ASSERT_TRUE(original.IsValid()) << kPhotoPath << " is missing: run scripts/install-deps.sh";
    ASSERT_GT(DistinctColours(original), 256u) << "more colours than a GIF holds";
    ScratchFolder folder;
    const std::string path = folder.Path("photo.gif");
    ASSERT_TRUE(original.Save(path.c_str(), IMAGE_FORMAT_GIF));

    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN));
    ASSERT_EQ(loaded.GetWidth(), original.GetWidth());
    ASSERT_EQ(loaded.GetHeight(), original.GetHeight());
    EXPECT_LE(Compare(original, loaded).mean, c.maxMeanDifference);
    EXPECT_GE(Psnr(original, loaded), c.minPsnr);
}

INSTANTIATE_TEST_SUITE_P(
    Photos, CGifPalettePhoto,
    ::testing::Values(PhotoCase{"colour_photo", Photo, 255, 32.0},
                      PhotoCase{"nearly_grey_photo", [] { return NearlyGrey(Photo()); }, 2.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 256 colours fill the palette exactly; one transparent pixel more needs an
// entry of its own, and the colours are then reduced, not dropped.
TEST(CGifPaletteTest, FullPaletteStaysExactUntilTransparencyNeedsAnEntry)
{
    CxImage image;
    image.Create(16, 16, 24);
    for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 16; ++x)
            image.SetPixelColor(x, y, RGB(BYTE(x * 17), BYTE(y * 17), BYTE((x * 16 + y) ^ 0x5A)));
    ASSERT_EQ(DistinctColours(image), 256u);
    ScratchFolder folder;
    const std::string path = folder.Path("full.gif");
    CxImage loaded;
    ASSERT_TRUE(image.Save(path.c_str(), IMAGE_FORMAT_GIF));
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_EQ(Compare(image, loaded).max, 0);

    image.AlphaCreate();
    image.AlphaSet(0, 0, 0);
    ASSERT_TRUE(image.Save(path.c_str(), IMAGE_FORMAT_GIF));
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_EQ(loaded.AlphaGet(0, 0), 0);
    EXPECT_EQ(loaded.AlphaGet(1, 0), 255);
    EXPECT_LE(Compare(image, loaded).mean, 2.0);
}

} // namespace
