/*
 * Tests a drawing layer in which CBitmap surfaces hold one 0x00RRGGBB word per pixel and CDC draws
 * pixels, lines, rectangles, polygons, block copies and CxImage images onto them through a
 * viewport origin, a clip box and saved states. The Canvas fixture opens a bitmap, selects it into
 * its device context and fills it with a paper colour. It reads the result back either as string
 * art, so that expected pixels can be written as rows of characters, or as raw words. The cases
 * fix the exact pixel rules: ends left out of segments, even-odd polygon fill, dotted XOR outlines
 * that cancel when drawn twice, clipping in logical coordinates, and no overflow or stray writes
 * for coordinates near the ends of the int range.
 */
#include "CBitmap.h"
#include "CBrush.h"
#include "CDC.h"
#include "CPen.h"
#include "CxImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// White is the default paper, black the ink of the default pen as checked further down, and red
// the brush fill that Art shows as 'r'.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A small surface in a device context, read back as string art: '#' where a
// pixel has the ink colour, '.' where it still has the paper colour, 'r'
// where it is red (the fill of most cases), '?' for anything else.
class Canvas : public ::testing::Test {
protected:
    // Reuses the fixture's bitmap and context for every case. DeleteDC runs before the new bitmap
    // is selected, and tests select their brush again after each Open.
    void Open(int width, int height, COLORREF paper = kWhite)
    {
        ASSERT_TRUE(m_bitmap.CreateBitmap(width, height));
        m_dc.DeleteDC();
        m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, width, height, paper);
        // Art compares against m_paper, so it must match the colour just filled.
        m_paper = paper;
    }

    // Reads through GetPixel, which goes through the viewport origin, so tests set the origin back
    // to 0 before calling Art. The ink test comes first: with ink kRed, red pixels show as '#',
    // not 'r'.
    std::string Art(COLORREF ink) const
    {
        std::string art;
        for (int y = 0; y < m_bitmap.Height(); ++y) {
            for (int x = 0; x < m_bitmap.Width(); ++x) {
                const COLORREF c = m_dc.GetPixel(x, y);
                art += c == ink ? '#' : c == m_paper ? '.' : c == kRed ? 'r' : '?';
            }
            art += '\n';
        }
        return art;
    }

    // Raw device words, row-major; unlike Art, it ignores the viewport origin and the clip box.
    std::vector<std::uint32_t> Pixels() const
    {
        return {m_bitmap.Bits(), m_bitmap.Bits() + m_bitmap.Width() * m_bitmap.Height()};
    }

    // Puts a newline after every row, matching the newline that Art adds after each row.
    static std::string Rows(std::initializer_list<const char*> rows)
    {
        std::string art;
        for (const char* row : rows)
            art += std::string(row) + '\n';
        return art;
    }

    CBitmap m_bitmap;
    CDC m_dc;
    COLORREF m_paper = kWhite;
};

// Sets up the device context the way every selection outline is drawn.
void SelectDottedXor(CDC& dc, CPen& pen)
{
    dc.SelectStockObject(NULL_BRUSH);
    dc.SetROP2(R2_XORPEN);
    dc.SetBkMode(TRANSPARENT);
    pen.CreatePen(PS_DOT, 1, kWhite);
    dc.SelectObject(&pen);
}

// RGB(0x12, 0x34, 0x56) is stored as the word 0x00123456, with red in the high byte, and GetPixel
// turns it back into the same COLORREF.
TEST_F(Canvas, ColoursKeepTheirChannelsOnTheSurface)
{
    Open(2, 1);
    m_dc.SetPixel(0, 0, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(m_bitmap.Bits()[0], 0x00123456u);
    EXPECT_EQ(m_dc.GetPixel(0, 0), RGB(0x12, 0x34, 0x56));
}

// INT_MIN and INT_MAX are in the list so that offset arithmetic that wraps would be caught. Both
// reading and writing return CLR_INVALID, and no word of the surface changes.
TEST_F(Canvas, PixelsOutsideTheSurfaceReadInvalidAndIgnoreWrites)
{
    Open(3, 3, kBlack);
    const auto before = Pixels();
    for (POINT p : {POINT{-1, 0}, POINT{3, 0}, POINT{0, -1}, POINT{0, 3}, POINT{INT_MIN, INT_MAX}}) {
        EXPECT_EQ(m_dc.GetPixel(p.x, p.y), CLR_INVALID);
        EXPECT_EQ(m_dc.SetPixel(p.x, p.y, kRed), CLR_INVALID);
    }
    EXPECT_EQ(Pixels(), before);
}

// With no bitmap, GetPixel returns CLR_INVALID rather than 0, which would read as black, and
// Polyline still returns true. CreateBitmap(0, 4) fails, and selecting that empty bitmap reads the
// same way.
TEST(DeviceContext, WithoutASurfaceReadsInvalidSoNoColourIsMistakenForBlack)
{
    CDC dc;
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
    const POINT line[] = {{0, 0}, {5, 5}};
    EXPECT_TRUE(dc.Polyline(line, 2));
    CBitmap empty;
    EXPECT_FALSE(empty.CreateBitmap(0, 4));
    dc.SelectObject(&empty);
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
}

// The outline covers left to right - 1 and top to bottom - 1, and swapped corners give the same
// pixels. For example, {1, 1, 5, 4} covers columns 1 to 4 and rows 1 to 3. A height of 1 leaves a
// single row, and a width of 0 draws nothing.
TEST_F(Canvas, RectangleCoversLeftToRightMinusOneInEitherCornerOrder)
{
    struct Case {
        RECT rect;
        std::string art;
    };
    const Case cases[] = {
        {{1, 1, 5, 4}, Rows({"......",
                             ".####.",
                             ".#rr#.",
                             ".####.",
                             "......"})},
        {{5, 4, 1, 1}, Rows({"......",
                             ".####.",
                             ".#rr#.",
                             ".####.",
                             "......"})},
        {{1, 1, 5, 2}, Rows({"......",
                             ".####.",
                             "......",
                             "......",
                             "......"})},
        {{2, 1, 2, 4}, Rows({"......",
                             "......",
                             "......",
                             "......",
                             "......"})},
    };
    CBrush red(kRed);
    for (const Case& c : cases) {
        Open(6, 5);
        m_dc.SelectObject(&red);
        m_dc.Rectangle(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        EXPECT_EQ(Art(kBlack), c.art) << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                              << c.rect.bottom;
    }
}

// Every pixel starts with a different value, i * 0x010203, so each pixel is checked apart from the
// others. Each rectangle's first draw must change something and its second draw must undo it
// exactly. The rectangles include swapped corners, one reaching past the surface on three sides,
// one pixel wide and one pixel tall.
TEST_F(Canvas, DottedXorRectangleDrawnTwiceRestoresTheSurface)
{
    Open(16, 12);
    for (int i = 0; i < 16 * 12; ++i)
        m_bitmap.Bits()[i] = std::uint32_t(i * 0x010203);
    const auto before = Pixels();
    CPen pen;
    SelectDottedXor(m_dc, pen);
    const RECT rects[] = {{2, 2, 12, 9}, {12, 9, 2, 2}, {-5, -5, 10, 30}, {3, 3, 4, 10}, {1, 7, 14, 8}};
    for (const RECT& r : rects) {
        m_dc.Rectangle(r.left, r.top, r.right, r.bottom);
        EXPECT_NE(Pixels(), before) << r.left << "," << r.top;
        m_dc.Rectangle(r.left, r.top, r.right, r.bottom);
        EXPECT_EQ(Pixels(), before) << r.left << "," << r.top;
    }
}

// The dot pattern runs across the whole path: (0,0) (1,0) (2,0) (3,0), then (4,0) (4,1), then
// (4,2) (3,2) (2,2), with each segment's end left out. The even positions (0,0), (2,0), (4,0),
// (4,2) and (2,2) are inverted, which is the art below.
TEST_F(Canvas, DottedXorPolylineInvertsEveryOtherPixelOnce)
{
    Open(7, 3, kBlack);
    CPen pen;
    SelectDottedXor(m_dc, pen);
    // The dots run on round the corner; a joint is never inverted twice.
    const POINT path[] = {{0, 0}, {4, 0}, {4, 2}, {1, 2}};
    m_dc.Polyline(path, 4);
    EXPECT_EQ(Art(kWhite), Rows({"#.#.#..",
                                 ".......",
                                 "..#.#.."}));
}

// In the default opaque mode the gaps between dots take the background colour, red here. After
// SetBkMode(TRANSPARENT) the gaps keep the white paper.
TEST_F(Canvas, DottedPenPaintsGapsOnlyWhenOpaque)
{
    const POINT line[] = {{0, 0}, {6, 0}};
    CPen pen(PS_DOT, 1, kBlack);

    Open(6, 1);
    m_dc.SelectObject(&pen);
    m_dc.SetBkColor(kRed);
    m_dc.Polyline(line, 2);
    EXPECT_EQ(m_dc.GetPixel(1, 0), kRed);
    EXPECT_EQ(Art(kBlack), "#r#r#r\n");

    m_dc.FillSolidRect(0, 0, 6, 1, kWhite);
    m_dc.SetBkMode(TRANSPARENT);
    m_dc.Polyline(line, 2);
    EXPECT_EQ(Art(kBlack), "#.#.#.\n");
}

// The start of each segment is drawn and its end is not: left to right leaves out x = 4 and right
// to left leaves out x = 0. At a corner, (4, 0) is drawn as the start of the second segment. A
// zero-length segment draws nothing.
TEST_F(Canvas, PolylineLeavesOutTheLastPixelOfEverySegment)
{
    struct Case {
        std::vector<POINT> points;
        std::string art;
    };
    const Case cases[] = {
        {{{0, 0}, {4, 0}}, Rows({"####.", ".....", "....."})},
        {{{4, 0}, {0, 0}}, Rows({".####", ".....", "....."})},
        {{{0, 0}, {4, 0}, {4, 2}}, Rows({"#####", "....#", "....."})},
        {{{2, 1}, {2, 1}}, Rows({".....", ".....", "....."})},
        {{{0, 0}, {2, 2}, {4, 0}}, Rows({"#....", ".#.#.", "..#.."})},
    };
    for (const Case& c : cases) {
        Open(5, 3);
        EXPECT_TRUE(m_dc.Polyline(c.points.data(), int(c.points.size())));
        EXPECT_EQ(Art(kBlack), c.art) << c.points.size() << " points from " << c.points[0].x;
    }
    // A single point is not a polyline, so the call returns false.
    EXPECT_FALSE(m_dc.Polyline(cases[0].points.data(), 1));
}

// The first LineTo leaves out (3, 1), and the second draws it as its own start; (3, 0), the second
// end, stays unpainted.
TEST_F(Canvas, LineToDrawsFromTheCurrentPositionWithoutItsEnd)
{
    Open(5, 2);
    m_dc.MoveTo(0, 1);
    m_dc.LineTo(3, 1);
    m_dc.LineTo(3, 0);
    EXPECT_EQ(Art(kBlack), Rows({".....", "####."}));
}

// Each line, drawn with its end, is compared with the pixel nearest the
// exact segment in every column (or row, for steep lines).
TEST_F(Canvas, LinesAreEightConnectedAndNearestToTheExactSegment)
{
    // Shallow and steep lines in both directions, both diagonals, and near-horizontal lines whose
    // rounding changes part way along.
    const POINT ends[][2] = {
        {{0, 0}, {9, 3}}, {{9, 3}, {0, 0}}, {{0, 9}, {9, 0}}, {{0, 0}, {3, 9}},
        {{2, 9}, {5, 0}}, {{0, 4}, {9, 5}}, {{0, 0}, {9, 9}}, {{1, 1}, {8, 2}},
    };
    for (const auto& e : ends) {
        Open(10, 10);
        const POINT line[] = {e[0], e[1], e[0]};
        m_dc.Polyline(line, 3);   // there and back: both ends drawn
        // Steps along the major axis and scans the minor one. Count must equal the number of
        // steps, which means exactly one pixel per step, and that pixel must lie within 0.5 of the
        // exact position. Example: for (0, 0) to (9, 3) at m = 3, t is 1/3 and exact is 1, so row
        // 1 must hold the pixel. At exact ties of .5 either neighbour passes.
        const bool steep = std::abs(e[1].y - e[0].y) > std::abs(e[1].x - e[0].x);
        const int from = steep ? std::min(e[0].y, e[1].y) : std::min(e[0].x, e[1].x);
        const int to = steep ? std::max(e[0].y, e[1].y) : std::max(e[0].x, e[1].x);
        int count = 0;
        for (int m = from; m <= to; ++m) {
            const double t = steep ? double(m - e[0].y) / (e[1].y - e[0].y)
                                   : double(m - e[0].x) / (e[1].x - e[0].x);
            const double exact = steep ? e[0].x + t * (e[1].x - e[0].x)
                                       : e[0].y + t * (e[1].y - e[0].y);
            bool nearest = false;
            for (int n = 0; n < 10; ++n) {
                const COLORREF c = steep ? m_dc.GetPixel(n, m) : m_dc.GetPixel(m, n);
                if (c == kBlack) {
                    ++count;
                    nearest = std::abs(n - exact) <= 0.5;
                }
            }
            EXPECT_TRUE(nearest) << e[0].x << "," << e[0].y << " to " << e[1].x << "," << e[1].y
                                 << " at " << m;
        }
        EXPECT_EQ(count, to - from + 1) << "one pixel per step";
    }
}

// The outline is drawn over the fill in the pen colour and includes every vertex, so the square
// from 1 to 5 covers columns 1 to 5, where Rectangle leaves out right and bottom. Degenerate
// polygons still return true: a single point draws one pixel and a flat one draws the line between
// its extreme points.
TEST_F(Canvas, PolygonFillsEvenOddInteriorUnderItsOutline)
{
    struct Case {
        const char* name;
        std::vector<POINT> points;
        std::string art;
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 4}}, Rows({"#####...",
                                                     "#rr#....",
                                                     "#r#.....",
                                                     "##......",
                                                     "#.......",
                                                     "........",
                                                     "........",
                                                     "........"})},
        {"square", {{1, 1}, {1, 5}, {5, 5}, {5, 1}}, Rows({"........",
                                                           ".#####..",
                                                           ".#rrr#..",
                                                           ".#rrr#..",
                                                           ".#rrr#..",
                                                           ".#####..",
                                                           "........",
                                                           "........"})},
        // A bow tie crosses itself: its two lobes are inside, nothing else.
        {"bow tie", {{0, 0}, {6, 6}, {6, 0}, {0, 6}}, Rows({"#.....#.",
                                                            "##...##.",
                                                            "#r#.#r#.",
                                                            "#rr#rr#.",
                                                            "#r#.#r#.",
                                                            "##...##.",
                                                            "#.....#.",
                                                            "........"})},
        // A square wound twice round the same area is enclosed twice: outside.
        {"wound twice", {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}, {6, 1}, {6, 6}, {1, 6}},
         Rows({"........",
               ".######.",
               ".#....#.",
               ".#....#.",
               ".#....#.",
               ".#....#.",
               ".######.",
               "........"})},
        {"one point", {{3, 3}, {3, 3}, {3, 3}}, Rows({"........",
                                                      "........",
                                                      "........",
                                                      "...#....",
                                                      "........",
                                                      "........",
                                                      "........",
                                                      "........"})},
        {"flat", {{1, 2}, {6, 2}, {3, 2}}, Rows({"........",
                                                 "........",
                                                 ".######.",
                                                 "........",
                                                 "........",
                                                 "........",
                                                 "........",
                                                 "........"})},
    };
    CBrush red(kRed);
    for (const Case& c : cases) {
        Open(8, 8);
        m_dc.SelectObject(&red);
        EXPECT_TRUE(m_dc.Polygon(c.points.data(), int(c.points.size())));
        EXPECT_EQ(Art(kBlack), c.art) << c.name;
    }
}

// Reversing the vertices and starting from another vertex must both give the same words as the
// original.
TEST_F(Canvas, PolygonDoesNotDependOnItsWindingOrStartingVertex)
{
    const std::vector<POINT> shape = {{1, 0}, {9, 2}, {7, 9}, {4, 5}, {0, 8}};
    CBrush red(kRed);
    Open(10, 10);
    m_dc.SelectObject(&red);
    m_dc.Polygon(shape.data(), int(shape.size()));
    const auto expected = Pixels();
    const std::vector<POINT> reversed(shape.rbegin(), shape.rend());
    const std::vector<POINT> rotated = {shape[2], shape[3], shape[4], shape[0], shape[1]};
    for (const auto* other : {&reversed, &rotated}) {
        Open(10, 10);
        m_dc.SelectObject(&red);
        m_dc.Polygon(other->data(), int(other->size()));
        EXPECT_EQ(Pixels(), expected);
    }
}

// What the region copy relies on: a fill pixel never touches an untouched
// one across an edge, and never lies on the outline's bounding box.
TEST_F(Canvas, FillNeverLeaksPastItsOutline)
{
    // A fixed seed keeps the 300 random polygons the same on every run. Coordinates 1 to 30 on a
    // 32 by 32 surface keep every outline one pixel away from the edges, so all neighbours read in
    // the loop lie on the surface.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(1, 30);
    std::uniform_int_distribution<int> vertices(3, 12);
    CBrush red(kRed);
    for (int round = 0; round < 300; ++round) {
        std::vector<POINT> points(std::size_t(vertices(random)));
        for (POINT& p : points)
            p = {coordinate(random), coordinate(random)};
        Open(32, 32);
        m_dc.SelectObject(&red);
        m_dc.Polygon(points.data(), int(points.size()));

        int minX = 32, minY = 32, maxX = 0, maxY = 0;
        for (POINT p : points) {
            minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
        }
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (m_dc.GetPixel(x, y) != kRed)
                    continue;
                // A fill pixel must lie strictly inside the bounding box of the vertices, and none
                // of its four neighbours may still hold the white paper.
                ASSERT_TRUE(x > minX && x < maxX && y > minY && y < maxY)
                    << "round " << round << " at " << x << "," << y;
                for (POINT n : {POINT{x - 1, y}, POINT{x + 1, y}, POINT{x, y - 1}, POINT{x, y + 1}})
                    ASSERT_NE(m_dc.GetPixel(n.x, n.y), kWhite)
                        << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

// Lines from near the ends of the 32-bit range land on the pixels nearest
// the exact segment where it crosses the surface.
TEST_F(Canvas, FarAwayLinesCrossTheSurfaceWhereTheExactSegmentDoes)
{
    struct Case {
        POINT a, b;
        std::string art;
    };
    const Case cases[] = {
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, Rows({"#...", ".#..", "..#.", "...#"})},
        // Half way from row 1 to row 2 lies just left of column 0.
        {{INT_MIN, 1}, {INT_MAX, 2}, Rows({"....", "....", "####", "...."})},
        {{-1000000000, 3}, {1000000000, 3}, Rows({"....", "....", "....", "####"})},
        {{1, INT_MIN}, {2, INT_MAX}, Rows({"..#.", "..#.", "..#.", "..#."})},
        // x + y = -1 all along: it passes the surface by.
        {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, Rows({"....", "....", "....", "...."})},
    };
    // With ends around 2^31 away, any rounding done in a narrow type would put these pixels in the
    // wrong rows or columns.
    for (const Case& c : cases) {
        Open(4, 4);
        const POINT line[] = {c.a, c.b};
        m_dc.Polyline(line, 2);
        EXPECT_EQ(Art(kBlack), c.art) << c.a.x << "," << c.a.y;
    }
}

// The same coordinates with a viewport origin from the other end of the range
// must not overflow (UBSan) nor write outside the surface (ASan) in any
// primitive.
TEST_F(Canvas, FarAwayCoordinatesNeverOverflowOrWriteOutside)
{
    const POINT far[][2] = {
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
        {{INT_MIN, 3}, {INT_MAX, 4}},
        {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}},
        {{2, INT_MIN}, {3, INT_MAX}},
        {{INT_MIN, INT_MIN}, {INT_MIN, INT_MAX}},
    };
    CBrush red(kRed);
    // The extreme origins make logical plus origin overflow an int in either direction. The test
    // has no expectations of its own, so failures come only from the sanitizers named above.
    for (POINT origin : {POINT{0, 0}, POINT{INT_MAX, INT_MIN}, POINT{INT_MIN, INT_MAX}}) {
        for (const auto& f : far) {
            Open(8, 8);
            m_dc.SetViewportOrg(origin.x, origin.y);
            m_dc.SelectObject(&red);
            m_dc.SetROP2(R2_XORPEN);
            const POINT tri[] = {f[0], f[1], {f[0].x, f[1].y}};
            m_dc.Polyline(f, 2);
            m_dc.Polygon(tri, 3);
            m_dc.Rectangle(f[0].x, f[0].y, f[1].x, f[1].y);
            m_dc.FillSolidRect(f[0].x, f[0].y, INT_MAX, INT_MAX, kRed);
            m_dc.SetPixel(f[0].x, f[0].y, kRed);
            m_dc.BitBlt(f[0].x, f[0].y, INT_MAX, INT_MAX, &m_dc, f[1].x, f[1].y, SRCCOPY);
            // The clip box built from extreme corners is then used again by a polyline and a block
            // copy. The box that GetClipBox returns is not checked.
            m_dc.IntersectClipRect(f[0].x, f[0].y, f[1].x, f[1].y);
            RECT box;
            m_dc.GetClipBox(&box);
            m_dc.Polyline(f, 2);
            m_dc.BitBlt(f[0].x, f[0].y, INT_MAX, INT_MAX, &m_dc, f[1].x, f[1].y, SRCCOPY);
        }
    }
}

TEST_F(Canvas, ViewportOriginShiftsEveryPrimitive)
{
    Open(6, 4);
    // SetViewportOrg returns the previous origin. With the origin at (2, 1), SetPixel(0, 0) lands
    // on device (2, 1) and the fill lands on (3, 2) and (4, 2). The line becomes device (0, 3) to
    // (3, 3), with its end left out. GetPixel(-2, -1) reads device (0, 0), which is still paper.
    EXPECT_EQ(m_dc.SetViewportOrg(2, 1), (POINT{0, 0}));
    m_dc.SetPixel(0, 0, kBlack);
    m_dc.FillSolidRect(1, 1, 2, 1, kBlack);
    const POINT line[] = {{-2, 2}, {1, 2}};
    m_dc.Polyline(line, 2);
    EXPECT_EQ(m_dc.GetPixel(-2, -1), kWhite);
    EXPECT_EQ(m_dc.GetViewportOrg(), (POINT{2, 1}));
    m_dc.SetViewportOrg(0, 0);
    EXPECT_EQ(Art(kBlack), Rows({"......",
                                 "..#...",
                                 "...##.",
                                 "###..."}));
}

TEST_F(Canvas, RestoreDCBringsBackEverySavedSetting)
{
    Open(4, 3);
    CBitmap other;
    ASSERT_TRUE(other.CreateBitmap(2, 2));
    CPen pen(PS_DOT, 1, kRed);
    CBrush brush(kRed);

    // SaveDC returns the new depth, 1 and then 2.
    const int level = m_dc.SaveDC();
    EXPECT_EQ(level, 1);
    m_dc.SelectObject(&pen);
    m_dc.SelectObject(&brush);
    m_dc.SetROP2(R2_XORPEN);
    m_dc.SetBkMode(TRANSPARENT);
    m_dc.SetBkColor(kBlack);
    m_dc.SetViewportOrg(5, 5);
    EXPECT_EQ(m_dc.SaveDC(), 2);
    m_dc.SelectObject(&other);

    // RestoreDC(-1) goes back one level: the bitmap is m_bitmap again, but the viewport stays at
    // (5, 5) because it was set before the second save. Restoring to level 1 then undoes the rest.
    // After that -1 has nothing left, and 3 is deeper than any save.
    EXPECT_TRUE(m_dc.RestoreDC(-1));
    EXPECT_EQ(m_dc.GetBitmap(), &m_bitmap);
    EXPECT_EQ(m_dc.GetViewportOrg(), (POINT{5, 5}));
    EXPECT_TRUE(m_dc.RestoreDC(level));
    EXPECT_FALSE(m_dc.RestoreDC(-1)) << "nothing left to restore";
    EXPECT_FALSE(m_dc.RestoreDC(3));

    EXPECT_EQ(m_dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(m_dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(m_dc.GetBkColor(), kWhite);
    EXPECT_EQ(m_dc.GetViewportOrg(), (POINT{0, 0}));
    // The default black solid pen and white brush are back.
    m_dc.FillSolidRect(0, 0, 4, 3, kRed);
    m_dc.Rectangle(0, 0, 4, 3);
    m_dc.SetBkColor(kRed);
    EXPECT_EQ(Art(kBlack), Rows({"####", "#..#", "####"}));
}

TEST_F(Canvas, DefaultsDrawBlackSolidOutlineAndWhiteFill)
{
    Open(5, 4, kRed);
    // Rectangle(0, 0, 4, 4) on a 5 by 4 surface covers columns 0 to 3, so column 4 keeps the red
    // paper.
    m_dc.Rectangle(0, 0, 4, 4);
    EXPECT_EQ(m_dc.GetPixel(0, 0), kBlack);
    EXPECT_EQ(m_dc.GetPixel(1, 0), kBlack);
    EXPECT_EQ(m_dc.GetPixel(1, 1), kWhite);
    EXPECT_EQ(m_dc.GetPixel(4, 0), kRed);
}

TEST_F(Canvas, PenAndBrushAreKeptWhenTheirObjectsGoAway)
{
    Open(4, 1);
    {
        // The pen goes out of scope before the line is drawn, and the context still draws with its
        // red.
        CPen pen(PS_SOLID, 1, kRed);
        m_dc.SelectObject(&pen);
    }
    const POINT line[] = {{0, 0}, {4, 0}};
    m_dc.Polyline(line, 2);
    EXPECT_EQ(m_dc.GetPixel(3, 0), kRed);
}

TEST_F(Canvas, BitBltCopiesTheOverlapOfBothSurfaces)
{
    struct Case {
        POINT to;
        int width, height;
        POINT from;
        std::string art;
    };
    // The source is '#.#' over '##.'. At (-1, -1) only source (1, 1) lands on the surface, at (0,
    // 0). A copy 9 wide from x = 1 is cut to the two source columns left. A source x of -2 shifts
    // the copy right by 2. A zero width copies nothing but still returns true.
    const Case cases[] = {
        {{0, 0}, 4, 3, {0, 0}, Rows({"#.#...", "##....", "......", "......"})},
        {{3, 2}, 4, 3, {0, 0}, Rows({"......", "......", "...#.#", "...##."})},
        {{-1, -1}, 4, 3, {0, 0}, Rows({"#.....", "......", "......", "......"})},
        {{0, 0}, 9, 9, {1, 0}, Rows({".#....", "#.....", "......", "......"})},
        {{0, 0}, 4, 3, {-2, 0}, Rows({"..#...", "..##..", "......", "......"})},
        {{0, 0}, 0, 3, {0, 0}, Rows({"......", "......", "......", "......"})},
    };
    CBitmap sourceBitmap;
    ASSERT_TRUE(sourceBitmap.CreateBitmap(3, 2));
    CDC source;
    source.CreateCompatibleDC(nullptr);
    source.SelectObject(&sourceBitmap);
    source.FillSolidRect(0, 0, 3, 2, kWhite);
    for (POINT p : {POINT{0, 0}, POINT{2, 0}, POINT{0, 1}, POINT{1, 1}})
        source.SetPixel(p.x, p.y, kBlack);

    for (const Case& c : cases) {
        Open(6, 4);
        EXPECT_TRUE(m_dc.BitBlt(c.to.x, c.to.y, c.width, c.height, &source, c.from.x, c.from.y,
                                SRCCOPY));
        EXPECT_EQ(Art(kBlack), c.art) << c.to.x << "," << c.to.y << " from " << c.from.x;
    }
    // An operation code the copy does not support, and a null source, both return false.
    EXPECT_FALSE(m_dc.BitBlt(0, 0, 2, 2, &source, 0, 0, 0x00EE0086));
    EXPECT_FALSE(m_dc.BitBlt(0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
}

// Column 1 holds blue values 1 to 4 in rows 0 to 3. Copying down one row within the same surface
// must read each source row before it is overwritten, giving 1, 2, 3 in rows 1 to 3. Copying back
// up one row then gives 1, 2, 3 in rows 0 to 2.
TEST_F(Canvas, BitBltWithinOneSurfaceCopiesOverlappingRowsIntact)
{
    Open(3, 4);
    for (int y = 0; y < 4; ++y)
        m_dc.SetPixel(1, y, RGB(0, 0, BYTE(y + 1)));
    m_dc.BitBlt(1, 1, 1, 3, &m_dc, 1, 0, SRCCOPY);
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(m_dc.GetPixel(1, y), RGB(0, 0, BYTE(y))) << y;
    m_dc.BitBlt(0, 0, 3, 3, &m_dc, 0, 1, SRCCOPY);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(m_dc.GetPixel(1, y), RGB(0, 0, BYTE(y + 1))) << y;
}

// A clip box keeps every primitive to the pixels it would have drawn there
// without one: inside the box the surface is what it is without the clip,
// outside it is untouched, for any viewport origin.
TEST_F(Canvas, ClipBoxKeepsEveryPrimitiveToItsOwnPixelsInside)
{
    CBitmap patternBitmap;
    ASSERT_TRUE(patternBitmap.CreateBitmap(12, 10));
    CDC pattern;
    pattern.SelectObject(&patternBitmap);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            pattern.SetPixel(x, y, RGB(BYTE(x * 20), BYTE(y * 25), 7));
    // The image has an alpha plane with one pixel at alpha 0, so the case below also checks that a
    // transparent pixel inside the box leaves the paper there.
    CxImage image;
    image.Create(7, 6, 24);
    image.AlphaCreate();
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 7; ++x)
            image.SetPixelColor(x, y, RGB(BYTE(x * 30), 99, BYTE(y * 40)));
    image.AlphaSet(3, 2, 0);
    CBrush red(kRed);
    CPen dots;

    struct Case {
        const char* what;
        std::function<void(CDC&)> draw;
    };
    const Case cases[] = {
        {"dotted XOR polyline, a long segment far beside the box included",
         [&](CDC& dc) {
             SelectDottedXor(dc, dots);
             const POINT line[] = {{-40, 1}, {11, 9}, {0, 4}, {5, -30}, {900, -29}};
             dc.Polyline(line, 5);
         }},
        {"filled rectangle",
         [&](CDC& dc) {
             dc.SelectObject(&red);
             dc.Rectangle(1, 1, 8, 9);
         }},
        {"filled polygon",
         [&](CDC& dc) {
             dc.SelectObject(&red);
             const POINT shape[] = {{0, 0}, {11, 3}, {2, 9}};
             dc.Polygon(shape, 3);
         }},
        {"solid fill", [](CDC& dc) { dc.FillSolidRect(2, 3, 20, 2, kBlack); }},
        {"pixels",
         [](CDC& dc) {
             for (int k = 0; k < 10; ++k)
                 dc.SetPixel(k, k, kBlack);
         }},
        {"line from the current position",
         [](CDC& dc) {
             dc.MoveTo(11, 0);
             dc.LineTo(0, 8);
         }},
        {"block copy", [&](CDC& dc) { dc.BitBlt(-1, 1, 12, 10, &pattern, 0, 0, SRCCOPY); }},
        {"image with a transparent pixel", [&](CDC& dc) { image.Draw(&dc, 2, 1, -1, -1, nullptr); }},
    };
    // Device coordinates; IntersectClipRect takes logical ones, so the box is shifted by minus the
    // origin before use.
    const RECT box{3, 2, 9, 7};  // device pixels
    for (const POINT origin : {POINT{0, 0}, POINT{-2, 1}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Open(12, 10);
            m_dc.SetViewportOrg(origin.x, origin.y);
            c.draw(m_dc);
            const std::vector<std::uint32_t> unclipped = Pixels();

            Open(12, 10);
            // SaveDC and RestoreDC around the clipped draw remove the clip box again before the
            // surface is read.
            const int saved = m_dc.SaveDC();
            m_dc.SetViewportOrg(origin.x, origin.y);
            m_dc.IntersectClipRect(box.left - origin.x, box.top - origin.y, box.right - origin.x,
                                   box.bottom - origin.y);
            c.draw(m_dc);
            m_dc.RestoreDC(saved);
            const std::vector<std::uint32_t> clipped = Pixels();
            for (int y = 0; y < 10; ++y) {
                for (int x = 0; x < 12; ++x) {
                    const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                    // Outside the box the paper must remain, stored as 0x00FFFFFF.
                    const std::uint32_t expected = inside ? unclipped[std::size_t(y * 12 + x)] : 0x00FFFFFFu;
                    EXPECT_EQ(clipped[std::size_t(y * 12 + x)], expected) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Canvas, ClipBoxesNarrowInLogicalCoordinatesUntilRestored)
{
    Open(10, 8);
    RECT box;
    EXPECT_EQ(m_dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 10, 8})) << "the whole bitmap without a clip box";

    const int saved = m_dc.SaveDC();
    m_dc.SetViewportOrg(2, 1);
    // With the origin at (2, 1), logical corners (6, 5) and (1, 0) are put in order and become
    // device {3, 1, 8, 6}, which is read back after the origin returns to 0.
    EXPECT_EQ(m_dc.IntersectClipRect(6, 5, 1, 0), SIMPLEREGION) << "corners in either order";
    m_dc.SetViewportOrg(0, 0);
    EXPECT_EQ(m_dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{3, 1, 8, 6}));
    // Each intersection only narrows: {3, 1, 8, 6} with {5, -4, 40, 3} leaves {5, 1, 8, 3}.
    EXPECT_EQ(m_dc.IntersectClipRect(5, -4, 40, 3), SIMPLEREGION);
    m_dc.GetClipBox(&box);
    EXPECT_EQ(box, (RECT{5, 1, 8, 3}));
    // GetClipBox reports logical coordinates, device minus origin: with the origin at -5, device
    // column 5 reads as 10.
    m_dc.SetViewportOrg(-5, 0);
    m_dc.GetClipBox(&box);
    EXPECT_EQ(box, (RECT{10, 1, 13, 3})) << "read back in logical coordinates";
    // Logical 0 to 9 is device -5 to 4, which misses columns 5 to 8, so the box becomes empty and
    // nothing can be drawn.
    EXPECT_EQ(m_dc.IntersectClipRect(0, 0, 9, 9), NULLREGION);
    EXPECT_EQ(m_dc.GetClipBox(&box), NULLREGION);
    m_dc.FillSolidRect(-100, -100, 200, 200, kBlack);
    EXPECT_EQ(Art(kBlack).find('#'), std::string::npos) << "an empty clip box draws nothing";

    // Restoring the saved state brings back the full-bitmap box, because the narrowing happened
    // after SaveDC.
    m_dc.RestoreDC(saved);
    EXPECT_EQ(m_dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 10, 8}));
    CDC bare;
    EXPECT_EQ(bare.GetClipBox(&box), NULLREGION) << "nothing to draw on without a bitmap";
}

}  // namespace
