// TIFF alpha as files store it: unassociated alpha must come back with its
// colours exactly, premultiplied (associated) alpha within rounding. Rows
// come as stored whatever the Orientation tag and the alpha, and the codecs
// without a bound on their size still open.

#include "CxImage.h"
#include "ImageTestFiles.h"

#include <tiffio.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One alpha layout to write and read back: samples counts the colour channels plus one trailing
// alpha sample. maxDifference bounds only the colours, since the alpha is always compared exactly.
struct TiffAlphaCase {
    const char* name;
    int samples;             // 2: grey and alpha, 4: RGBA
    std::uint16_t stored;    // EXTRASAMPLE_UNASSALPHA or EXTRASAMPLE_ASSOCALPHA
    bool levels;             // alpha 1 to 255 across the image, else 128 everywhere
    int maxDifference;       // per colour channel
};

// Gives the alpha at top-down pixel (x, y). With levels it runs from 1 to 255 and is never 0: (0,
// 0) gives 1 and (1, 2) gives 1 + 29 = 30. So no pixel is fully transparent and every colour can
// still be checked.
BYTE AlphaAt(const TiffAlphaCase& c, int x, int y)
{
    return c.levels ? BYTE(1 + (x * 7 + y * 11) % 255) : BYTE(128);
}

// The picture with the alpha the case asks for; grey when the file holds grey.
CxImage Picture(const TiffAlphaCase& c)
{
    // Starts from the gradient and adds an alpha plane. y counts rows from the top while CxImage
    // counts them from the bottom, hence kTestHeight - 1 - y here, in WriteTiff and in
    // ExpectStoredRows alike.
    CxImage image = GradientImage();
    image.AlphaCreate();
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x) {
            RGBQUAD colour = image.GetPixelColor(x, kTestHeight - 1 - y, false);
            // A two-sample file stores only one colour sample, red, so the expected picture is
            // made grey exactly as the file will hold it.
            if (c.samples == 2)
                colour.rgbGreen = colour.rgbBlue = colour.rgbRed;
            colour.rgbReserved = AlphaAt(c, x, y);
            image.SetPixelColor(x, kTestHeight - 1 - y, colour, true);
        }
    return image;
}

// Turns a colour into what the file holds. Associated alpha stores value * alpha / 255 rounded to
// nearest, e.g. 200 at alpha 128 gives (25600 + 127) / 255 = 100. Unassociated alpha stores the
// value unchanged.
BYTE Stored(BYTE value, BYTE alpha, std::uint16_t stored)
{
    return stored == EXTRASAMPLE_ASSOCALPHA ? BYTE((value * alpha + 127) / 255) : value;
}

// Writes an 8-bit contiguous TIFF in a single strip, each pixel its colour samples then alpha.
// Rows always go top-down in the same order whatever orientation is passed, so only the tag
// differs between calls.
bool WriteTiff(const std::string& path, const TiffAlphaCase& c, const CxImage& picture,
               std::uint16_t orientation = ORIENTATION_TOPLEFT)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kTestWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kTestHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.samples == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Declares exactly one extra sample, the last of each pixel. Its kind decides whether a reader
    // must undo the premultiplication of the colours.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &c.stored);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kTestHeight);
    std::vector<BYTE> line(std::size_t(kTestWidth) * c.samples);
    bool ok = true;
    for (int y = 0; y < kTestHeight; ++y) {
        for (int x = 0; x < kTestWidth; ++x) {
            const RGBQUAD p = picture.GetPixelColor(x, kTestHeight - 1 - y, true);
            BYTE* out = line.data() + std::size_t(x) * c.samples;
            const BYTE colour[] = {p.rgbRed, p.rgbGreen, p.rgbBlue};
            // Writes samples - 1 colour samples: three for RGBA, red alone for grey and alpha.
            for (int s = 0; s + 1 < c.samples; ++s)
                out[s] = Stored(colour[s], p.rgbReserved, c.stored);
            out[c.samples - 1] = p.rgbReserved;
        }
        // After a failed row the && skips every later write, yet the file is still closed below.
        // The result then reports the failure.
        ok = ok && TIFFWriteScanline(tiff, line.data(), std::uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

// Loads what WriteTiff wrote and expects it back row for row.
void ExpectStoredRows(const TiffAlphaCase& c, std::uint16_t orientation)
{
    ScratchFolder folder;
    const std::string path = folder.Path("alpha.tif");
    const CxImage picture = Picture(c);
    ASSERT_TRUE(WriteTiff(path, c, picture, orientation));

    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN)) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetWidth(), kTestWidth);
    ASSERT_EQ(loaded.GetHeight(), kTestHeight);
    ASSERT_TRUE(loaded.AlphaIsValid());
    // Colours may differ by the case's tolerance; alpha is checked below pixel by pixel with none.
    EXPECT_LE(Compare(picture, loaded).max, c.maxDifference);
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            ASSERT_EQ(loaded.AlphaGet(x, kTestHeight - 1 - y), AlphaAt(c, x, y)) << x << "," << y;
}

class CTiffReaderAlpha : public ::testing::TestWithParam<TiffAlphaCase> {};

TEST_P(CTiffReaderAlpha, ColoursAndAlphaComeBackAsStored)
{
    ExpectStoredRows(GetParam(), ORIENTATION_TOPLEFT);
}

// Unassociated alpha is decoded here, premultiplied alpha by Qt: both give
// the rows as stored, for every orientation.
TEST_P(CTiffReaderAlpha, RowsComeAsStoredWhateverTheOrientation)
{
    // Steps through the eight TIFF orientation values; each must load with its rows in stored
    // order.
    for (std::uint16_t orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
        SCOPED_TRACE(orientation);
        ExpectStoredRows(GetParam(), orientation);
    }
}

// Test names come from each case's name field, so those names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Stores, CTiffReaderAlpha,
    ::testing::Values(TiffAlphaCase{"rgba_unassociated_half", 4, EXTRASAMPLE_UNASSALPHA, false, 0},
                      TiffAlphaCase{"rgba_unassociated_levels", 4, EXTRASAMPLE_UNASSALPHA, true, 0},
                      TiffAlphaCase{"grey_unassociated_half", 2, EXTRASAMPLE_UNASSALPHA, false, 0},
                      // premultiplied by 128/255 and back: rounding costs one level
                      TiffAlphaCase{"rgba_associated_half", 4, EXTRASAMPLE_ASSOCALPHA, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// One codec setup: bilevel files hold one bit per pixel, the others three 8-bit samples.
struct TiffCodecCase {
    const char* name;
    std::uint16_t compression;
    bool bilevel;   // 1-bit black and white, else 8-bit RGB
    bool tiled;
};

// Pixel (x, y) of the codec cases' picture, top-down.
BYTE Level(const TiffCodecCase& c, int x, int y, int channel)
{
    // Bilevel pixels alternate in blocks three columns wide and two rows high, e.g. (3, 0) is 255
    // and (3, 2) is 0. Colour levels wrap modulo 256 through the BYTE cast, e.g. (10, 5) in
    // channel 2 gives 60 + 15 + 80 = 155.
    return c.bilevel ? BYTE((x / 3 + y / 2) % 2 ? 255 : 0) : BYTE(x * 6 + y * 3 + channel * 40);
}

bool WriteCodecTiff(const std::string& path, const TiffCodecCase& c)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    const int samples = c.bilevel ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kTestWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kTestHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bilevel ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    // Under MINISBLACK a set bit reads as white, which matches Level's 255.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.bilevel ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, c.compression);
    if (c.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    } else {
        // Strips of eight rows, so a picture taller than that spans several strips.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    }
    // the whole picture, in tiles or rows
    const int width = c.tiled ? 48 : kTestWidth;
    const int height = c.tiled ? 32 : kTestHeight;
    // Bilevel rows pack eight pixels into a byte, rounded up: 20 pixels need (20 + 7) / 8 = 3
    // bytes.
    const int rowBytes = c.bilevel ? (width + 7) / 8 : width * samples;
    // Tiles must be whole, so a tiled buffer covers a 48 by 32 grid of three by two 16-pixel
    // tiles. Pixels past the picture keep the vector's zero.
    std::vector<BYTE> pixels(std::size_t(rowBytes) * height);
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            for (int s = 0; s < samples; ++s) {
                BYTE* row = pixels.data() + std::size_t(y) * rowBytes;
                // Bilevel bits go most significant first: x = 9 sets mask 0x40 in byte 1. Clear
                // bits stay 0, which is black.
                if (!c.bilevel)
                    row[x * samples + s] = Level(c, x, y, s);
                else if (Level(c, x, y, 0))
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
            }
    bool ok = true;
    if (c.tiled) {
        // TIFFTileSize gives the bytes of one 16 by 16 tile, 768 for three samples. Each tile is
        // copied row by row out of the padded buffer.
        std::vector<BYTE> tile(std::size_t(TIFFTileSize(tiff)));
        for (int ty = 0; ty < height; ty += 16)
            for (int tx = 0; tx < width; tx += 16) {
                for (int y = 0; y < 16; ++y)
                    std::copy_n(pixels.data() + std::size_t(ty + y) * rowBytes + tx * samples, 16 * samples,
                                tile.data() + std::size_t(y) * 16 * samples);
                ok = ok && TIFFWriteTile(tiff, tile.data(), std::uint32_t(tx), std::uint32_t(ty), 0, 0) >= 0;
            }
    } else {
        for (int y = 0; y < kTestHeight; ++y)
            ok = ok && TIFFWriteScanline(tiff, pixels.data() + std::size_t(y) * rowBytes, std::uint32_t(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

class CTiffReaderCodec : public ::testing::TestWithParam<TiffCodecCase> {};

TEST_P(CTiffReaderCodec, SmallFileOpensWithEveryPixel)
{
    const TiffCodecCase& c = GetParam();
    // Fails rather than skips when libtiff lacks the codec, so a build without it cannot pass
    // unnoticed.
    ASSERT_TRUE(TIFFIsCODECConfigured(c.compression));
    ScratchFolder folder;
    const std::string path = folder.Path("codec.tif");
    ASSERT_TRUE(WriteCodecTiff(path, c));

    CxImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str(), IMAGE_FORMAT_OWN)) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetWidth(), kTestWidth);
    ASSERT_EQ(loaded.GetHeight(), kTestHeight);
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x) {
            const RGBQUAD p = loaded.GetPixelColor(x, kTestHeight - 1 - y, false);
            const int blue = c.bilevel ? 0 : 2;
            // A bilevel pixel must come back as the same grey in all three channels. A colour
            // pixel compares channels 0, 1 and 2 with red, green and blue.
            ASSERT_TRUE(SameQuad(p, Quad(Level(c, x, y, 0), Level(c, x, y, c.bilevel ? 0 : 1), Level(c, x, y, blue))))
                << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, CTiffReaderCodec,
    ::testing::Values(TiffCodecCase{"ccitt_g4", COMPRESSION_CCITTFAX4, true, false},
                      TiffCodecCase{"ccitt_g3", COMPRESSION_CCITTFAX3, true, false},
                      TiffCodecCase{"lzma", COMPRESSION_LZMA, false, false},
                      TiffCodecCase{"zstd", COMPRESSION_ZSTD, false, false},
                      TiffCodecCase{"zstd_tiled", COMPRESSION_ZSTD, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
