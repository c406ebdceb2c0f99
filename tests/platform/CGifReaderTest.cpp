// Decoding a GIF's first image onto its logical screen: interlaced lines,
// frames that leave part of the screen uncovered or reach past it, and the
// transparent colour.

#include "CGifReader.h"
#include "CxImage.h"
#include "ImageTestFiles.h"
#include "LargeClaimFiles.h"

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One GIF to write: the logical screen's size, where the first frame sits on it and how large it
// is, whether its lines are interlaced, and which palette index is transparent.
struct GifCase {
    const char* name;
    int screenWidth;
    int screenHeight;
    int left;
    int top;
    int width;
    int height;
    bool interlaced;
    int transparent;   // colour index, or -1
};

// Gives each of the 256 indices its own colour, because red rises and green falls with the index;
// index 5, for example, is (5, 250, 2).
GifColorType PaletteColour(int index)
{
    return GifColorType{GifByteType(index), GifByteType(255 - index), GifByteType(index / 2)};
}

// Each frame pixel's palette index is wrapped at 256, so any frame size stays inside the palette;
// (2, 1) gives 5, the transparent index in the transparent_colour case.
int FrameIndex(int x, int y)
{
    return (x + 3 * y) % 256;
}

// Lines of an interlaced image are written pass by pass.
std::vector<int> WrittenLines(int height, bool interlaced)
{
    std::vector<int> lines;
    // The four interlace passes: every eighth line from 0, every eighth from 4, every fourth from
    // 2, then every second from 1. A height of 23 is written 0, 8, 16, 4, 12, 20, 2, 6, and so on.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
            lines.push_back(y);
    return lines;
}

// Writes a file with a global 256-colour table, a control extension only when a transparent index
// is set, and one image whose lines go out in pass order. It returns false if any step fails.
bool WriteGif(const std::string& path, const GifCase& c)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    // Selects GIF89, the version that carries the graphics control extension.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = PaletteColour(i);
    bool ok = EGifPutScreenDesc(gif, c.screenWidth, c.screenHeight, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (ok && c.transparent >= 0) {
        // Disposal, no user input, no delay, and the transparent index.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, c.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    // Once ok is false, the short-circuit makes no further writer calls, but EGifCloseFile below
    // still runs.
    ok = ok && EGifPutImageDesc(gif, c.left, c.top, c.width, c.height, c.interlaced, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(c.width);
    // Each line is filled from its own y, so the pixels are the same whatever order the lines are
    // written in.
    for (int y : WrittenLines(c.height, c.interlaced)) {
        for (int x = 0; x < c.width; ++x)
            line[x] = GifPixelType(FrameIndex(x, y));
        ok = ok && EGifPutLine(gif, line.data(), c.width) == GIF_OK;
    }
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

class CGifReaderLayout : public ::testing::TestWithParam<GifCase> {};

TEST_P(CGifReaderLayout, FirstImageLandsOnItsScreen)
{
    const GifCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Path("frame.gif");
    ASSERT_TRUE(WriteGif(path, c));

    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), IMAGE_FORMAT_OWN)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), c.screenWidth);
    ASSERT_EQ(image.GetHeight(), c.screenHeight);
    // The frame covers the screen when it starts at the origin and is at least the screen's size.
    // frame_past_screen (37 x 23 on 30 x 20) covers, so it gets no alpha.
    const bool covers = c.left == 0 && c.top == 0 && c.width >= c.screenWidth && c.height >= c.screenHeight;
    // Alpha is expected whenever an index is transparent or some of the screen lies outside the
    // frame.
    EXPECT_EQ(image.AlphaIsValid(), c.transparent >= 0 || !covers);
    for (int sy = 0; sy < c.screenHeight; ++sy)
        for (int sx = 0; sx < c.screenWidth; ++sx) {
            const long row = c.screenHeight - 1 - sy;
            const int x = sx - c.left;
            const int y = sy - c.top;
            // Uncovered screen pixels must be transparent. Frame pixels that reach past the screen
            // are never visited.
            if (x < 0 || y < 0 || x >= c.width || y >= c.height) {
                EXPECT_EQ(image.AlphaGet(sx, row), 0) << sx << "," << sy << " lies outside the frame";
                continue;
            }
            const int index = FrameIndex(x, y);
            const GifColorType colour = PaletteColour(index);
            // ASSERT ends the test at the first wrong colour rather than reporting every pixel
            // after it.
            ASSERT_TRUE(SameQuad(image.GetPixelColor(sx, row, false), Quad(colour.Red, colour.Green, colour.Blue)))
                << sx << "," << sy;
            EXPECT_EQ(image.AlphaGet(sx, row), index == c.transparent ? 0 : 255) << sx << "," << sy;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CGifReaderLayout,
    ::testing::Values(GifCase{"whole_screen", 37, 23, 0, 0, 37, 23, false, -1},
                      GifCase{"interlaced", 37, 23, 0, 0, 37, 23, true, -1},
                      GifCase{"transparent_colour", 37, 23, 0, 0, 37, 23, false, 5},
                      GifCase{"frame_inside_screen", 40, 30, 5, 4, 20, 10, false, -1},
                      GifCase{"frame_past_screen", 30, 20, 0, 0, 37, 23, true, -1},
                      // far fewer bytes than a bound on the screen's pixels would ask
                      GifCase{"small_frame_on_a_large_screen", 2000, 2000, 10, 20, 16, 16, false, -1},
                      GifCase{"one_pixel_frame_on_a_large_screen", 2000, 2000, 700, 900, 1, 1, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A broken first frame on the largest screen is refused before the screen
// is allocated: the image is left without pixels.
struct BrokenFrameCase {
    const char* name;
    QByteArray file;
};

class CGifReaderBrokenFrame : public ::testing::TestWithParam<BrokenFrameCase> {};

// Reads through CGifReader::Read from memory. It must report Damaged and leave the image without
// pixels.
TEST_P(CGifReaderBrokenFrame, IsRefusedBeforeTheScreenIsAllocated)
{
    const QByteArray& file = GetParam().file;
    // A view over the parameter's bytes, which live for the whole test.
    const FileBytes bytes(reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size()));
    CxImage image;
    EXPECT_EQ(CGifReader::Read(bytes, image), ImageFileFailure::Damaged);
    EXPECT_FALSE(image.IsValid());
}

using large_claim::kLargestSide;

INSTANTIATE_TEST_SUITE_P(
    Frames, CGifReaderBrokenFrame,
    ::testing::Values(BrokenFrameCase{"data_ending_at_once", large_claim::GifFrameEndingAtOnce(kLargestSide)},
                      // a clear code, a pixel, and a code not yet in the table
                      BrokenFrameCase{"code_past_the_table", large_claim::GifFrame(kLargestSide, kLargestSide, 0, 0, 8,
                                                                                   8, QByteArray("\xCC\x01", 2))}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
