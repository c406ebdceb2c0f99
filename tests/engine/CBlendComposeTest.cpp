#include "CBlendSolver.h"
#include "CImageBuffer.h"
#include "CLayerImage.h"
#include "CLayerWriter.h"
#include "ExactBlend.h"
#include "InjectedSolveFailure.h"
#include "LayerTestImages.h"
#include "RegionPicture.h"
#include "TestRegions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using layertest::FillImage;
using layertest::PixelAt;

namespace {

struct LayerPixel {
    bool opaque;
    COLORREF colour;
};

LayerPixel LayerAt(const CLayerImage& layer, int x, int y)
{
    const int row = layer.m_image.GetHeight() - 1 - y;
    return {layer.m_image.AlphaGet(x, row) != 0, PixelAt(layer.m_image, x, y)};
}

// A target whose pixel (x, y) from the top is colour(x, y).
void PaintImage(CImageBuffer& target, int width, int height, const std::function<COLORREF(int, int)>& colour)
{
    FillImage(target, width, height, RGB(0, 0, 0));
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            target.m_image.SetPixelColor(x, height - 1 - y, colour(x, y));
    }
}

// Compose once into a fresh layer at the centre of a target of the region's size.
struct Composition {
    CLayerImage layer;
    CImageBuffer target;
    POINT centre{};
};

void ComposeCentred(CBlendSolver& solver, Composition& c, BlendMode mode)
{
    c.centre = POINT{solver.Region().Width() / 2, solver.Region().Height() / 2};
    solver.Compose(&c.layer, mode, &c.target, &c.centre);
}

void ExpectFullyTransparent(const CLayerImage& layer, int w, int h)
{
    ASSERT_FALSE(layer.m_bEmpty);
    ASSERT_EQ(layer.m_image.GetWidth(), w);
    ASSERT_EQ(layer.m_image.GetHeight(), h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            EXPECT_FALSE(LayerAt(layer, x, y).opaque) << x << "," << y;
    }
}

// Red, green and blue of every interior pixel, in grid order.
std::vector<COLORREF> InteriorColours(const CBlendSolver& solver, const CLayerImage& layer)
{
    std::vector<COLORREF> colours;
    for (int x = 0; x < solver.Region().Width(); ++x) {
        for (int y = 0; y < solver.Region().Height(); ++y) {
            if (solver.Region().Cell(x, y).index >= 0)
                colours.push_back(LayerAt(layer, x, y).colour);
        }
    }
    return colours;
}

} // namespace

// ---------------------------------------------------------------------------
// Normal

TEST(ComposeNormal, CopiesTheInteriorAndLeavesTheRestTransparent)
{
    CBlendSolver solver;
    FillRegion(solver, {"..#..",
                        ".#o#.",
                        "#ooo#",
                        ".###."},
               [](int x, int y) { return RGBQUAD{BYTE(x), BYTE(y), BYTE(10 * x + y), 0}; });
    CLayerImage layer;
    const POINT pos{40, 50};
    solver.Compose(&layer, BLEND_NORMAL, nullptr, &pos);   // the target is not read

    EXPECT_EQ(layer.m_x, 40);
    EXPECT_EQ(layer.m_y, 50);
    ASSERT_EQ(layer.m_image.GetWidth(), 5);
    ASSERT_EQ(layer.m_image.GetHeight(), 4);
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 4; ++y) {
            const BlendCell& cell = solver.Region().Cell(x, y);
            const LayerPixel pixel = LayerAt(layer, x, y);
            EXPECT_EQ(pixel.opaque, cell.index >= 0) << x << "," << y;
            if (pixel.opaque) {
                EXPECT_EQ(pixel.colour, RGB(10 * x + y, BYTE(y), BYTE(x)));
            }
        }
    }
}

// Whichever mode built the layer, Normal gives the region's own colours
// wherever it is composed; a layer Normal built itself only moves.
TEST(ComposeNormal, GivesTheRegionsOwnColoursWhicheverModeBuiltTheLayer)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(5, 5), NoiseColour);
    Composition own;
    const POINT anywhere{0, 0};
    solver.Compose(&own.layer, BLEND_NORMAL, nullptr, &anywhere);
    const std::vector<COLORREF> sourceColours = InteriorColours(solver, own.layer);

    for (BlendMode first : {BLEND_NORMAL, BLEND_SEAMLESS, BLEND_ENGRAVE}) {
        Composition c;
        FillImage(c.target, 9, 9, RGB(30, 60, 90));
        c.centre = POINT{4, 4};
        solver.Compose(&c.layer, first, &c.target, &c.centre);

        const POINT elsewhere{1000, -7};
        EXPECT_TRUE(solver.Compose(&c.layer, BLEND_NORMAL, nullptr, &elsewhere));
        EXPECT_EQ(c.layer.m_x, 1000);
        EXPECT_EQ(c.layer.m_y, -7);
        EXPECT_EQ(InteriorColours(solver, c.layer), sourceColours) << "first mode " << int(first);
    }
}

// ---------------------------------------------------------------------------
// Seamless and Engrave on one interior cell ringed by four boundary cells

struct SingleCellCase {
    const char* what;
    BlendMode mode;
    BYTE source, sourceRing;   // the centre cell and its four neighbours
    BYTE target, targetRing;   // the target under them
    BYTE expected;
};

void PrintTo(const SingleCellCase& c, std::ostream* os)
{
    *os << c.what;
}

class SingleCell : public testing::TestWithParam<SingleCellCase> {};

TEST_P(SingleCell, SolvesTheFivePointEquation)
{
    const SingleCellCase& c = GetParam();
    CBlendSolver solver;
    FillRegion(solver, Rectangle(3, 3),
               [&](int x, int y) { return Grey(x == 1 && y == 1 ? c.source : c.sourceRing); });
    Composition comp;
    PaintImage(comp.target, 3, 3, [&](int x, int y) {
        const BYTE v = x == 1 && y == 1 ? c.target : c.targetRing;
        return RGB(v, v, v);
    });
    ComposeCentred(solver, comp, c.mode);

    const LayerPixel centre = LayerAt(comp.layer, 1, 1);
    EXPECT_TRUE(centre.opaque);
    EXPECT_EQ(centre.colour, RGB(c.expected, c.expected, c.expected));
    EXPECT_FALSE(LayerAt(comp.layer, 0, 1).opaque);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SingleCell,
    testing::Values(
        // 180 + 200 - 100 = 280, clamped
        SingleCellCase{"SeamlessClampsHigh", BLEND_SEAMLESS, 200, 100, 180, 0, 255},
        SingleCellCase{"SeamlessKeepsTheGradient", BLEND_SEAMLESS, 100, 120, 50, 0, 30},
        SingleCellCase{"SeamlessClampsLow", BLEND_SEAMLESS, 10, 200, 50, 0, 0},
        // s = 3, t = -3: a tie takes the target's -3
        SingleCellCase{"EngraveTieTakesTheTarget", BLEND_ENGRAVE, 100, 97, 100, 103, 97},
        // s = -10, t = 4: the stronger, negative source difference wins
        SingleCellCase{"EngraveStrongerSourceWins", BLEND_ENGRAVE, 90, 100, 100, 96, 90},
        // s = 2, t = -6: the target's texture shows through
        SingleCellCase{"EngraveStrongerTargetWins", BLEND_ENGRAVE, 100, 98, 100, 106, 94},
        SingleCellCase{"AnyOtherModeIsEngrave", BlendMode(7), 100, 97, 100, 103, 97}),
    [](const testing::TestParamInfo<SingleCellCase>& info) { return info.param.what; });

TEST(ComposeConversion, RoundsHalfUpAndClamps)
{
    const double tie = CSolvePolicy::TieWidth(0.0);
    const struct {
        double value;
        double tieWidth;
        int expected;
    } cases[] = {{254.5, tie, 255}, {254.49, tie, 254}, {0.5, tie, 1}, {0.49, tie, 0}, {-0.7, tie, 0},
                 {-3, tie, 0}, {300, tie, 255}, {127.5, tie, 128}, {NAN, tie, 0}, {1e300, tie, 255},
                 {-1e300, tie, 0},
                 // a half that a solver's last bits put just below still rounds up
                 {127.5 - 1e-10, 1e-9, 128}, {0.5 - 1e-10, 1e-9, 1}, {127.5 - 0.5 * tie, tie, 128},
                 // a value that lies below a half by more than the solve's error does not
                 {127.5 - 1e-10, tie, 127}, {127.5 - 1e-6, 1e-7, 127}};
    for (const auto& c : cases)
        EXPECT_EQ(CLayerWriter::ToChannel(c.value, c.tieWidth), c.expected) << c.value << " within " << c.tieWidth;
}

TEST(ComposeConversion, TheTieWidthFollowsTheErrorDownToWhatADoubleHolds)
{
    EXPECT_LT(CSolvePolicy::TieWidth(0.0), 1e-11) << "narrower than the nearest misses of a half to decide";
    EXPECT_GT(CSolvePolicy::TieWidth(0.0), 1e-13) << "wider than a double's rounding near 255";
    EXPECT_GT(CSolvePolicy::TieWidth(1e-9), 1e-9);
    EXPECT_LT(CSolvePolicy::TieWidth(1e-9), 1e-7);
}

// ---------------------------------------------------------------------------
// Whole regions

TEST(ComposeRegion, UniformSourceOnUniformTargetGivesTheTarget)
{
    // The large one is solved with its colour planes side by side.
    for (const Picture& region : {IrregularRegion(), Rectangle(150, 150)}) {
        CBlendSolver solver;
        FillRegion(solver, region, [](int, int) { return RGBQUAD{40, 140, 240, 0}; });
        for (BlendMode mode : {BLEND_SEAMLESS, BLEND_ENGRAVE}) {
            Composition c;
            FillImage(c.target, solver.Region().Width() + 1, solver.Region().Height() + 1, RGB(17, 99, 201));
            ComposeCentred(solver, c, mode);
            for (COLORREF colour : InteriorColours(solver, c.layer))
                ASSERT_EQ(colour, RGB(17, 99, 201)) << "mode " << int(mode) << ", " << solver.Region().Unknowns() << " unknowns";
        }
    }
}

// The same equations set up straight from the definition and solved apart
// from the engine, each value rounded as its exact value rounds.
namespace {

CellColour TargetUnder(const CImageBuffer& target, POINT centre, int w, int h)
{
    return [&target, centre, w, h](int x, int y) {
        const COLORREF t = PixelAt(target.m_image, centre.x - w / 2 + x, centre.y - h / 2 + y);
        return RGBQUAD{GetBValue(t), GetGValue(t), GetRValue(t), 0};
    };
}

std::vector<COLORREF> ReferenceBlend(const Picture& rows, const CellColour& source, const CImageBuffer& target,
                                     POINT centre, BlendMode mode)
{
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    std::vector<COLORREF> colours;
    for (const auto& u : exactblend::Solve(rows, source, TargetUnder(target, centre, w, h), mode))
        colours.push_back(RGB(exactblend::Round(u[0]), exactblend::Round(u[1]), exactblend::Round(u[2])));
    return colours;
}

} // namespace

TEST(ComposeRegion, AgreesWithAnExactSolutionOfTheSameEquations)
{
    const Picture region = IrregularRegion();
    CBlendSolver solver;
    FillRegion(solver, region, NoiseColour);
    ASSERT_GT(solver.Region().Unknowns(), 250);

    CImageBuffer target;
    PaintImage(target, 50, 40, [](int x, int y) {
        return RGB(BYTE(128 + 100 * std::sin(x * 0.3)), BYTE(3 * y), Noise(x, y, 9));
    });
    // Two positions in turn: the second compose reuses the first one's factor.
    for (BlendMode mode : {BLEND_SEAMLESS, BLEND_ENGRAVE}) {
        CLayerImage layer;
        for (POINT centre : {POINT{20, 15}, POINT{28, 22}}) {
            solver.Compose(&layer, mode, &target, &centre);
            EXPECT_EQ(InteriorColours(solver, layer), ReferenceBlend(region, NoiseColour, target, centre, mode))
                << "mode " << int(mode) << " at " << centre.x << "," << centre.y;
        }
    }
}

// ---------------------------------------------------------------------------
// The multigrid path against the factorisation: the same pixels, on regions
// whose shapes make iterative solvers struggle

namespace {

struct ShapeCase {
    const char* name;
    Picture (*make)();
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathsAgree : public testing::TestWithParam<ShapeCase> {};

} // namespace

TEST_P(PathsAgree, TheMultigridPathGivesTheFactorisationsPixels)
{
    const Picture region = GetParam().make();
    CBlendSolver iterative, direct;
    FillRegion(iterative, region, NoiseColour);
    FillRegion(direct, region, NoiseColour);
    direct.UseDirectSolverOnly(true);
    ASSERT_GT(iterative.Region().Unknowns(), 0);

    CImageBuffer target;
    const int w = iterative.Region().Width(), h = iterative.Region().Height();
    PaintImage(target, w + 40, h + 40, [](int x, int y) {
        return RGB(BYTE(128 + 100 * std::sin(x * 0.21) * std::cos(y * 0.13)), BYTE(2 * x + y), Noise(x, y, 9));
    });
    for (BlendMode mode : {BLEND_SEAMLESS, BLEND_ENGRAVE}) {
        CLayerImage fast, exact;
        // A paste moving over the target: each compose starts from the last.
        for (POINT centre : {POINT{w / 2 + 20, h / 2 + 20}, POINT{w / 2 + 21, h / 2 + 19}, POINT{w / 2 + 3, h / 2 + 37}}) {
            ASSERT_TRUE(iterative.Compose(&fast, mode, &target, &centre));
            ASSERT_TRUE(direct.Compose(&exact, mode, &target, &centre));
            ASSERT_FALSE(iterative.LastSolve().factorised) << "the pixels must be the iteration's own";
            for (int x = 0; x < w; ++x) {
                for (int y = 0; y < h; ++y) {
                    const LayerPixel a = LayerAt(fast, x, y), b = LayerAt(exact, x, y);
                    ASSERT_EQ(a.opaque, b.opaque) << x << "," << y;
                    if (a.opaque) {
                        ASSERT_EQ(a.colour, b.colour) << "mode " << int(mode) << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PathsAgree,
                         testing::Values(ShapeCase{"Irregular", IrregularRegion}, ShapeCase{"Star", [] { return Star(90); }},
                                         ShapeCase{"BowTie", BowTie}, ShapeCase{"Corridors", Corridors},
                                         ShapeCase{"SeparateParts", SeparateParts}, ShapeCase{"WavyLoop", WavyLoop},
                                         ShapeCase{"Rectangle", [] { return Rectangle(400, 260); }}),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Values a hair from a half: in a narrow part of a region a cell's value is
// nearly fixed by its neighbours, and the rest of the region moves it by an
// amount that shrinks exponentially with the distance. Such a value must
// round as the exact one does, and an exact half still rounds up.

namespace {

// Two blocks joined by a corridor one cell wide, a spike one cell wide down
// from the second block, and a lone cell. Along the corridor and the spike
// the source is one level brighter on one side (and under the spike's tip),
// which makes each cell's value nearly 149.5; the blocks, over a darker
// target, pull it below by amounts that shrink fourfold per cell, from
// 1e-7 down to 3e-11 in the middle. The lone cell's value is exactly 150.5.
struct NarrowParts {
    int block;   // side of each block
    int corridor = 40, spike = 36;   // their lengths
    bool lone = true;                // whether the lone cell is there

    int Width() const { return 2 * block + corridor + 4; }
    int Height() const { return block + spike + 4; }
    int CorridorRow() const { return 2 + block / 2; }
    int SpikeColumn() const { return 2 + block + corridor + block / 2; }
    POINT Lone() const { return {10, 2 + block + 10}; }

    bool InCorridor(int x, int y) const { return y == CorridorRow() && x >= 2 + block && x < 2 + block + corridor; }
    bool InSpike(int x, int y) const { return x == SpikeColumn() && y >= 2 + block && y < 2 + block + spike; }
    bool Interior(int x, int y) const
    {
        const bool rows = y >= 2 && y < 2 + block;
        const bool first = x >= 2 && x < 2 + block, second = x >= 2 + block + corridor && x < 2 + 2 * block + corridor;
        return (rows && (first || second)) || InCorridor(x, y) || InSpike(x, y)
               || (lone && x == Lone().x && y == Lone().y);
    }
    Picture Region() const
    {
        return RegionFrom(Width(), Height(), [this](int x, int y) { return Interior(x, y); });
    }
    RGBQUAD Source(int x, int y) const
    {
        const bool brighter = InCorridor(x, y + 1) || InSpike(x + 1, y) || (InSpike(x, y - 1) && !InSpike(x, y));
        const bool darker = (x == Lone().x - 1 && y == Lone().y) || (x == Lone().x && y == Lone().y - 1);
        return Grey(brighter ? 101 : darker ? 99 : 100);
    }
    COLORREF Target(int x, int y) const
    {
        const BYTE v = (x >= 2 + block && x < 2 + block + corridor) || y >= 2 + block ? 150 : 140;
        return RGB(v, v, v);
    }
};

} // namespace

TEST(ComposeNearHalves, EveryValueRoundsAsItsExactValueDoes)
{
    // The larger one is solved by several threads in bands.
    for (const NarrowParts parts : {NarrowParts{20}, NarrowParts{70}}) {
        const Picture region = parts.Region();
        const CellColour source = [&](int x, int y) { return parts.Source(x, y); };
        CImageBuffer target;
        PaintImage(target, parts.Width(), parts.Height(), [&](int x, int y) { return parts.Target(x, y); });
        const POINT centre{parts.Width() / 2, parts.Height() / 2};
        for (BlendMode mode : {BLEND_SEAMLESS, BLEND_ENGRAVE}) {
            SCOPED_TRACE(testing::Message() << "block " << parts.block << ", mode " << int(mode));
            // What makes the fixture: values a hair below a half, an exact
            // half, and none so near a half that a double could not tell.
            int hairs = 0, halves = 0;
            for (const auto& u : exactblend::Solve(region, source, TargetUnder(target, centre, parts.Width(), parts.Height()), mode)) {
                const long double miss = exactblend::MissOfHalf(u[0]);
                hairs += miss > 1e-11L && miss < 1e-7L && u[0] - std::floor(u[0]) < 0.5L;
                halves += miss < 1e-15L;
                ASSERT_TRUE(miss < 1e-15L || miss > 1e-11L) << static_cast<double>(u[0]);
            }
            ASSERT_GE(hairs, 20);
            ASSERT_EQ(halves, 1);

            const std::vector<COLORREF> exact = ReferenceBlend(region, source, target, centre, mode);
            for (bool direct : {false, true}) {
                CBlendSolver solver;
                FillRegion(solver, region, source);
                solver.UseDirectSolverOnly(direct);
                CLayerImage layer;
                ASSERT_TRUE(solver.Compose(&layer, mode, &target, &centre));
                EXPECT_EQ(solver.LastSolve().factorised, direct);
                EXPECT_EQ(InteriorColours(solver, layer), exact) << (direct ? "factorisation" : "multigrid");
            }
        }
    }
}

// A solve that does not converge is done again by the factorisation: the
// layer is the same.
TEST(ComposeRegion, AnUnconvergedSolveFallsBackToTheFactorisation)
{
    CBlendSolver solver;
    FillRegion(solver, IrregularRegion(), NoiseColour);
    Composition normal, fallback;
    PaintImage(normal.target, 30, 24, [](int x, int y) { return RGB(BYTE(9 * x), BYTE(7 * y), Noise(x, y, 4)); });
    PaintImage(fallback.target, 30, 24, [](int x, int y) { return RGB(BYTE(9 * x), BYTE(7 * y), Noise(x, y, 4)); });
    ComposeCentred(solver, normal, BLEND_ENGRAVE);
    CGridPoissonSolver::SimulateNonConvergence(true);
    ComposeCentred(solver, fallback, BLEND_ENGRAVE);
    CGridPoissonSolver::SimulateNonConvergence(false);
    EXPECT_EQ(InteriorColours(solver, fallback.layer), InteriorColours(solver, normal.layer));
    EXPECT_TRUE(LayerAt(fallback.layer, 11, 12).opaque);
}

// The view shows that the program is busy by this estimate: before a
// region's first blend from its size, afterwards from the time it took.
TEST(ComposeRegion, ExpectedTimeComesFromTheSizeThenFromTheLastBlend)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(300, 200), NoiseColour);
    const double bySize = solver.ExpectedComposeSeconds(BLEND_SEAMLESS);
    EXPECT_GT(bySize, 0.0);
    EXPECT_EQ(solver.ExpectedComposeSeconds(BLEND_NORMAL), 0.0) << "Normal only copies pixels";

    Composition c;
    FillImage(c.target, 300, 200, RGB(10, 20, 30));
    ComposeCentred(solver, c, BLEND_ENGRAVE);
    const double measured = solver.ExpectedComposeSeconds(BLEND_SEAMLESS);
    EXPECT_GT(measured, 0.0);
    EXPECT_NE(measured, bySize);

    FillRegion(solver, Rectangle(600, 400), NoiseColour);
    EXPECT_DOUBLE_EQ(solver.ExpectedComposeSeconds(BLEND_ENGRAVE), 4 * bySize * 598 * 398 / (4 * 298 * 198))
        << "a new region is judged by its size again";
}

TEST(ComposeRegion, WithoutInteriorCellsEveryPixelIsTransparent)
{
    CBlendSolver solver;
    FillRegion(solver, {"###",
                        "#.#",
                        "###"});
    for (BlendMode mode : {BLEND_NORMAL, BLEND_SEAMLESS, BLEND_ENGRAVE}) {
        Composition c;
        FillImage(c.target, 3, 3, RGB(1, 2, 3));
        ComposeCentred(solver, c, mode);
        ExpectFullyTransparent(c.layer, 3, 3);
    }
}

// A copy in another window replaces the region while a layer built from the
// old one floats: the next compose, in any mode, is the new region's.
TEST(ComposeRegion, ALayerBuiltFromAnEarlierRegionIsRebuilt)
{
    const struct {
        int w, h;
    } newRegions[] = {{9, 4}, {5, 5}};
    for (const auto& next : newRegions) {
        for (BlendMode mode : {BLEND_NORMAL, BLEND_SEAMLESS, BLEND_ENGRAVE}) {
            CBlendSolver solver;
            Composition c;
            FillImage(c.target, 20, 20, RGB(90, 90, 90));
            FillRegion(solver, Rectangle(5, 5), [](int, int) { return Grey(20); });
            ComposeCentred(solver, c, mode);

            FillRegion(solver, Rectangle(next.w, next.h), [](int, int) { return Grey(90); });
            const POINT centre{10, 10};
            solver.Compose(&c.layer, mode, &c.target, &centre);
            ASSERT_EQ(c.layer.m_image.GetWidth(), next.w) << "mode " << int(mode);
            ASSERT_EQ(c.layer.m_image.GetHeight(), next.h) << "mode " << int(mode);
            const LayerPixel inside = LayerAt(c.layer, next.w - 2, next.h / 2);
            EXPECT_TRUE(inside.opaque);
            EXPECT_EQ(inside.colour, RGB(90, 90, 90)) << next.w << "x" << next.h << " mode " << int(mode);
            EXPECT_FALSE(LayerAt(c.layer, next.w - 1, next.h / 2).opaque);
        }
    }
}

// A copy builds its region in a solver of its own and hands it over: what
// the solver worked out for composing the region it held must not outlive it.
TEST(ComposeRegion, ATakenRegionComposesAsInAFreshSolver)
{
    const Picture taken = {"..###..",
                           ".##o##.",
                           "##ooo##",
                           "#ooooo#",
                           "##ooo##",
                           ".##o##.",
                           "..###.."};
    CImageBuffer target;
    PaintImage(target, 9, 9, [](int x, int y) { return RGB(Noise(x, y, 4), Noise(x, y, 5), Noise(x, y, 6)); });
    const POINT centre{4, 4};
    for (BlendMode mode : {BLEND_NORMAL, BLEND_SEAMLESS, BLEND_ENGRAVE}) {
        CBlendSolver fresh;
        FillRegion(fresh, taken, NoiseColour);
        CLayerImage expected;
        ASSERT_TRUE(fresh.Compose(&expected, mode, &target, &centre));

        CBlendSolver solver;
        FillRegion(solver, Rectangle(7, 7), [](int, int) { return Grey(20); });
        CLayerImage layer;
        ASSERT_TRUE(solver.Compose(&layer, mode, &target, &centre));
        CBlendSolver staged;
        FillRegion(staged, taken, NoiseColour);
        solver.TakeRegion(staged);
        ASSERT_TRUE(solver.Compose(&layer, mode, &target, &centre));

        for (int x = 0; x < 7; ++x) {
            for (int y = 0; y < 7; ++y) {
                const LayerPixel got = LayerAt(layer, x, y);
                const LayerPixel want = LayerAt(expected, x, y);
                EXPECT_EQ(got.opaque, want.opaque) << "mode " << int(mode) << " at " << x << "," << y;
                if (want.opaque) {
                    EXPECT_EQ(got.colour, want.colour) << "mode " << int(mode) << " at " << x << "," << y;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// What cannot be blended leaves a transparent layer, never garbage

TEST(ComposeFailure, AFailedFactorisationOrSolveLeavesTheLayerTransparent)
{
    for (CSparseCholesky::Step step : {CSparseCholesky::Step::Factorise, CSparseCholesky::Step::Solve}) {
        CBlendSolver solver;
        FillRegion(solver, Rectangle(6, 6), NoiseColour);
        Composition c;
        FillImage(c.target, 6, 6, RGB(90, 90, 90));
        ComposeCentred(solver, c, BLEND_SEAMLESS);   // a good layer first
        const std::vector<COLORREF> good = InteriorColours(solver, c.layer);
        solver.CheckRegion();   // so the factor is made again

        {
            InjectedSolveFailure failure(step);
            ComposeCentred(solver, c, BLEND_SEAMLESS);
            ExpectFullyTransparent(c.layer, 6, 6);
        }
        ComposeCentred(solver, c, BLEND_SEAMLESS);   // recovers once the solver works again
        EXPECT_EQ(InteriorColours(solver, c.layer), good);
        EXPECT_TRUE(LayerAt(c.layer, 2, 3).opaque) << "the recovered layer must be visible";
    }
}

// The layer is reused while it has the grid's size: a new region in the same
// box must not keep the old region's transparent cells.
TEST(ComposeRegion, ANewRegionInTheSameBoxKeepsNoOldHoles)
{
    for (BlendMode mode : {BLEND_NORMAL, BLEND_SEAMLESS, BLEND_ENGRAVE}) {
        CBlendSolver solver;
        Composition c;
        FillImage(c.target, 7, 5, RGB(90, 90, 90));
        FillRegion(solver, {"#######",
                            "#o#.#o#",
                            "###.###",
                            "#o#.#o#",
                            "#######"}, [](int, int) { return Grey(40); });
        ComposeCentred(solver, c, mode);

        FillRegion(solver, Rectangle(7, 5), [](int, int) { return Grey(90); });
        ComposeCentred(solver, c, mode);
        for (int x = 1; x < 6; ++x) {
            for (int y = 1; y < 4; ++y)
                EXPECT_TRUE(LayerAt(c.layer, x, y).opaque) << "mode " << int(mode) << " at " << x << "," << y;
        }
    }
}

TEST(ComposeFailure, ABrokenGridIsNeverRead)
{
    struct Case {
        const char* what;
        Picture region;
    };
    // Each fault also on a later interior cell, so that a good first one
    // cannot vouch for the rest.
    const Case cases[] = {
        {"interior on the edge", {"o##", "###", "###"}},
        {"interior on the first column", {"###", "o##", "###"}},
        {"interior on the last row", {"###", "###", "#o#"}},
        {"interior next to an outside cell", {"#.#", "#o#", "###"}},
        {"later interior on the first row", {"##o#", "#o##", "####"}},
        {"later interior on the last column", {"####", "#ooo", "####"}},
        {"later interior on the last row", {"###", "#o#", "#o#"}},
        {"outside left of a later interior", {"####", "##o#", "#.o#", "####"}},
        {"outside above a later interior", {"#####", "#o#.#", "###o#", "#####"}},
        {"outside below a later interior", {"####", "#oo#", "##.#", "####"}},
        {"outside right of a later interior", {"#####", "#oo.#", "#####"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CBlendSolver solver;
        FillRegion(solver, k.region, [](int, int) { return Grey(77); });
        for (BlendMode mode : {BLEND_SEAMLESS, BLEND_ENGRAVE}) {
            Composition c;
            FillImage(c.target, solver.Region().Width(), solver.Region().Height(), RGB(5, 5, 5));
            ComposeCentred(solver, c, mode);
            ExpectFullyTransparent(c.layer, solver.Region().Width(), solver.Region().Height());
        }
    }
}

TEST(ComposeFailure, AGridChangedAfterItsMatrixIsNotBlended)
{
    // Each change leaves the matrix with four unknowns the grid no longer has.
    const signed char kinds[4] = {CELL_BOUNDARY, CELL_BOUNDARY, CELL_BOUNDARY, CELL_BOUNDARY};
    const RGBQUAD colours[4] = {};
    const std::function<void(CBlendSolver&)> changes[] = {
        [](CBlendSolver& solver) { solver.SetCell(2, 2, CELL_BOUNDARY, 1, 1, 1); },
        [&](CBlendSolver& solver) { solver.SetColumn(2, kinds, colours); },
    };
    for (const auto& change : changes) {
        CBlendSolver solver;
        FillRegion(solver, Rectangle(4, 4), [](int, int) { return Grey(77); });
        change(solver);
        Composition c;
        FillImage(c.target, 4, 4, RGB(5, 5, 5));
        ComposeCentred(solver, c, BLEND_SEAMLESS);
        ExpectFullyTransparent(c.layer, 4, 4);
    }
}

TEST(ComposeFailure, AFootprintOutsideTheTargetIsNotRead)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(5, 5), [](int, int) { return Grey(77); });
    const POINT centres[] = {{1, 2}, {2, 1}, {3, 2}, {2, 3}, {-100, -100}};
    for (const POINT& centre : centres) {
        CLayerImage layer;
        CImageBuffer target;
        FillImage(target, 5, 5, RGB(5, 5, 5));
        solver.Compose(&layer, BLEND_SEAMLESS, &target, &centre);
        ExpectFullyTransparent(layer, 5, 5);
    }
    CLayerImage layer;
    CImageBuffer empty;
    const POINT centre{2, 2};
    solver.Compose(&layer, BLEND_ENGRAVE, &empty, &centre);
    ExpectFullyTransparent(layer, 5, 5);
}

// The first solve's tolerance fixes its error (about 6e-11 at today's
// 1e-9, 2e-7 at 1e-5), and with it the band within which a value may lie
// either side of a half. A short spike holds the one value nearest a half,
// 9.5e-7 from it: far outside today's band, so it costs no refinement; inside
// a band ten times an error of 2e-7, so there it must be refined, though it
// lies neither within the error itself nor within a hundredth of the band.
TEST(ComposeNearHalves, AValueIsRefinedExactlyWhenItLiesInsideTheFirstSolvesBand)
{
    const NarrowParts parts{20, 2, 4, false};
    const Picture region = parts.Region();
    const CellColour source = [&](int x, int y) { return parts.Source(x, y); };
    CImageBuffer target;
    PaintImage(target, parts.Width(), parts.Height(), [&](int x, int y) { return parts.Target(x, y); });
    const POINT centre{parts.Width() / 2, parts.Height() / 2};
    long double nearest = 1.0L;
    for (const auto& u : exactblend::Solve(region, source, TargetUnder(target, centre, parts.Width(), parts.Height()),
                                           BLEND_ENGRAVE)) {
        for (long double value : u)
            nearest = std::min(nearest, exactblend::MissOfHalf(value));
    }
    ASSERT_GT(nearest, 9e-7L);
    ASSERT_LT(nearest, 1e-6L);
    const std::vector<COLORREF> exact = ReferenceBlend(region, source, target, centre, BLEND_ENGRAVE);

    const struct {
        const char* what;
        double tolerance;
        int refinements;
    } cases[] = {
        {"today's first solve", SolverParameters{}.tolerance, 0},
        {"a first solve to 1e-5", 1e-5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SolverParameters parameters;
        parameters.tolerance = c.tolerance;
        CBlendSolver solver(parameters);
        FillRegion(solver, region, source);
        CLayerImage layer;
        ASSERT_TRUE(solver.Compose(&layer, BLEND_ENGRAVE, &target, &centre));
        EXPECT_EQ(solver.LastSolve().refinements, c.refinements);
        EXPECT_FALSE(solver.LastSolve().factorised);
        EXPECT_EQ(InteriorColours(solver, layer), exact);
    }
}
