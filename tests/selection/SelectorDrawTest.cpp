// How the selectors draw their outlines over the picture.

#include "CDC.h"
#include "CFreeSelector.h"
#include "CPolygonSelector.h"
#include "CRectangleSelector.h"
#include "SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace selectiontest;

namespace {

// The bitmap is 40 by 40, and every expected box in the cases lies inside it, the largest reaching
// (20, 30).
constexpr int kSize = 40;
constexpr COLORREF kBackground = RGB(10, 20, 30);

// One parameter row: a factory for a fresh selector, a mouse script that is driven without
// checking its answers, whether the first Draw should change any pixel, and the box that bounds
// the changes.
struct DrawCase {
    const char* name;
    std::function<std::unique_ptr<CSelector>()> make;
    std::vector<Step> steps;
    bool draws;
    RECT within;   // every changed pixel lies in here, right and bottom inclusive
};

class SelectorDraw : public testing::TestWithParam<DrawCase> {
protected:
    // Each case starts on a bitmap filled with the background, so a pixel that differs after the
    // first Draw was put there by the selector.
    SelectorDraw()
    {
        m_bitmap.CreateBitmap(kSize, kSize);
        m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, kSize, kSize, kBackground);
    }

    CBitmap m_bitmap;
    CDC m_dc;
};

TEST_P(SelectorDraw, DrawsDottedXorOutline)
{
    const DrawCase& tc = GetParam();
    const auto selector = tc.make();
    Drive(*selector, tc.steps);

    selector->Draw(&m_dc);
    bool changed = false;
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            const COLORREF pixel = m_dc.GetPixel(x, y);
            if (pixel == kBackground)
                continue;
            changed = true;
            // A changed pixel must be the background with every channel inverted, here RGB(245,
            // 235, 225), which is what an XOR drawing against white gives; that is also why a
            // second Draw can undo it.
            EXPECT_EQ(pixel, kBackground ^ RGB(255, 255, 255)) << "at " << x << ", " << y;
            EXPECT_TRUE(x >= tc.within.left && x <= tc.within.right && y >= tc.within.top && y <= tc.within.bottom)
                << "at " << x << ", " << y;
        }
    // Cases that expect no drawing require that no pixel changes at all, not merely that the
    // changes stay in a box.
    EXPECT_EQ(changed, tc.draws);

    // Drawing again restores every pixel, and the device context is as it was.
    selector->Draw(&m_dc);
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y)
            ASSERT_EQ(m_dc.GetPixel(x, y), kBackground) << "at " << x << ", " << y;
    // The selector must leave the raster operation and background mode at their defaults after
    // drawing.
    EXPECT_EQ(m_dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(m_dc.GetBkMode(), OPAQUE);
}

// A right triangle with corners (2, 3), (8, 3) and (2, 9), so a closed outline through it stays
// inside the box {2, 3, 8, 9}.
constexpr POINT a{2, 3}, b{8, 3}, c{2, 9};

// The boxes are inclusive, so a rectangle dragged from (2, 3) to (10, 8) is expected within
// columns 2 to 9 and rows 3 to 7; a release up and left, a two-vertex polygon, a three-point open
// stroke and a click without drag are each expected to draw nothing.
const DrawCase kDrawCases[] = {
    {"RectangleNew", Make<CRectangleSelector>, {}, false, {}},
    {"RectangleSelected", Make<CRectangleSelector>, {{Mouse::LDown, {2, 3}, true}, {Mouse::LUp, {10, 8}, true}},
     true, {2, 3, 9, 7}},
    {"RectangleRubberBandUpLeft", Make<CRectangleSelector>,
     {{Mouse::LDown, {10, 10}, true}, {Mouse::Move, {4, 4}, true}}, true, {4, 4, 9, 9}},
    {"RectangleCleared", Make<CRectangleSelector>, {{Mouse::LDown, {10, 10}, true}, {Mouse::LUp, {4, 4}, true}},
     false, {}},
    {"PolygonOpenToRubberBand", Make<CPolygonSelector>,
     {{Mouse::LDown, a, true}, {Mouse::LDown, b, true}, {Mouse::Move, {20, 30}, true}}, true, {2, 3, 20, 30}},
    {"PolygonClosedTriangle", Make<CPolygonSelector>, PolygonClicks({a, b, c}), true, {2, 3, 8, 9}},
    {"PolygonClosedWithTwoVertices", Make<CPolygonSelector>, PolygonClicks({a, b}), false, {}},
    {"FreeThreePoints", Make<CFreeSelector>, {{Mouse::LDown, a, true}, {Mouse::Move, b, true}, {Mouse::Move, c, true}},
     false, {}},
    {"FreeFourPoints", Make<CFreeSelector>,
     {{Mouse::LDown, a, true}, {Mouse::Move, b, true}, {Mouse::Move, c, true}, {Mouse::Move, {20, 20}, true}}, true,
     {2, 3, 20, 20}},
    {"FreeClosedStroke", Make<CFreeSelector>, FreeStroke({a, b, c}), true, {2, 3, 8, 9}},
    {"FreeClickWithoutDrag", Make<CFreeSelector>, FreeStroke({a}), false, {}},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, SelectorDraw, testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
