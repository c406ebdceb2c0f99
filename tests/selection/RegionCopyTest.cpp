// Copying a selection into the blend solver: the grid of cells, their
// numbering and colours, the outline, the origin and the refusals.

#include "CFreeSelector.h"
#include "CPolygonSelector.h"
#include "CRectangleSelector.h"
#include "RegionCopy.h"
#include "SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace selectiontest;

namespace {

// Checks how each selector copies its selection into a CBlendSolver region. Each test drives a
// selector through mouse steps with Drive and then calls CopyRegion with a source image and the
// solver. It then reads back the region's grid, cell numbering, colours, outline and origin. Grid
// cases compare a whole hand-checked picture. Refusal cases use Snapshot to check that a failed
// copy leaves the region from an earlier successful copy in place. Overlap cases count 4-connected
// interior groups, and edge cases put the box partly outside a 20 by 15 image and expect black
// there.
std::vector<Step> RectangleDrag(POINT from, POINT to)
{
    return {{Mouse::LDown, from, true}, {Mouse::LUp, to, true}};
}

// Each test gets one 40 by 40 source image and one solver. Tests that copy twice compare the
// solver before and after the second copy.
class RegionCopy : public testing::Test {
protected:
    RegionCopy() { MakeSourceImage(m_image, 40, 40); }

    // Drive must run first, because CopyRegion reads the selection that the steps left behind. A
    // selector given no steps is one of the refusal cases below.
    bool Copy(CSelector& selector, const std::vector<Step>& steps)
    {
        Drive(selector, steps);
        return selector.CopyRegion(&m_image, &m_solver);
    }

    CImageBuffer m_image;
    CBlendSolver m_solver;
};

// ------------------------------------------------------- hand-checked grids

struct GridCase {
    const char* name;
    std::function<std::unique_ptr<CSelector>()> make;
    std::vector<Step> steps;
    POINT topLeft;                       // image pixel of grid cell (0, 0)
    std::vector<std::string> picture;    // see GridPicture
    // The expected outline is the selection's points, closed by repeating the first one, in every
    // case below.
    std::vector<POINT> outline;
    // In every case below the expected origin is the middle of the box, rounded up when it falls
    // between pixels: x 10 to 13 gives 12, and y 20 to 25 gives 23.
    POINT origin;
};

class RegionCopyGrid : public RegionCopy, public testing::WithParamInterface<GridCase> {};

TEST_P(RegionCopyGrid, FillsExpectedGrid)
{
    const GridCase& tc = GetParam();
    const auto selector = tc.make();
    ASSERT_TRUE(Copy(*selector, tc.steps));

    EXPECT_EQ(GridPicture(m_solver), tc.picture);
    EXPECT_EQ(GridInvariantFault(m_solver), "");
    EXPECT_EQ(m_solver.Region().Outline(), tc.outline);
    EXPECT_EQ(m_solver.Region().Origin(), tc.origin);
    EXPECT_TRUE(m_solver.Region().Composable());

    // Boundary and interior cells carry their pixel's colour; outside ones none.
    for (int x = 0; x < m_solver.Region().Width(); ++x)
        for (int y = 0; y < m_solver.Region().Height(); ++y) {
            const BlendCell& cell = m_solver.Region().Cell(x, y);
            // Zero-initialised, so a cell outside the selection must hold black in every channel.
            RGBQUAD expected{};
            if (cell.index != CELL_OUTSIDE)
                expected = SourceColour(tc.topLeft.x + x, tc.topLeft.y + y);
            EXPECT_EQ(cell.red, expected.rgbRed) << "cell " << x << ", " << y;
            EXPECT_EQ(cell.green, expected.rgbGreen) << "cell " << x << ", " << y;
            EXPECT_EQ(cell.blue, expected.rgbBlue) << "cell " << x << ", " << y;
        }
}

// Each picture string is one grid row: '#' is boundary, a digit is an interior cell's number and
// '.' is outside. Numbers run down each column first, so the 4 by 6 rectangle has 0 to 3 in column
// 1 and 4 to 7 in column 2. FreeTriangle is PolygonTriangle shifted by (6, 1), so the two pictures
// are the same.
const GridCase kGridCases[] = {
    {"Rectangle", Make<CRectangleSelector>, RectangleDrag({10, 20}, {13, 25}), {10, 20},
     {"####",
      "#04#",
      "#15#",
      "#26#",
      "#37#",
      "####"},
     {{10, 20}, {10, 25}, {13, 25}, {13, 20}, {10, 20}}, {12, 23}},
    {"RectangleOneInteriorCell", Make<CRectangleSelector>, RectangleDrag({5, 6}, {7, 8}), {5, 6},
     {"###",
      "#0#",
      "###"},
     {{5, 6}, {5, 8}, {7, 8}, {7, 6}, {5, 6}}, {6, 7}},
    {"RectangleOnePixelApart", Make<CRectangleSelector>, RectangleDrag({5, 6}, {6, 7}), {5, 6},
     {"##",
      "##"},
     {{5, 6}, {5, 7}, {6, 7}, {6, 6}, {5, 6}}, {6, 7}},
    {"PolygonSquare", Make<CPolygonSelector>, PolygonClicks({{10, 10}, {10, 14}, {14, 14}, {14, 10}}), {10, 10},
     {"#####",
      "#036#",
      "#147#",
      "#258#",
      "#####"},
     {{10, 10}, {10, 14}, {14, 14}, {14, 10}, {10, 10}}, {12, 12}},
    {"PolygonTriangle", Make<CPolygonSelector>, PolygonClicks({{0, 0}, {4, 0}, {0, 4}}), {0, 0},
     {"#####",
      "#02#.",
      "#1#..",
      "##...",
      "#...."},
     {{0, 0}, {4, 0}, {0, 4}, {0, 0}}, {2, 2}},
    {"FreeTriangle", Make<CFreeSelector>, FreeStroke({{6, 1}, {10, 1}, {6, 5}}), {6, 1},
     {"#####",
      "#02#.",
      "#1#..",
      "##...",
      "#...."},
     {{6, 1}, {10, 1}, {6, 5}, {6, 1}}, {8, 3}},
    {"PolygonCollinear", Make<CPolygonSelector>, PolygonClicks({{3, 7}, {9, 7}, {5, 7}}), {3, 7},
     {"#######"},
     {{3, 7}, {9, 7}, {5, 7}, {3, 7}}, {6, 7}},
    {"PolygonOnePixel", Make<CPolygonSelector>, PolygonClicks({{4, 4}, {4, 4}, {4, 4}}), {4, 4},
     {"#"},
     {{4, 4}, {4, 4}, {4, 4}, {4, 4}}, {4, 4}},
};

// Names each instance after its case, so a failure report ends in the case's name, such as
// PolygonTriangle.
INSTANTIATE_TEST_SUITE_P(Cases, RegionCopyGrid, testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ same results

TEST_F(RegionCopy, PolygonSquareEqualsRectangle)
{
    CRectangleSelector rectangle;
    ASSERT_TRUE(Copy(rectangle, RectangleDrag({10, 10}, {14, 14})));
    const RegionSnapshot fromRectangle = Snapshot(m_solver);

    // Clicks on the four corners of the box the rectangle was dragged across, so the two regions
    // must match in grid, numbering, colours, outline and origin.
    CPolygonSelector polygon;
    ASSERT_TRUE(Copy(polygon, PolygonClicks({{10, 10}, {10, 14}, {14, 14}, {14, 10}})));
    EXPECT_TRUE(Snapshot(m_solver) == fromRectangle);
}

TEST_F(RegionCopy, CopyingAgainGivesSameRegion)
{
    CFreeSelector selector;
    ASSERT_TRUE(Copy(selector, FreeStroke({{3, 3}, {30, 8}, {12, 34}, {20, 5}, {4, 25}})));
    const RegionSnapshot first = Snapshot(m_solver);
    // Calls CopyRegion directly, without Drive, so the selection is unchanged and the second copy
    // must repeat the first one exactly.
    ASSERT_TRUE(selector.CopyRegion(&m_image, &m_solver));
    EXPECT_TRUE(Snapshot(m_solver) == first);
}

// -------------------------------------------------------------- refusals

struct RefusalCase {
    const char* name;
    std::function<std::unique_ptr<CSelector>()> make;
    std::vector<Step> steps;
};

class RegionCopyRefusal : public RegionCopy, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RegionCopyRefusal, KeepsPreviousRegion)
{
    // A successful copy comes first, so the solver holds a region whose snapshot the refused copy
    // must leave untouched.
    CRectangleSelector previous;
    ASSERT_TRUE(Copy(previous, RectangleDrag({1, 2}, {6, 9})));
    const RegionSnapshot before = Snapshot(m_solver);

    const auto selector = GetParam().make();
    EXPECT_FALSE(Copy(*selector, GetParam().steps));
    EXPECT_TRUE(Snapshot(m_solver) == before);
}

// Empty steps mean a selector straight from Make with nothing drawn. The last case spans
// 4,000,000,001 pixels on each axis, which is more than an int holds, so the refusal must hold
// even when the box's width cannot fit in an int.
const RefusalCase kRefusalCases[] = {
    {"NewPolygon", Make<CPolygonSelector>, {}},
    {"NewFreeArea", Make<CFreeSelector>, {}},
    {"PolygonWithTwoVertices", Make<CPolygonSelector>, PolygonClicks({{3, 3}, {9, 9}})},
    {"PolygonAfterFirstPress", Make<CPolygonSelector>, {{Mouse::LDown, {3, 3}, true}}},
    {"FreeClickWithoutDrag", Make<CFreeSelector>, FreeStroke({{5, 5}})},
    {"FreeReleaseWithoutStroke", Make<CFreeSelector>, {{Mouse::LUp, {5, 5}, false}}},
    // Larger than any grid whose unknowns the solver can number.
    {"FreeAreaTooLarge", Make<CFreeSelector>, FreeStroke({{0, 0}, {60000, 0}, {0, 60000}})},
    {"RectangleTooLarge", Make<CRectangleSelector>, RectangleDrag({0, 0}, {60000, 60000})},
    {"RectangleAcrossTheWholeIntRange", Make<CRectangleSelector>,
     RectangleDrag({-2000000000, -2000000000}, {2000000000, 2000000000})},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegionCopyRefusal, testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A region whose matrix cannot be built is no copy: the solver keeps the
// region it held, outline, origin and matrix included.
TEST_F(RegionCopy, RegionWhoseMatrixCannotBeBuiltIsNotStored)
{
    CRectangleSelector previous;
    ASSERT_TRUE(Copy(previous, RectangleDrag({1, 2}, {6, 9})));
    const RegionSnapshot before = Snapshot(m_solver);

    // A hand-built 4 by 4 grid with a 2 by 2 interior, passed straight to StoreRegion without
    // going through a selector.
    CBlendSolver staged;
    staged.ResizeGrid(4, 4);
    // Numbered across the rows, not down the columns as the matrix needs.
    for (const POINT cell : {POINT{1, 1}, POINT{2, 1}, POINT{1, 2}, POINT{2, 2}})
        staged.SetCell(cell.x, cell.y, CELL_INTERIOR, 9, 9, 9);
    EXPECT_FALSE(StoreRegion(staged, {{0, 0}, {0, 3}, {3, 3}, {3, 0}, {0, 0}}, {2, 2}, &m_solver));
    EXPECT_TRUE(Snapshot(m_solver) == before);
}

// ---------------------------------------------------- outlines that overlap

// Interior cells as their 4-connected groups, each a list of cells.
std::vector<std::vector<POINT>> InteriorGroups(const CBlendSolver& solver)
{
    // seen is indexed [x][y], like Cell, and sized to the region's grid.
    std::vector<std::vector<bool>> seen(std::size_t(solver.Region().Width()), std::vector<bool>(std::size_t(solver.Region().Height())));
    const auto interior = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < solver.Region().Width() && y < solver.Region().Height()
            && solver.Region().Cell(x, y).index >= 0;
    };
    std::vector<std::vector<POINT>> groups;
    // Scans column by column, so each group's first cell is the first of its cells met in that
    // order; FigureEightGivesTwoInteriorParts relies on this through group.front().
    for (int x = 0; x < solver.Region().Width(); ++x)
        for (int y = 0; y < solver.Region().Height(); ++y) {
            if (!interior(x, y) || seen[std::size_t(x)][std::size_t(y)])
                continue;
            std::vector<POINT> group;
            std::vector<POINT> todo{{x, y}};
            seen[std::size_t(x)][std::size_t(y)] = true;
            while (!todo.empty()) {
                const POINT cell = todo.back();
                todo.pop_back();
                group.push_back(cell);
                // Only the four edge neighbours count, so cells that touch only at a corner fall
                // into separate groups.
                for (const POINT step : {POINT{1, 0}, POINT{-1, 0}, POINT{0, 1}, POINT{0, -1}}) {
                    const POINT next{cell.x + step.x, cell.y + step.y};
                    if (interior(next.x, next.y) && !seen[std::size_t(next.x)][std::size_t(next.y)]) {
                        seen[std::size_t(next.x)][std::size_t(next.y)] = true;
                        todo.push_back(next);
                    }
                }
            }
            groups.push_back(group);
        }
    return groups;
}

TEST_F(RegionCopy, AreaEnclosedTwiceIsOutside)
{
    // Once round a square, then once more round a smaller one inside it.
    CFreeSelector selector;
    ASSERT_TRUE(Copy(selector, FreeStroke({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0},
                                           {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}})));
    EXPECT_EQ(GridInvariantFault(m_solver), "");
    // The stroke's box starts at (0, 0), so grid cells here share the image's coordinates. The
    // cell (10, 10) lies inside both squares and is therefore enclosed twice.
    EXPECT_EQ(m_solver.Region().Cell(10, 10).index, CELL_OUTSIDE);
    // (5, 10) lies on the inner square's left side.
    EXPECT_EQ(m_solver.Region().Cell(5, 10).index, CELL_BOUNDARY);
    EXPECT_GE(m_solver.Region().Cell(2, 10).index, 0);
    EXPECT_GE(m_solver.Region().Cell(17, 10).index, 0);
    // The band between the two squares is a ring, so all of its cells form one group.
    EXPECT_EQ(InteriorGroups(m_solver).size(), 1u);
}

TEST_F(RegionCopy, SameLoopDrawnTwiceEnclosesNothing)
{
    CFreeSelector selector;
    ASSERT_TRUE(Copy(selector, FreeStroke({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0},
                                           {20, 0}, {20, 20}, {0, 20}})));
    EXPECT_EQ(GridInvariantFault(m_solver), "");
    // Every cell inside the loop is enclosed twice, so no cell is numbered at all.
    EXPECT_EQ(m_solver.Region().Unknowns(), 0);
    EXPECT_EQ(m_solver.Region().Cell(10, 10).index, CELL_OUTSIDE);
}

TEST_F(RegionCopy, FigureEightGivesTwoInteriorParts)
{
    CFreeSelector selector;
    // The stroke crosses itself at (10, 5), so one lobe spans x 0 to 10 and the other x 10 to 20.
    ASSERT_TRUE(Copy(selector, FreeStroke({{0, 0}, {20, 10}, {20, 0}, {0, 10}})));
    EXPECT_EQ(GridInvariantFault(m_solver), "");
    const auto groups = InteriorGroups(m_solver);
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& group : groups) {
        // A group's side is taken from its first cell, and every other cell must lie on the same
        // side of x = 10.
        const bool left = group.front().x < 10;
        for (const POINT cell : group)
            EXPECT_EQ(cell.x < 10, left) << "cell " << cell.x << ", " << cell.y;
    }
}

// --------------------------------------------------- past the image's edges

struct EdgeCase {
    const char* name;
    std::function<std::unique_ptr<CSelector>()> make;
    std::vector<Step> steps;
    RECT box;   // the selection's box in image pixels, right and bottom inclusive
};

// A PolygonClicks rectangle.
std::vector<Step> Corners(const RECT& box)
{
    // Clicks top-left, top-right, bottom-right and bottom-left, so the polygon's box is exactly
    // box, inclusive.
    return PolygonClicks({{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}});
}

// Not derived from the RegionCopy fixture: each case builds its own 20 by 15 image and solver.
class RegionCopyPastEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(RegionCopyPastEdges, ReadsBlackOutsideImage)
{
    const RECT& box = GetParam().box;
    CImageBuffer image;
    MakeSourceImage(image, 20, 15);
    CBlendSolver solver;
    const auto selector = GetParam().make();
    Drive(*selector, GetParam().steps);
    ASSERT_TRUE(selector->CopyRegion(&image, &solver));
    // The grid spans the whole box, inclusive: -3 to 24 gives 28 columns, and -2 to 18 gives 21
    // rows.
    ASSERT_EQ(solver.Region().Width(), box.right - box.left + 1);
    ASSERT_EQ(solver.Region().Height(), box.bottom - box.top + 1);
    EXPECT_EQ(GridInvariantFault(solver), "");

    for (int x = 0; x < solver.Region().Width(); ++x)
        for (int y = 0; y < solver.Region().Height(); ++y) {
            const BlendCell& cell = solver.Region().Cell(x, y);
            const int ix = x + box.left, iy = y + box.top;
            RGBQUAD expected{};
            // Only pixels inside the image give a colour. Selected cells beyond its edges must
            // read black, just like outside cells.
            if (cell.index != CELL_OUTSIDE && ix >= 0 && iy >= 0 && ix < 20 && iy < 15)
                expected = SourceColour(ix, iy);
            // ASSERT rather than EXPECT, so a wrong mask stops the test at its first wrong cell
            // instead of reporting every cell after it.
            ASSERT_EQ((std::vector<int>{cell.red, cell.green, cell.blue}),
                      (std::vector<int>{expected.rgbRed, expected.rgbGreen, expected.rgbBlue}))
                << "cell " << x << ", " << y;
        }
}

// Boxes 16 pixels wide that end on the image's last column or row, or one
// past it: the mask reads whole runs of a row where they lie in the image.
const EdgeCase kEdgeCases[] = {
    {"Rectangle", Make<CRectangleSelector>, RectangleDrag({-3, -2}, {24, 18}), {-3, -2, 24, 18}},
    {"Polygon", Make<CPolygonSelector>, Corners({-3, -2, 24, 18}), {-3, -2, 24, 18}},
    {"FreeArea", Make<CFreeSelector>, FreeStroke({{-3, 5}, {10, -2}, {24, 7}, {12, 18}}), {-3, -2, 24, 18}},
    {"EndingOnTheLastColumn", Make<CPolygonSelector>, Corners({4, 3, 19, 10}), {4, 3, 19, 10}},
    {"OneColumnPastTheRight", Make<CPolygonSelector>, Corners({5, 3, 20, 10}), {5, 3, 20, 10}},
    {"OneColumnPastTheLeft", Make<CPolygonSelector>, Corners({-1, 3, 14, 10}), {-1, 3, 14, 10}},
    {"RowsOnBothSidesOfTheBottom", Make<CPolygonSelector>, Corners({2, 10, 17, 15}), {2, 10, 17, 15}},
    {"RowsOnBothSidesOfTheTop", Make<CPolygonSelector>, Corners({2, -1, 17, 4}), {2, -1, 17, 4}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegionCopyPastEdges, testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
