// Pixels, alpha plane, creation and copies of an image in memory.

#include "CDC.h"
#include "CxImage.h"
#include "ImageTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Gives each test a 4 by 3, 24-bit image; SetUp asserts that Create returned non-null, so no test
// body runs on an image without pixels.
class SmallImage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(image.Create(4, 3, 24), nullptr); }
    CxImage image;
};

// A default-constructed image is invalid, has size zero and the IMAGE_FORMAT_OWN type, and reading
// a pixel with alpha yields an all-zero RGBQUAD.
TEST(CxImageTest, NewImageHasNoPixels)
{
    const CxImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetType(), DWORD(IMAGE_FORMAT_OWN));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 0, true), RGBQUAD()));
}

// Pixels start black, and while no alpha plane exists (AlphaIsValid false) a read with alpha
// reports 255 in rgbReserved, that is, opaque.
TEST(CxImageTest, CreateGivesBlackOpaqueImageOfThatSize)
{
    CxImage image;
    ASSERT_NE(image.Create(5, 2, 24), nullptr);
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_TRUE(SameQuad(image.GetPixelColor(4, 1, true), RGBQUAD{0, 0, 0, 255}));
}

// Each case starts from a valid 2 by 2 image, so the checks after the refused Create show that the
// old pixels are dropped as well. The refused sizes are a zero width, a zero height, 70000 on one
// side, 30000 by 30000 and an all-ones DWORD on both sides.
TEST(CxImageTest, CreateRefusesSizesItCannotHoldAndLeavesNoPixels)
{
    struct Case {
        DWORD width, height;
    };
    const Case cases[] = {{0, 10}, {10, 0}, {70000, 1}, {1, 70000}, {30000, 30000}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        CxImage image;
        image.Create(2, 2, 24);
        EXPECT_EQ(image.Create(c.width, c.height, 24), nullptr) << c.width << "x" << c.height;
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_EQ(image.GetHeight(), 0);
    }
}

// The RGB write and the RGBQUAD write must both come back with the same channels, and the
// neighbour checks catch a wrong row stride or a swapped red and blue.
TEST_F(SmallImage, ColourrefAndRgbquadWritesReadBackAsRgbquad)
{
    image.SetPixelColor(1, 2, RGB(10, 20, 30));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(1, 2, false), Quad(10, 20, 30)));
    // The fourth channel, 7, goes in with false, and the read back, also with false, must show
    // only the colour.
    image.SetPixelColor(3, 0, Quad(200, 100, 50, 7), false);
    EXPECT_TRUE(SameQuad(image.GetPixelColor(3, 0, false), Quad(200, 100, 50)));
    // neighbours untouched: a wrong stride or channel order shows here
    EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 2, false), RGBQUAD()));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(2, 2, false), RGBQUAD()));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 1, false), RGBQUAD()));
}

// The image is filled and copied first, so any stray write made by the loop shows up as a
// difference in the final comparison.
TEST_F(SmallImage, ReadsOutsideGiveBlackWithAlphaZeroAndWritesOutsideChangeNothing)
{
    ASSERT_TRUE(image.AlphaCreate());
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 4; ++x)
            image.SetPixelColor(x, y, RGB(9, 9, 9));
    const CxImage before = image;
    // One past each edge, the far corner (4, 3), and long values at INT_MAX and INT_MIN, where
    // index arithmetic would overflow if the bounds check came after it.
    const POINT outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {4, 3}, {-100000, 5}, {2147483647, 1}, {1, -2147483647 - 1}};
    for (const POINT& p : outside) {
        EXPECT_TRUE(SameQuad(image.GetPixelColor(p.x, p.y, true), RGBQUAD())) << p.x << "," << p.y;
        EXPECT_EQ(image.AlphaGet(p.x, p.y), 0);
        image.SetPixelColor(p.x, p.y, RGB(255, 255, 255));
        // Writes through every path tried here, colour with alpha and the alpha plane alone, must
        // all be ignored outside.
        image.SetPixelColor(p.x, p.y, Quad(1, 1, 1, 1), true);
        image.AlphaSet(p.x, p.y, 0);
    }
    // ASSERT stops at the first pixel that differs from the copy, instead of reporting all twelve.
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 4; ++x)
            ASSERT_TRUE(SameQuad(image.GetPixelColor(x, y, true), before.GetPixelColor(x, y, true)));
}

// Traces the alpha rules. With no plane AlphaGet reads 255, and a new plane starts at 255
// everywhere. AlphaSet(0) clears the whole plane. A COLORREF write, and an RGBQUAD write with
// false, both leave the 77 at (2, 1). A read with true puts that 77 into rgbReserved, while a read
// with false gives 0 there.
TEST_F(SmallImage, AlphaPlaneStartsOpaqueAndColourWritesKeepIt)
{
    EXPECT_EQ(image.AlphaGet(0, 0), 255) << "no plane: opaque";
    ASSERT_TRUE(image.AlphaCreate());
    EXPECT_EQ(image.AlphaGet(3, 2), 255);
    image.AlphaSet(0);
    image.AlphaSet(2, 1, 77);
    image.SetPixelColor(2, 1, RGB(1, 2, 3));
    image.SetPixelColor(2, 1, Quad(4, 5, 6, 200), false);
    EXPECT_EQ(image.AlphaGet(2, 1), 77);
    EXPECT_EQ(image.GetPixelColor(2, 1, true).rgbReserved, 77);
    EXPECT_EQ(image.GetPixelColor(2, 1, false).rgbReserved, 0);
    EXPECT_EQ(image.AlphaGet(1, 1), 0);

    // A write with true copies rgbReserved, here 200, into the alpha plane.
    image.SetPixelColor(1, 1, Quad(4, 5, 6, 200), true);
    EXPECT_EQ(image.AlphaGet(1, 1), 200);

    // AlphaCreate on an image that already has a plane returns true without resetting its values.
    ASSERT_TRUE(image.AlphaCreate()) << "a second create keeps the plane";
    EXPECT_EQ(image.AlphaGet(1, 1), 200);

    // After AlphaDelete, reads fall back to 255, the same as an image that never had a plane.
    image.AlphaDelete();
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.AlphaGet(1, 1), 255);
}

// AlphaCreate fails on an image without pixels and creates no plane.
TEST(CxImageTest, AlphaCreateNeedsPixels)
{
    CxImage image;
    EXPECT_FALSE(image.AlphaCreate());
    EXPECT_FALSE(image.AlphaIsValid());
}

// The copy carries size, colour and alpha. The writes that follow change (1, 1) only in the copy
// and (2, 2) only in the original, and each side must still show its own values. The copy's (2, 2)
// stays black with alpha 255, the plane's starting value.
TEST_F(SmallImage, AssignmentIsAnIndependentCopy)
{
    image.AlphaCreate();
    image.SetPixelColor(1, 1, RGB(10, 20, 30));
    image.AlphaSet(1, 1, 40);
    CxImage copy;
    copy = image;
    EXPECT_EQ(copy.GetWidth(), 4);
    EXPECT_EQ(copy.GetHeight(), 3);
    EXPECT_TRUE(SameQuad(copy.GetPixelColor(1, 1, true), Quad(10, 20, 30, 40)));

    copy.SetPixelColor(1, 1, RGB(0, 0, 0));
    copy.AlphaSet(1, 1, 0);
    image.SetPixelColor(2, 2, RGB(99, 99, 99));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(1, 1, true), Quad(10, 20, 30, 40)));
    EXPECT_TRUE(SameQuad(copy.GetPixelColor(2, 2, true), Quad(0, 0, 0, 255)));
}

// Destroy removes the pixels and the alpha plane. A second Destroy is accepted, and a later write
// is ignored, so the read returns the all-zero quad of an empty image.
TEST_F(SmallImage, DestroyFreesPixelsAndIsHarmlessTwice)
{
    image.AlphaCreate();
    image.Destroy();
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.AlphaIsValid());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    image.Destroy();
    image.SetPixelColor(0, 0, RGB(1, 1, 1));
    EXPECT_TRUE(SameQuad(image.GetPixelColor(0, 0, true), RGBQUAD()));
}

} // namespace

// ---- drawing onto a device context

namespace {

// Fill value of the bitmap, in the same 0x00RRGGBB layout that Expected packs a colour into.
constexpr std::uint32_t kBackground = 0x00123456;
// 6 by 5 leaves room to place the 3 by 2 source fully inside, across any edge, or entirely off the
// bitmap.
constexpr int kBitmapWidth = 6;
constexpr int kBitmapHeight = 5;

// 3 by 2, rows bottom-up: the top row as drawn is row 1. Pixel (1, 1) is
// fully transparent and (2, 1) nearly so.
CxImage DrawSource(bool withAlpha)
{
    CxImage image;
    image.Create(3, 2, 24);
    // Red is 10 + x and green is 20 + y, so every source pixel has its own colour and a misplaced
    // or flipped row is visible.
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 3; ++x)
            image.SetPixelColor(x, y, RGB(BYTE(10 + x), BYTE(20 + y), 30));
    if (withAlpha) {
        image.AlphaCreate();
        // Alpha 0 must leave the destination as it was, while alpha 1 must still cover it fully;
        // Expected makes no blend for any alpha above 0.
        image.AlphaSet(1, 1, 0);
        image.AlphaSet(2, 1, 1);
    }
    return image;
}

// What the bitmap pixel (px, py) must hold after drawing at (left, top).
std::uint32_t Expected(const CxImage& image, long left, long top, int px, int py)
{
    // Maps a bitmap pixel back to an image pixel. yDown counts rows from the top of the drawn
    // image, and row turns that into the image's bottom-up row. Example: drawing at (1, 1) and
    // checking bitmap pixel (2, 1) gives x = 1, yDown = 0 and row = 1. That pixel has alpha 0, so
    // the background is expected.
    const long x = px - left;
    const long yDown = py - top;
    if (x < 0 || yDown < 0 || x >= image.GetWidth() || yDown >= image.GetHeight())
        return kBackground;
    const long row = image.GetHeight() - 1 - yDown;
    if (image.AlphaGet(x, row) == 0)
        return kBackground;
    const RGBQUAD c = image.GetPixelColor(x, row, false);
    // Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7, matching how the
    // bitmap stores a word.
    return (std::uint32_t(c.rgbRed) << 16) | (std::uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
}

// SetUp makes the 6 by 5 bitmap, fills it with kBackground and selects it into dc; the case loop
// below calls SetUp again to start each case from a fresh background.
class CxImageDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bitmap.CreateBitmap(kBitmapWidth, kBitmapHeight));
        std::fill(bitmap.Bits(), bitmap.Bits() + kBitmapWidth * kBitmapHeight, kBackground);
        dc.SelectObject(&bitmap);
    }
    // Compares every bitmap word, read top-down and row-major at py * width + px, with what
    // Expected derives for an image drawn at device position (left, top).
    void ExpectBitmap(const CxImage& image, long left, long top)
    {
        for (int py = 0; py < kBitmapHeight; ++py)
            for (int px = 0; px < kBitmapWidth; ++px)
                EXPECT_EQ(bitmap.Bits()[py * kBitmapWidth + px], Expected(image, left, top, px, py))
                    << "pixel " << px << "," << py << " drawing at " << left << "," << top;
    }
    CBitmap bitmap;
    CDC dc;
};

// The device position is the draw position plus the viewport origin, which ExpectBitmap is given
// as their sum. The cases cover full and partial overlap on every side, placements just off the
// bitmap, and extreme long coordinates. Each case runs with and without an alpha plane; without
// one AlphaGet reads 255, so every source pixel must cover.
TEST_F(CxImageDraw, AlphaZeroLeavesTheDestinationAnyOtherCoversItClippedToTheBitmap)
{
    struct Case {
        long x, y;
        int originX, originY;
    };
    const Case cases[] = {
        {1, 1, 0, 0},   {0, 0, 2, 3},  {-1, -1, 0, 0}, {4, 4, 0, 0},  {5, 0, 0, 0},       {-2, 3, 0, 0},
        {3, 1, -3, -1}, {6, 0, 0, 0},  {0, 5, 0, 0},   {-3, 0, 0, 0}, {2147483647, 0, 0, 0}, {0, -2147483647, 0, 0},
    };
    for (bool withAlpha : {true, false}) {
        const CxImage image = DrawSource(withAlpha);
        for (const Case& c : cases) {
            // Refills the bitmap with the background; the viewport origin is then set explicitly
            // for each case.
            SetUp();
            dc.SetViewportOrg(c.originX, c.originY);
            // Width and height are -1, and ExpectBitmap checks the image's own 3 by 2 size, so -1
            // here draws the image at its full size.
            image.Draw(&dc, c.x, c.y, -1, -1, nullptr);
            ExpectBitmap(image, c.x + c.originX, c.y + c.originY);
        }
    }
}

TEST_F(CxImageDraw, Draw2DrawsAtTheOriginLikeDraw)
{
    const CxImage image = DrawSource(true);
    // Draw2 returns 1 after drawing and places the image exactly as Draw does at the same
    // position.
    EXPECT_EQ(image.Draw2(&dc, 0, 0, -1, -1), 1);
    ExpectBitmap(image, 0, 0);
}

// An image without pixels makes both draw calls return 0 and leaves the whole bitmap at the
// background. A device context with no bitmap, or a null one, also makes Draw2 return 0.
TEST_F(CxImageDraw, ImageWithoutPixelsOrDeviceWithoutBitmapDrawsNothing)
{
    const CxImage empty;
    EXPECT_EQ(empty.Draw2(&dc, 0, 0, -1, -1), 0);
    EXPECT_EQ(empty.Draw(&dc, 0, 0, -1, -1, nullptr), 0);
    ExpectBitmap(empty, 0, 0);

    CDC noBitmap;
    EXPECT_EQ(DrawSource(false).Draw2(&noBitmap, 0, 0, -1, -1), 0);
    EXPECT_EQ(DrawSource(false).Draw2(nullptr, 0, 0, -1, -1), 0);
}

} // namespace
