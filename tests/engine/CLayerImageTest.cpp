/*
 * Tests CLayerImage: Create, which gives an opaque layer or on failure leaves it unbuilt; Reset;
 * SetPixel, which writes colour plus an opaque or transparent flag with rows counted from the top;
 * DrawCentred, which previews the layer on a device context; and CompositeInto, which writes onto
 * a CImageBuffer. BuildOpaque prepares layers, and the Changed helpers reduce a picture to the
 * bounding rectangle of the pixels that differ from the background. That rectangle is compared
 * with expected footprints, or with kNothing when nothing changed.
 */
#include "CLayerImage.h"

#include "FailingAllocation.h"
#include "LayerTestImages.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>

using namespace layertest;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(200, 10, 20);

// A flag of 1 makes each pixel opaque, so every cell of the layer is written in the given colour.
void BuildOpaque(CLayerImage& layer, int width, int height, COLORREF colour)
{
    layer.Create(DWORD(width), DWORD(height));
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            layer.SetPixel(x, y, 1, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

RECT ChangedInImage(const CxImage& image, COLORREF background)
{
    return ChangedExtent(image.GetWidth(), image.GetHeight(),
                         [&](int x, int y) { return PixelAt(image, x, y) != background; });
}

RECT ChangedOnSurface(const Surface& surface, COLORREF background)
{
    return ChangedExtent(surface.bitmap.Width(), surface.bitmap.Height(),
                         [&](int x, int y) { return surface.dc.GetPixel(x, y) != background; });
}

// The extent these tests expect when no pixel differs from the background.
const RECT kNothing{-1, -1, -1, -1};

} // namespace

TEST(CLayerImage, UnbuiltLayerDrawsNothingAndResetKeepsItUnbuilt)
{
    CLayerImage layer;
    EXPECT_TRUE(layer.m_bEmpty);
    EXPECT_EQ(layer.m_x, 0);
    EXPECT_EQ(layer.m_y, 0);

    layer.Reset();
    EXPECT_TRUE(layer.m_bEmpty);

    Surface surface(8, 8, kBlack);
    // An unbuilt layer reports false from DrawCentred and leaves the 8 x 8 surface untouched.
    EXPECT_FALSE(layer.DrawCentred(&surface.dc));
    EXPECT_EQ(ChangedOnSurface(surface, kBlack), kNothing);
}

TEST(CLayerImage, CreateBuildsAnOpaqueLayerThatResetDiscards)
{
    CLayerImage layer;
    EXPECT_TRUE(layer.Create(4, 3));
    EXPECT_FALSE(layer.m_bEmpty);
    ASSERT_EQ(layer.m_image.GetWidth(), 4);
    ASSERT_EQ(layer.m_image.GetHeight(), 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(layer.m_image.AlphaGet(x, y), 255) << x << "," << y;

    layer.Reset();
    EXPECT_TRUE(layer.m_bEmpty);
    EXPECT_FALSE(layer.m_image.IsValid());
    EXPECT_FALSE(layer.m_image.AlphaIsValid());
}

// Either plane refused, the colours or the alpha: Create says so, and the
// layer is left not built rather than sized without pixels behind it.
TEST(CLayerImage, CreateThatCannotHaveItsPixelsLeavesTheLayerNotBuilt)
{
    // skip counts the allocations let through before one fails. A skip of 0 fails the first
    // allocation (the colours), and 1 lets the colours through and fails the alpha plane.
    const struct {
        const char* plane;
        long skip;
    } cases[] = {{"colours", 0}, {"alpha", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plane);
        CLayerImage layer;
        // The layer is built first, so the test shows that a failed Create empties a layer that
        // held pixels.
        BuildOpaque(layer, 3, 3, kRed);
        {
            FailingAllocation failure(c.skip, 40 * 30);   // the alpha plane's size; the colours take three times that
            EXPECT_THROW(layer.Create(40, 30), std::bad_alloc);
            EXPECT_TRUE(failure.Failed());
        }
        EXPECT_TRUE(layer.m_bEmpty);
        EXPECT_FALSE(layer.m_image.IsValid());
        EXPECT_FALSE(layer.m_image.AlphaIsValid());
        Surface surface(8, 8, kBlack);
        EXPECT_FALSE(layer.DrawCentred(&surface.dc));

        // The FailingAllocation scope has ended here, so allocation works again.
        EXPECT_TRUE(layer.Create(40, 30)) << "memory back, the layer is built";
        EXPECT_EQ(layer.m_image.GetWidth(), 40);
    }
}

TEST(CLayerImage, SetPixelCountsRowsFromTheTop)
{
    CLayerImage layer;
    layer.Create(4, 3);
    layer.SetPixel(0, 0, 1, 10, 20, 30);

    // CxImage stores rows bottom-up. Writing at row 0 from the top of a 3-high layer lands at
    // stored row 3 - 1 - 0 = 2. PixelAt counts from the top, so its row 2 is still black.
    const RGBQUAD stored = layer.m_image.GetPixelColor(0, 2, true);
    EXPECT_EQ(stored.rgbRed, 10);
    EXPECT_EQ(stored.rgbGreen, 20);
    EXPECT_EQ(stored.rgbBlue, 30);
    EXPECT_EQ(PixelAt(layer.m_image, 0, 2), kBlack);
}

// A layer is reused from one composition to the next: an opaque write must
// undo an earlier transparent one, or old holes stay in the new picture.
TEST(CLayerImage, AnOpaqueWriteMakesATransparentPixelOpaqueAgain)
{
    CLayerImage layer;
    layer.Create(3, 3);
    layer.SetPixel(1, 1, 1, 1, 2, 3);
    // The transparent write changes only the alpha and keeps the earlier colour (1, 2, 3), as the
    // next check shows.
    layer.SetPixel(1, 1, 0, 9, 9, 9);
    EXPECT_EQ(layer.m_image.AlphaGet(1, 1), 0);
    EXPECT_EQ(PixelAt(layer.m_image, 1, 1), RGB(1, 2, 3)) << "a transparent write keeps the colour";

    layer.SetPixel(1, 1, 1, 40, 50, 60);
    EXPECT_EQ(PixelAt(layer.m_image, 1, 1), RGB(40, 50, 60));
    EXPECT_EQ(layer.m_image.AlphaGet(1, 1), 255);
}

TEST(CLayerImage, SetPixelOutsideTheLayerWritesNothing)
{
    // Each point is one step past one edge of the 4 x 3 layer, and the last uses the extremes of
    // int to catch index arithmetic that could overflow.
    const POINT outside[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {INT_MIN, INT_MAX}};
    CLayerImage layer;
    layer.Create(4, 3);
    for (const POINT& p : outside) {
        layer.SetPixel(p.x, p.y, 1, 255, 255, 255);
        layer.SetPixel(p.x, p.y, 0, 0, 0, 0);
    }
    EXPECT_EQ(ChangedInImage(layer.m_image, kBlack), kNothing);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(layer.m_image.AlphaGet(x, y), 255);
}

// The preview and the placement must cover the same pixels, or what the
// user sees floating is not what lands in the image.
struct FootprintCase {
    int width;
    int height;
    POINT centre;
    RECT covered;   // right and bottom inclusive
};

class LayerFootprint : public testing::TestWithParam<FootprintCase> {};

TEST_P(LayerFootprint, PreviewAndPlacementCoverTheSamePixels)
{
    const FootprintCase& c = GetParam();
    CLayerImage layer;
    BuildOpaque(layer, c.width, c.height, kRed);
    layer.m_x = c.centre.x;
    layer.m_y = c.centre.y;

    Surface surface(20, 20, kBlack);
    EXPECT_TRUE(layer.DrawCentred(&surface.dc));
    EXPECT_EQ(ChangedOnSurface(surface, kBlack), c.covered);

    CImageBuffer target;
    FillImage(target, 20, 20, kBlack);
    EXPECT_TRUE(layer.CompositeInto(&target, c.centre.x, c.centre.y));
    EXPECT_EQ(ChangedInImage(target.m_image, kBlack), c.covered);
}

// The left edge is the centre minus width / 2. A width of 5 at x 10 covers 8 to 12. A width of 4
// covers 8 to 11, one more before the centre than after. A 5 x 4 layer at (3, 15) covers x 1 to 5
// and y 13 to 16.
INSTANTIATE_TEST_SUITE_P(Sizes, LayerFootprint, testing::Values(
    FootprintCase{5, 5, {10, 10}, {8, 8, 12, 12}},
    FootprintCase{4, 4, {10, 10}, {8, 8, 11, 11}},
    FootprintCase{5, 4, {3, 15}, {1, 13, 5, 16}},
    FootprintCase{1, 1, {0, 19}, {0, 19, 0, 19}}));

TEST(CLayerImage, CompositeWritesOnlyOpaqueColoursAndKeepsTheTargetsAlpha)
{
    CLayerImage layer;
    BuildOpaque(layer, 3, 3, kRed);
    // The centre cell is made transparent, so it must leave the target's black pixel in place.
    layer.SetPixel(1, 1, 0, 0, 0, 0);

    CImageBuffer target;
    FillImage(target, 5, 5, kBlack);
    target.m_image.AlphaCreate();
    // A target alpha of 77 everywhere must survive the composite, including under the opaque
    // cells.
    target.m_image.AlphaSet(77);

    layer.CompositeInto(&target, 2, 2);
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            EXPECT_EQ(PixelAt(target.m_image, x, y), (x == 2 && y == 2) ? kBlack : kRed) << x << "," << y;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(target.m_image.AlphaGet(x, y), 77);
}

TEST(CLayerImage, FullyTransparentLayerLeavesTheTargetUnchanged)
{
    CLayerImage layer;
    layer.Create(3, 3);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            layer.SetPixel(x, y, 0, 0, 0, 0);

    CImageBuffer target;
    FillImage(target, 5, 5, kBlack);
    layer.CompositeInto(&target, 2, 2);
    EXPECT_EQ(ChangedInImage(target.m_image, kBlack), kNothing);
}

// A layer larger than its target, or centred off it, writes only the part
// that overlaps; positions near the ends of the int range must not wrap
// round onto the image.
struct ClipCase {
    int size;
    POINT centre;
    RECT written;
};

class LayerClipping : public testing::TestWithParam<ClipCase> {};

TEST_P(LayerClipping, WritesOnlyWhereTheLayerOverlapsTheTarget)
{
    const ClipCase& c = GetParam();
    CLayerImage layer;
    BuildOpaque(layer, c.size, c.size, kRed);

    CImageBuffer target;
    FillImage(target, 4, 4, kBlack);
    layer.CompositeInto(&target, c.centre.x, c.centre.y);
    EXPECT_EQ(ChangedInImage(target.m_image, kBlack), c.written);
}

// A size of 3 at (0, 0) spans -1 to 1 and is clipped to 0 to 1. At (-1, 1) only column 0 remains,
// and at (-2, 1) nothing overlaps. A size of 7 at (1, 2) spans -2 to 4 by -1 to 5 and is clipped
// to the whole 4 x 4 target. At INT_MAX, adding half the size would wrap to negative values, so
// such centres must write nothing.
INSTANTIATE_TEST_SUITE_P(Positions, LayerClipping, testing::Values(
    ClipCase{3, {0, 0}, {0, 0, 1, 1}},
    ClipCase{3, {3, 3}, {2, 2, 3, 3}},
    ClipCase{3, {-1, 1}, {0, 0, 0, 2}},
    ClipCase{3, {-2, 1}, kNothing},
    ClipCase{3, {100, 100}, kNothing},
    ClipCase{7, {1, 2}, {0, 0, 3, 3}},
    ClipCase{3, {INT_MAX, 1}, kNothing},
    ClipCase{3, {INT_MIN, INT_MIN}, kNothing},
    ClipCase{3, {1, INT_MAX}, kNothing}));
