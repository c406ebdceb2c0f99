// How the three selectors turn mouse events into a selection.

#include "CFreeSelector.h"
#include "CPolygonSelector.h"
#include "CRectangleSelector.h"
#include "SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace selectiontest;

namespace {

// a, b and c are triangle corners; m and p lie far from them and serve as rubber-band or restart
// positions.
constexpr POINT a{2, 3}, b{8, 3}, c{2, 9}, m{50, 60}, p{30, 31};

// ---------------------------------------------------------------- rectangle

struct RectangleCase {
    // Expected state after Play, which also checks every step's repaint answer against the script.
    const char* name;
    std::vector<Step> steps;
    RECT rect;
    bool empty;
    bool tracking;
};

class RectangleMouse : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleMouse, EndsInExpectedState)
{
    const RectangleCase& tc = GetParam();
    CRectangleSelector selector;
    // Play reports a mismatched repaint answer as a non-fatal failure, so the final state is still
    // checked.
    Play(selector, tc.steps);
    EXPECT_EQ(selector.m_rect, tc.rect);
    EXPECT_EQ(selector.m_bEmpty, tc.empty);
    EXPECT_EQ(selector.m_bTracking, tc.tracking);
}

// The rectangle keeps the raw press and release corners without reordering them, as {10, 10, 4, 4}
// shows; it is empty unless the release lies strictly right of and below the press, so (10, 30)
// from (10, 10) clears but (11, 11) is accepted. A release without a press reuses the stored left
// and top, which on a new selector are (0, 0).
const RectangleCase kRectangleCases[] = {
    {"NewSelector", {}, {0, 0, 0, 0}, true, false},
    {"ClickWithoutDrag", {{Mouse::LDown, {5, 5}, true}, {Mouse::LUp, {5, 5}, true}}, {5, 5, 5, 5}, true, false},
    {"DragDownRight",
     {{Mouse::LDown, {10, 20}, true}, {Mouse::Move, {12, 22}, true}, {Mouse::LUp, {13, 25}, true}},
     {10, 20, 13, 25}, false, false},
    {"RubberBandUpLeftWhileDragging",
     {{Mouse::LDown, {10, 10}, true}, {Mouse::Move, {4, 4}, true}}, {10, 10, 4, 4}, false, true},
    {"ReleaseUpLeftClears",
     {{Mouse::LDown, {10, 10}, true}, {Mouse::Move, {4, 4}, true}, {Mouse::LUp, {4, 4}, true}},
     {10, 10, 4, 4}, true, false},
    {"ReleaseInSameColumnClears", {{Mouse::LDown, {10, 10}, true}, {Mouse::LUp, {10, 30}, true}},
     {10, 10, 10, 30}, true, false},
    {"OnePixelRightAndBelowAccepted", {{Mouse::LDown, {10, 10}, true}, {Mouse::LUp, {11, 11}, true}},
     {10, 10, 11, 11}, false, false},
    {"MovesAndRightPressWithoutDragIgnored",
     {{Mouse::Move, {7, 7}, false}, {Mouse::RDown, {9, 9}, false}}, {0, 0, 0, 0}, true, false},
    {"RightPressDuringDragIgnored",
     {{Mouse::LDown, {1, 1}, true}, {Mouse::Move, {6, 6}, true}, {Mouse::RDown, {9, 9}, false}},
     {1, 1, 6, 6}, false, true},
    {"MoveAfterReleaseIgnored",
     {{Mouse::LDown, {1, 1}, true}, {Mouse::LUp, {6, 6}, true}, {Mouse::Move, {9, 9}, false}},
     {1, 1, 6, 6}, false, false},
    {"ReleaseWithoutPressJudgedAgain",
     {{Mouse::LDown, {1, 1}, true}, {Mouse::LUp, {5, 5}, true}, {Mouse::LUp, {8, 9}, true}},
     {1, 1, 8, 9}, false, false},
    {"ReleaseWithoutPressCanClear",
     {{Mouse::LDown, {1, 1}, true}, {Mouse::LUp, {5, 5}, true}, {Mouse::LUp, {0, 9}, true}},
     {1, 1, 0, 9}, true, false},
    {"ReleaseOnNewSelectorStartsAtOrigin", {{Mouse::LUp, {4, 6}, true}}, {0, 0, 4, 6}, false, false},
    {"ReleaseOnNewSelectorLeftOfOrigin", {{Mouse::LUp, {-3, 6}, true}}, {0, 0, -3, 6}, true, false},
    {"PressDuringDragStartsAgain",
     {{Mouse::LDown, {1, 1}, true}, {Mouse::Move, {6, 6}, true}, {Mouse::LDown, {20, 21}, true},
      {Mouse::Move, {25, 29}, true}},
     {20, 21, 25, 29}, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, RectangleMouse, testing::ValuesIn(kRectangleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------- polygon and free area

enum class Kind { Polygon, Free };

// Expected points, flags and bounds for either point-list selector.
struct PointListCase {
    const char* name;
    Kind kind;
    std::vector<Step> steps;
    std::vector<POINT> points;
    bool empty;
    bool tracking;
    RECT bounds;   // m_nMinX, m_nMinY, m_nMaxX, m_nMaxY
};

// The bounds a selector holds before any point has counted towards them.
constexpr RECT kNoBounds{BOUNDS_INIT_MIN, BOUNDS_INIT_MIN, BOUNDS_INIT_MAX, BOUNDS_INIT_MAX};

// Returned through the common base so the test can read the shared fields of either kind.
std::unique_ptr<CPointListSelector> MakeSelector(Kind kind)
{
    if (kind == Kind::Polygon)
        return std::make_unique<CPolygonSelector>();
    return std::make_unique<CFreeSelector>();
}

class PointListMouse : public testing::TestWithParam<PointListCase> {};

TEST_P(PointListMouse, EndsInExpectedState)
{
    const PointListCase& tc = GetParam();
    const auto selector = MakeSelector(tc.kind);
    Play(*selector, tc.steps);
    EXPECT_EQ(selector->m_points, tc.points);
    EXPECT_EQ(selector->m_bEmpty, tc.empty);
    EXPECT_EQ(selector->m_bTracking, tc.tracking);
    // The four bound fields are packed into a RECT only to compare them in one assertion.
    EXPECT_EQ((RECT{selector->m_nMinX, selector->m_nMinY, selector->m_nMaxX, selector->m_nMaxY}), tc.bounds);
}

// A polygon press stores the point twice, the second copy being the rubber-band end that moves
// follow; bounds count vertices only, so {a, b, m} has bounds {2, 3, 8, 3}. A right press replaces
// the rubber-band end with the first vertex, and with only two vertices the closed list is empty.
// A free stroke's release appends a copy of the first point, and a release on a new free selector
// leaves it marked not empty with no points.
const PointListCase kPointListCases[] = {
    // Polygon
    {"PolygonNewIgnoresMoveRightPressAndRelease", Kind::Polygon,
     {{Mouse::Move, m, false}, {Mouse::RDown, m, false}, {Mouse::LUp, m, false}}, {}, true, false, kNoBounds},
    {"PolygonFirstPress", Kind::Polygon, {{Mouse::LDown, a, true}}, {a, a}, false, true, {2, 3, 2, 3}},
    {"PolygonRubberBandFollowsMouse", Kind::Polygon,
     {{Mouse::LDown, a, true}, {Mouse::LDown, b, true}, {Mouse::Move, m, true}}, {a, b, m}, false, true,
     {2, 3, 8, 3}},
    {"PolygonTriangleClosedByRightPress", Kind::Polygon,
     {{Mouse::LDown, a, true}, {Mouse::Move, m, true}, {Mouse::LDown, b, true}, {Mouse::LDown, c, true},
      {Mouse::Move, {-40, 90}, true}, {Mouse::RDown, {77, 77}, true}},
     {a, b, c, a}, false, false, {2, 3, 8, 9}},
    {"PolygonTwoVerticesClosedEmpty", Kind::Polygon,
     {{Mouse::LDown, a, true}, {Mouse::LDown, b, true}, {Mouse::RDown, m, true}}, {a, b, a}, true, false,
     {2, 3, 8, 3}},
    {"PolygonClosedIgnoresMoveAndRelease", Kind::Polygon,
     {{Mouse::LDown, a, true}, {Mouse::LDown, b, true}, {Mouse::LDown, c, true}, {Mouse::RDown, m, true},
      {Mouse::Move, m, false}, {Mouse::LUp, m, false}},
     {a, b, c, a}, false, false, {2, 3, 8, 9}},
    {"PolygonClosedRightPressAgainKeepsList", Kind::Polygon,
     {{Mouse::LDown, a, true}, {Mouse::LDown, b, true}, {Mouse::LDown, c, true}, {Mouse::RDown, m, true},
      {Mouse::RDown, m, true}},
     {a, b, c, a}, false, false, {2, 3, 8, 9}},
    {"PolygonPressAfterClosingStartsAgain", Kind::Polygon,
     {{Mouse::LDown, a, true}, {Mouse::LDown, b, true}, {Mouse::LDown, c, true}, {Mouse::RDown, m, true},
      {Mouse::LDown, p, true}},
     {p, p}, false, true, {30, 31, 30, 31}},
    // Free area
    {"FreeNewIgnoresMoveAndRightPress", Kind::Free, {{Mouse::Move, m, false}, {Mouse::RDown, m, false}}, {},
     true, false, kNoBounds},
    {"FreeReleaseOnNewSelectorClearsEmpty", Kind::Free, {{Mouse::LUp, m, false}}, {}, false, false, kNoBounds},
    {"FreeStrokeClosedByRelease", Kind::Free,
     {{Mouse::LDown, a, true}, {Mouse::Move, b, true}, {Mouse::Move, m, true}, {Mouse::Move, c, true},
      {Mouse::LUp, p, true}},
     {a, b, m, c, a}, false, false, {2, 3, 50, 60}},
    {"FreeClickWithoutDrag", Kind::Free, {{Mouse::LDown, a, true}, {Mouse::LUp, a, true}}, {a, a}, false, false,
     {2, 3, 2, 3}},
    {"FreeReleaseAfterClosingAddsClosingPointAgain", Kind::Free,
     {{Mouse::LDown, a, true}, {Mouse::Move, b, true}, {Mouse::LUp, b, true}, {Mouse::LUp, m, true}},
     {a, b, a, a}, false, false, {2, 3, 8, 3}},
    {"FreePressWhileTrackingContinuesStroke", Kind::Free,
     {{Mouse::LDown, a, true}, {Mouse::Move, b, true}, {Mouse::LDown, c, true}}, {a, b, c}, false, true,
     {2, 3, 8, 9}},
    {"FreeRepeatedMovesAppendRepeatedPoints", Kind::Free,
     {{Mouse::LDown, a, true}, {Mouse::Move, b, true}, {Mouse::Move, b, true}, {Mouse::Move, b, true}},
     {a, b, b, b}, false, true, {2, 3, 8, 3}},
    {"FreeRightPressWhileTrackingIgnored", Kind::Free, {{Mouse::LDown, a, true}, {Mouse::RDown, b, false}},
     {a}, false, true, {2, 3, 2, 3}},
    {"FreePressAfterClosingStartsAgain", Kind::Free,
     {{Mouse::LDown, a, true}, {Mouse::Move, m, true}, {Mouse::LUp, m, true}, {Mouse::Move, b, false},
      {Mouse::LDown, p, true}},
     {p}, false, true, {30, 31, 30, 31}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PointListMouse, testing::ValuesIn(kPointListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The closing point is a copy of the first point even when the list has to
// move to make room for it.
TEST(FreeSelectorClosing, StoresFirstPointWhenListGrows)
{
    // Each move appends one point, so the loop stops as soon as the list fills its capacity, and
    // the closing point must then be stored while the list reallocates.
    CFreeSelector selector;
    selector.OnLButtonDown(a);
    while (selector.m_points.size() < selector.m_points.capacity())
        selector.OnMouseMove(m);
    ASSERT_EQ(selector.m_points.size(), selector.m_points.capacity());
    EXPECT_TRUE(selector.OnLButtonUp(m));
    // The last point must equal the first point of the stroke, not the release position m.
    EXPECT_EQ(selector.m_points.back(), a);
}

TEST(SelectorKinds, EachSelectorNamesItsKind)
{
    // Each selector reports its own kind constant.
    EXPECT_EQ(CRectangleSelector().GetKind(), SELECTOR_RECTANGLE);
    EXPECT_EQ(CPolygonSelector().GetKind(), SELECTOR_POLYGON);
    EXPECT_EQ(CFreeSelector().GetKind(), SELECTOR_FREE);
}

}  // namespace
