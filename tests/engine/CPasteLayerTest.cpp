#include "CPasteLayer.h"

#include "CBlendSolver.h"
#include "FailingAllocation.h"
#include "InjectedSolveFailure.h"
#include "LayerTestImages.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace layertest;

namespace {

constexpr COLORREF kGrey = RGB(30, 30, 30);

// The source colour of grid cell (x, y): distinct per cell, so a placement
// that lands one pixel off shows up.
COLORREF SourceColour(int x, int y)
{
    return RGB(BYTE(100 + x), BYTE(150 + y), 50);
}

// What a copy of a width x height rectangle leaves in the solver: a ring of
// boundary cells around interior cells, outline and origin of a rectangle
// whose top-left source pixel is (0, 0).
void CopyRectangle(CBlendSolver& solver, int width, int height)
{
    solver.ResizeGrid(width, height);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const COLORREF c = SourceColour(x, y);
            RGBQUAD colour;
            colour.rgbRed = GetRValue(c);
            colour.rgbGreen = GetGValue(c);
            colour.rgbBlue = GetBValue(c);
            solver.SetCellRGB(x, y, edge ? CELL_BOUNDARY : CELL_INTERIOR, &colour);
        }
    }
    solver.SetOutline({{0, 0}, {0, height - 1}, {width - 1, height - 1}, {width - 1, 0}, {0, 0}});
    solver.SetOrigin({width / 2, height / 2});
    solver.CheckRegion();
}

std::vector<COLORREF> Snapshot(const CImageBuffer& buffer)
{
    std::vector<COLORREF> pixels;
    for (int x = 0; x < buffer.m_image.GetWidth(); ++x)
        for (int y = 0; y < buffer.m_image.GetHeight(); ++y)
            pixels.push_back(PixelAt(buffer.m_image, x, y));
    return pixels;
}

// A target whose colours change from pixel to pixel, so that Normal,
// Seamless and Engrave all give different pixels over it.
void FillPattern(CImageBuffer& buffer)
{
    FillImage(buffer, 20, 20, kGrey);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            buffer.m_image.SetPixelColor(x, y, RGB(BYTE(7 * x * y), BYTE(40 + 9 * x), BYTE(200 - 8 * y)));
}

const char* ModeName(BlendMode mode)
{
    return mode == BLEND_NORMAL ? "Normal" : mode == BLEND_SEAMLESS ? "Seamless" : "Engrave";
}

// One document's two buffers and a paste layer armed over them, composing
// in Normal so that no solve is needed.
class PasteLayerTest : public testing::Test {
protected:
    PasteLayerTest()
    {
        FillImage(target, 20, 20, kGrey);
        layer.m_pTarget = &target;
        layer.m_pBackup = &backup;
        layer.m_nMode = BLEND_NORMAL;
    }

    void Arm(bool preview)
    {
        layer.m_bPreview = preview;
        layer.m_layerImage.Reset();
        layer.m_bArmed = true;
    }

    // A w x h region floating with its preview composed at centre.
    void FloatPreview(int w, int h, POINT centre)
    {
        CopyRectangle(solver, w, h);
        Arm(true);
        layer.MoveTo(centre);
        ASSERT_FALSE(layer.m_layerImage.m_bEmpty);
    }

    // True when every interior cell of a w x h region centred at (cx, cy)
    // shows its source colour in image and every ring cell shows ring.
    static void ExpectRegionAt(const CImageBuffer& image, int w, int h, POINT centre, COLORREF ring)
    {
        const int left = centre.x - w / 2;
        const int top = centre.y - h / 2;
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                EXPECT_EQ(PixelAt(image.m_image, left + x, top + y), edge ? ring : SourceColour(x, y))
                    << "cell " << x << "," << y;
            }
        }
    }

    CBlendSolver solver;
    CPasteLayer layer{&solver, false};
    CImageBuffer target;
    CImageBuffer backup;
};

} // namespace

TEST(CPasteLayerStart, StartsIdleWithoutTargetInSeamlessMode)
{
    CBlendSolver solver;
    CPasteLayer layer(&solver, false);
    EXPECT_EQ(layer.m_pSolver, &solver);
    EXPECT_EQ(layer.m_pTarget, nullptr);
    EXPECT_EQ(layer.m_pBackup, nullptr);
    EXPECT_FALSE(layer.m_bPreview);
    EXPECT_FALSE(layer.m_bArmed);
    EXPECT_EQ(layer.m_nMode, BLEND_SEAMLESS);
    EXPECT_TRUE(layer.m_layerImage.m_bEmpty);
    EXPECT_FALSE(layer.IsInside());
}

TEST_F(PasteLayerTest, HasRegionOnlyAfterACopyWithInteriorCells)
{
    EXPECT_FALSE(layer.HasRegion());
    CopyRectangle(solver, 3, 3);
    EXPECT_TRUE(layer.HasRegion());
    CopyRectangle(solver, 2, 5);   // all ring, nothing inside
    EXPECT_FALSE(layer.HasRegion());
    EXPECT_FALSE(CPasteLayer(nullptr, false).HasRegion());
}

// Even sizes need one free column (row) beyond the footprint; odd sizes fit
// exactly. A 0 x 0 image, a document with no picture, takes nothing.
struct FitCase {
    int regionWidth;
    int regionHeight;
    int imageWidth;
    int imageHeight;
    POINT centre;
    bool fits;
};

class PasteLayerFit : public testing::TestWithParam<FitCase> {};

TEST_P(PasteLayerFit, FitsOnlyWhereTheFootprintLiesInsideTheImage)
{
    const FitCase& c = GetParam();
    CBlendSolver solver;
    solver.ResizeGrid(c.regionWidth, c.regionHeight);
    CImageBuffer target;
    FillImage(target, c.imageWidth, c.imageHeight, kGrey);
    CPasteLayer layer(&solver, false);
    layer.m_pTarget = &target;
    layer.m_layerImage.m_x = c.centre.x;
    layer.m_layerImage.m_y = c.centre.y;
    EXPECT_EQ(layer.IsInside(), c.fits);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PasteLayerFit, testing::Values(
    FitCase{4, 3, 4, 9, {2, 4}, false},
    FitCase{4, 3, 4, 9, {1, 4}, false},
    FitCase{4, 3, 5, 9, {2, 4}, true},
    FitCase{4, 3, 5, 9, {1, 4}, false},
    FitCase{4, 3, 5, 9, {3, 4}, false},
    FitCase{3, 3, 3, 9, {1, 4}, true},
    FitCase{3, 3, 3, 9, {0, 4}, false},
    FitCase{3, 3, 3, 9, {2, 4}, false},
    FitCase{3, 4, 9, 4, {4, 2}, false},
    FitCase{3, 4, 9, 5, {4, 2}, true},
    FitCase{3, 4, 9, 5, {4, 1}, false},
    FitCase{3, 3, 9, 3, {4, 1}, true},
    FitCase{3, 3, 9, 3, {4, 2}, false},
    FitCase{3, 3, 0, 0, {0, 0}, false},
    FitCase{3, 3, 0, 0, {1, 1}, false},
    FitCase{3, 3, 9, 9, {-1, 4}, false},
    FitCase{3, 3, 9, 9, {INT_MAX, 4}, false},
    FitCase{3, 3, 9, 9, {4, INT_MAX}, false}));

TEST_F(PasteLayerTest, MoveToDoesNothingUnlessArmed)
{
    CopyRectangle(solver, 5, 5);
    layer.m_bPreview = true;
    layer.m_layerImage.m_x = 3;
    layer.m_layerImage.m_y = 4;

    EXPECT_FALSE(layer.MoveTo({10, 10}));
    EXPECT_EQ(layer.m_layerImage.m_x, 3);
    EXPECT_EQ(layer.m_layerImage.m_y, 4);
    EXPECT_TRUE(layer.m_layerImage.m_bEmpty);
}

TEST_F(PasteLayerTest, WithoutPreviewOnlyThePlacementComposes)
{
    CopyRectangle(solver, 5, 5);
    Arm(false);

    EXPECT_TRUE(layer.MoveTo({10, 10}));
    EXPECT_EQ(layer.m_layerImage.m_x, 10);
    EXPECT_EQ(layer.m_layerImage.m_y, 10);
    EXPECT_TRUE(layer.m_layerImage.m_bEmpty);

    Surface surface(20, 20, kGrey);
    EXPECT_TRUE(layer.Draw(&surface.dc));
    EXPECT_EQ(surface.dc.GetPixel(10, 10), kGrey) << "no preview image without preview";

    EXPECT_TRUE(layer.PlaceAt({10, 10}));
    EXPECT_FALSE(layer.m_layerImage.m_bEmpty);
    EXPECT_FALSE(layer.m_bArmed);
}

TEST_F(PasteLayerTest, PreviewShowsTheImageOnlyWhereTheRegionFits)
{
    FloatPreview(5, 5, {10, 10});
    Surface fitting(20, 20, kGrey);
    layer.Draw(&fitting.dc);
    EXPECT_EQ(fitting.dc.GetPixel(10, 10), SourceColour(2, 2));
    EXPECT_EQ(fitting.dc.GetPixel(9, 11), SourceColour(1, 3));

    layer.MoveTo({1, 10});
    EXPECT_EQ(layer.m_layerImage.m_x, 1);
    Surface clipped(20, 20, kGrey);
    layer.Draw(&clipped.dc);
    EXPECT_EQ(clipped.dc.GetPixel(1, 10), kGrey) << "a built image is not shown where it does not fit";
}

// A placement that would write nothing, because the region does not fit or
// cannot be blended there, leaves the image and its undo copy as they were.
TEST_F(PasteLayerTest, FailedPlacementWritesNothingAndStaysArmed)
{
    const struct {
        const char* name;
        int width;
        int height;
        BlendMode mode;
        CSparseCholesky::Step failure;
        POINT at;
        bool inside;
        CPasteLayer::Refusal refusal;
    } cases[] = {
        {"does not fit", 5, 5, BLEND_NORMAL, CSparseCholesky::Step::None, {18, 10}, false,
         CPasteLayer::Refusal::DoesNotFit},
        {"solve fails", 5, 5, BLEND_SEAMLESS, CSparseCholesky::Step::Solve, {10, 10}, true,
         CPasteLayer::Refusal::NotBlended},
        {"factorisation fails", 5, 5, BLEND_ENGRAVE, CSparseCholesky::Step::Factorise, {10, 10}, true,
         CPasteLayer::Refusal::NotBlended},
        {"no interior", 2, 5, BLEND_NORMAL, CSparseCholesky::Step::None, {10, 10}, true,
         CPasteLayer::Refusal::NotBlended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CopyRectangle(solver, c.width, c.height);
        Arm(false);
        layer.m_nMode = c.mode;
        FillImage(backup, 20, 20, RGB(1, 2, 3));
        const std::vector<COLORREF> targetBefore = Snapshot(target);
        const std::vector<COLORREF> backupBefore = Snapshot(backup);

        {
            InjectedSolveFailure failure(c.failure);
            EXPECT_FALSE(layer.PlaceAt(c.at));
        }
        EXPECT_EQ(layer.LastRefusal(), c.refusal);
        EXPECT_EQ(layer.IsInside(), c.inside);
        EXPECT_EQ(layer.m_layerImage.m_bEmpty, !c.inside) << "composed only where the region fits";
        EXPECT_TRUE(layer.m_bArmed);
        EXPECT_EQ(layer.m_layerImage.m_x, c.at.x);
        EXPECT_EQ(layer.m_layerImage.m_y, c.at.y);
        EXPECT_EQ(Snapshot(target), targetBefore);
        EXPECT_EQ(Snapshot(backup), backupBefore);
    }
}

TEST_F(PasteLayerTest, EmptyTargetTakesNoPlacementAndNoPreview)
{
    CopyRectangle(solver, 3, 3);
    CImageBuffer empty;
    layer.m_pTarget = &empty;
    Arm(true);

    EXPECT_TRUE(layer.MoveTo({1, 1}));
    EXPECT_TRUE(layer.m_layerImage.m_bEmpty);
    EXPECT_FALSE(layer.PlaceAt({1, 1}));
    EXPECT_TRUE(layer.m_bArmed);
}

// Each placement keeps exactly the image as it was just before it. The two
// footprints of a case do not overlap.
struct PlacementCase {
    int width;
    int height;
    POINT first;
    POINT second;
};

class PasteLayerPlacement : public PasteLayerTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(PasteLayerPlacement, WritesTheInteriorAndKeepsTheImageBefore)
{
    const PlacementCase& c = GetParam();
    CopyRectangle(solver, c.width, c.height);
    const std::vector<COLORREF> original = Snapshot(target);

    Arm(false);
    ASSERT_TRUE(layer.PlaceAt(c.first));
    ExpectRegionAt(target, c.width, c.height, c.first, kGrey);
    EXPECT_EQ(Snapshot(backup), original);
    EXPECT_FALSE(backup.m_bEmpty);
    const std::vector<COLORREF> afterFirst = Snapshot(target);

    Arm(false);
    ASSERT_TRUE(layer.PlaceAt(c.second));
    ExpectRegionAt(target, c.width, c.height, c.second, kGrey);
    EXPECT_EQ(Snapshot(backup), afterFirst);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PasteLayerPlacement, testing::Values(
    PlacementCase{5, 5, {4, 4}, {14, 13}},
    PlacementCase{4, 6, {2, 3}, {16, 10}},
    PlacementCase{3, 3, {1, 1}, {18, 18}}));

TEST_F(PasteLayerTest, ModeChosenWhileArmedIsTheOneComposed)
{
    // A uniform source on a uniform target: Normal keeps the source colour,
    // Seamless takes the target's.
    const COLORREF source = RGB(200, 100, 0);
    solver.ResizeGrid(3, 3);
    RGBQUAD colour;
    colour.rgbRed = GetRValue(source);
    colour.rgbGreen = GetGValue(source);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            solver.SetCellRGB(x, y, (x == 1 && y == 1) ? CELL_INTERIOR : CELL_BOUNDARY, &colour);
    solver.CheckRegion();

    const struct {
        BlendMode mode;
        COLORREF placed;
    } cases[] = {{BLEND_NORMAL, source}, {BLEND_SEAMLESS, kGrey}};
    for (const auto& c : cases) {
        FillImage(target, 9, 9, kGrey);
        Arm(false);
        layer.m_nMode = c.mode;
        ASSERT_TRUE(layer.PlaceAt({4, 4}));
        EXPECT_EQ(PixelAt(target.m_image, 4, 4), c.placed) << "mode " << int(c.mode);
    }
}

// However the layer floated before, a click places the region as the mode
// chosen at that moment composes it, and with the preview on the next move
// shows it so: a layer built in Seamless or Engrave is no Normal layer.
TEST_F(PasteLayerTest, AClickPlacesInTheModeChosenLastWhateverFloatedBefore)
{
    const BlendMode modes[] = {BLEND_NORMAL, BLEND_SEAMLESS, BLEND_ENGRAVE};
    const POINT centre{10, 9};
    for (bool preview : {false, true}) {
        for (BlendMode from : modes) {
            for (BlendMode to : modes) {
                if (from == to)
                    continue;
                SCOPED_TRACE(std::string(preview ? "preview on, " : "preview off, ") + ModeName(from) + " to "
                             + ModeName(to));
                CopyRectangle(solver, 7, 5);
                FillPattern(target);
                layer.m_nMode = to;
                Arm(false);
                ASSERT_TRUE(layer.PlaceAt(centre));
                const std::vector<COLORREF> expected = Snapshot(target);

                FillPattern(target);
                layer.m_nMode = from;
                Arm(preview);
                layer.MoveTo(centre);
                layer.m_nMode = to;
                if (preview) {
                    layer.MoveTo(centre);
                    Surface shown(20, 20, kGrey);
                    layer.Draw(&shown.dc);
                    for (int x = 1; x < 6; ++x)
                        for (int y = 1; y < 4; ++y)
                            EXPECT_EQ(shown.dc.GetPixel(7 + x, 7 + y), expected[size_t((7 + x) * 20 + 7 + y)]);
                }
                ASSERT_TRUE(layer.PlaceAt(centre));
                EXPECT_EQ(Snapshot(target), expected);
            }
        }
    }
}

// For as long as it lives, the iteration does not converge, so that the
// factorisation gives every blend.
class FactorisedBlends {
public:
    explicit FactorisedBlends(bool on) { CGridPoissonSolver::SimulateNonConvergence(on); }
    ~FactorisedBlends() { CGridPoissonSolver::SimulateNonConvergence(false); }
    FactorisedBlends(const FactorisedBlends&) = delete;
    FactorisedBlends& operator=(const FactorisedBlends&) = delete;
};

// Memory may run out at any allocation of a move or a click, the solver's
// large arrays and the factorisation's included: whichever one fails,
// nothing crashes or escapes, and a click either places exactly what it
// would have placed or leaves the image, the undo copy and the floating
// paste as they were, and says that memory ran out.
TEST_F(PasteLayerTest, RunningOutOfMemoryAnywhereInAPlacementLosesNothing)
{
    const POINT centre{10, 9};
    for (const auto& [mode, factorised] : {std::pair{BLEND_NORMAL, false}, std::pair{BLEND_SEAMLESS, false},
                                           std::pair{BLEND_ENGRAVE, false}, std::pair{BLEND_SEAMLESS, true}}) {
        for (bool preview : {false, true}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (factorised ? " by the factorisation" : "")
                         + (preview ? ", preview on" : ", preview off"));
            const FactorisedBlends direct(factorised);
            layer.m_nMode = mode;
            CopyRectangle(solver, 7, 5);
            FillPattern(target);
            const std::vector<COLORREF> original = Snapshot(target);
            Arm(preview);
            ASSERT_TRUE(layer.PlaceAt(centre));
            const std::vector<COLORREF> placed = Snapshot(target);

            constexpr long kEnoughAllocations = 100000;
            for (long skip = 0;; ++skip) {
                ASSERT_LT(skip, kEnoughAllocations);
                CopyRectangle(solver, 7, 5);   // nothing of an earlier solve to fall back on
                FillPattern(target);
                FillImage(backup, 3, 2, kGrey);
                const std::vector<COLORREF> backupBefore = Snapshot(backup);
                Arm(preview);
                bool done = false;
                bool failed = false;
                {
                    FailingAllocation failure(skip);
                    layer.MoveTo(centre);
                    done = layer.PlaceAt(centre);
                    failed = failure.Failed();
                }
                if (done) {
                    EXPECT_EQ(Snapshot(target), placed) << "allocation " << skip;
                    EXPECT_EQ(Snapshot(backup), original) << "allocation " << skip;
                } else {
                    EXPECT_EQ(layer.LastRefusal(), CPasteLayer::Refusal::OutOfMemory) << "allocation " << skip;
                    EXPECT_TRUE(layer.m_bArmed) << "allocation " << skip;
                    EXPECT_EQ(Snapshot(target), original) << "allocation " << skip;
                    ASSERT_EQ(backup.m_image.GetWidth(), 3) << "allocation " << skip;
                    EXPECT_EQ(Snapshot(backup), backupBefore) << "allocation " << skip;
                }
                if (!failed || HasFailure())
                    break;
            }
        }
    }
}

TEST_F(PasteLayerTest, CancelDropsTheLayerWhetherArmedOrNot)
{
    FloatPreview(5, 5, {10, 10});

    EXPECT_TRUE(layer.Cancel({0, 0}));
    EXPECT_FALSE(layer.m_bArmed);
    EXPECT_TRUE(layer.m_layerImage.m_bEmpty);
    EXPECT_EQ(layer.m_layerImage.m_x, 10) << "the point given to Cancel is not a centre";
    EXPECT_TRUE(layer.Cancel({0, 0}));
    EXPECT_FALSE(layer.m_bArmed);
}

// A document closed while the layer still points at its images: nothing of
// it may be read again, also from another window's repaint.
TEST_F(PasteLayerTest, ForgettingAClosedDocumentStopsEveryUseOfIt)
{
    FloatPreview(5, 5, {10, 10});

    CImageBuffer otherCurrent;
    CImageBuffer otherBackup;
    layer.ForgetTarget(&otherCurrent, &otherBackup);
    EXPECT_EQ(layer.m_pTarget, &target) << "another document's close changes nothing";
    EXPECT_TRUE(layer.m_bArmed);

    layer.ForgetTarget(&target, &backup);
    EXPECT_EQ(layer.m_pTarget, nullptr);
    EXPECT_EQ(layer.m_pBackup, nullptr);
    EXPECT_FALSE(layer.m_bArmed);
    EXPECT_FALSE(layer.IsInside());

    Surface surface(20, 20, kGrey);
    EXPECT_TRUE(layer.Draw(&surface.dc));
    EXPECT_EQ(surface.dc.GetPixel(10, 10), kGrey);

    layer.m_bArmed = true;
    EXPECT_FALSE(layer.PlaceAt({10, 10}));
    EXPECT_TRUE(layer.m_bArmed);
}

// A Copy in another window replaces the region while a larger layer image
// floats: the placement follows the new region and stays inside the image.
TEST_F(PasteLayerTest, PlacementAfterARegionChangeUsesTheNewRegion)
{
    FloatPreview(9, 9, {10, 10});
    ASSERT_EQ(layer.m_layerImage.m_image.GetWidth(), 9);

    CopyRectangle(solver, 3, 3);
    FillImage(target, 3, 3, kGrey);
    ASSERT_TRUE(layer.PlaceAt({1, 1}));
    ExpectRegionAt(target, 3, 3, {1, 1}, kGrey);
}

// The floating paste's outline: dotted, XORed, with the region's origin on
// the layer's centre.
TEST(PasteLayerOutline, IsDrawnOnTheFootprintOfAPlacementAtTheCentre)
{
    // What a copy of the rectangle from (10, 20) to (14, 26) leaves.
    CBlendSolver solver;
    solver.ResizeGrid(5, 7);
    solver.SetOrigin(POINT{12, 23});
    solver.SetOutline({{10, 20}, {10, 26}, {14, 26}, {14, 20}, {10, 20}});
    CPasteLayer layer(&solver, false);
    layer.m_layerImage.m_x = 100;
    layer.m_layerImage.m_y = 100;
    Surface surface(200, 200, RGB(0, 0, 0));
    auto lit = [&](int x, int y) { return surface.dc.GetPixel(x, y) != RGB(0, 0, 0); };

    EXPECT_TRUE(layer.Draw(&surface.dc));

    EXPECT_EQ(ChangedExtent(200, 200, lit), (RECT{98, 97, 102, 103}));
    EXPECT_EQ(surface.dc.GetPixel(98, 97), RGB(255, 255, 255));
    EXPECT_EQ(surface.dc.GetViewportOrg(), (POINT{0, 0}));   // the state is restored
    EXPECT_EQ(surface.dc.GetROP2(), R2_COPYPEN);

    layer.Draw(&surface.dc);   // XOR: a second drawing erases the first
    EXPECT_EQ(ChangedExtent(200, 200, lit), (RECT{-1, -1, -1, -1}));
}

TEST(PasteLayerOutline, WithoutPointsDrawsNothing)
{
    CBlendSolver solver;
    CPasteLayer layer(&solver, false);
    layer.m_layerImage.m_x = 10;
    layer.m_layerImage.m_y = 10;
    Surface surface(20, 20, RGB(0, 0, 0));
    EXPECT_TRUE(layer.Draw(&surface.dc));
    EXPECT_EQ(ChangedExtent(20, 20, [&](int x, int y) { return surface.dc.GetPixel(x, y) != 0; }),
              (RECT{-1, -1, -1, -1}));
}
