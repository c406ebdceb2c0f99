// TIFF alpha as files store it: unassociated alpha must come back with its
// colours exactly, premultiplied (associated) alpha within rounding.

#include "CxImage.h"
#include "ImageTestFiles.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TiffAlphaCase {
    const char* name;
    int samples;             // 2: grey and alpha, 4: RGBA
    std::uint16_t stored;    // EXTRASAMPLE_UNASSALPHA or EXTRASAMPLE_ASSOCALPHA
    bool levels;             // alpha 1 to 255 across the image, else 128 everywhere
    int maxDifference;       // per colour channel
};

BYTE AlphaAt(const TiffAlphaCase& c, int x, int y)
{
    return c.levels ? BYTE(1 + (x * 7 + y * 11) % 255) : BYTE(128);
}

// The picture with the alpha the case asks for; grey when the file holds grey.
CxImage Picture(const TiffAlphaCase& c)
{
    CxImage image = GradientImage();
    image.AlphaCreate();
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x) {
            RGBQUAD colour = image.GetPixelColor(x, kTestHeight - 1 - y, false);
            if (c.samples == 2)
                colour.rgbGreen = colour.rgbBlue = colour.rgbRed;
            colour.rgbReserved = AlphaAt(c, x, y);
            image.SetPixelColor(x, kTestHeight - 1 - y, colour, true);
        }
    return image;
}

BYTE Stored(BYTE value, BYTE alpha, std::uint16_t stored)
{
    return stored == EXTRASAMPLE_ASSOCALPHA ? BYTE((value * alpha + 127) / 255) : value;
}

bool WriteTiff(const std::string& path, const TiffAlphaCase& c, const CxImage& picture)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kTestWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kTestHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.samples == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &c.stored);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kTestHeight);
    std::vector<BYTE> line(std::size_t(kTestWidth) * c.samples);
    bool ok = true;
    for (int y = 0; y < kTestHeight; ++y) {
        for (int x = 0; x < kTestWidth; ++x) {
            const RGBQUAD p = picture.GetPixelColor(x, kTestHeight - 1 - y, true);
            BYTE* out = line.data() + std::size_t(x) * c.samples;
            const BYTE colour[] = {p.rgbRed, p.rgbGreen, p.rgbBlue};
            for (int s = 0; s + 1 < c.samples; ++s)
                out[s] = Stored(colour[s], p.rgbReserved, c.stored);
            out[c.samples - 1] = p.rgbReserved;
        }
        ok = ok && TIFFWriteScanline(tiff, line.data(), std::uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

class CTiffReaderAlpha : public ::testing::TestWithParam<TiffAlphaCase> {};

TEST_P(CTiffReaderAlpha, ColoursAndAlphaComeBackAsStored)
{
    const TiffAlphaCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Path("alpha.tif");
    const CxImage picture = Picture(c);
    ASSERT_TRUE(WriteTiff(path, c, picture));

    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN)) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetWidth(), kTestWidth);
    ASSERT_EQ(loaded.GetHeight(), kTestHeight);
    ASSERT_TRUE(loaded.AlphaIsValid());
    EXPECT_LE(Compare(picture, loaded).max, c.maxDifference);
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            ASSERT_EQ(loaded.AlphaGet(x, kTestHeight - 1 - y), AlphaAt(c, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Stores, CTiffReaderAlpha,
    ::testing::Values(TiffAlphaCase{"rgba_unassociated_half", 4, EXTRASAMPLE_UNASSALPHA, false, 0},
                      TiffAlphaCase{"rgba_unassociated_levels", 4, EXTRASAMPLE_UNASSALPHA, true, 0},
                      TiffAlphaCase{"grey_unassociated_half", 2, EXTRASAMPLE_UNASSALPHA, false, 0},
                      // premultiplied by 128/255 and back: rounding costs one level
                      TiffAlphaCase{"rgba_associated_half", 4, EXTRASAMPLE_ASSOCALPHA, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
