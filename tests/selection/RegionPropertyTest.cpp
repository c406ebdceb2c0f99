// Random polygons and free-hand strokes, copied and checked against the
// exact geometry of their outline, then composed.

#include "CFreeSelector.h"
#include "CLayerImage.h"
#include "CPolygonSelector.h"
#include "SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

using namespace selectiontest;

namespace {

// ------------------------------------------------ the outline's exact rules

// How near a pixel centre lies to an outline segment, measured along the
// segment's minor axis at the centre's position on its major axis.
enum class Nearness { Off, Tie, Nearest };

Nearness SegmentNearness(POINT a, POINT b, std::int64_t px, std::int64_t py)
{
    std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
    std::int64_t major = px - a.x, minor = py - a.y;
    if (std::llabs(dy) > std::llabs(dx)) {
        std::swap(dx, dy);
        std::swap(major, minor);
    }
    if (dx == 0)
        return major == 0 && minor == 0 ? Nearness::Nearest : Nearness::Off;
    if (dx > 0 ? major < 0 || major > dx : major > 0 || major < dx)
        return Nearness::Off;
    // Twice the distance from the exact segment, in units of 1 / |dx|.
    const std::int64_t twiceDistance = 2 * std::llabs(minor * dx - major * dy);
    const std::int64_t unit = std::llabs(dx);
    return twiceDistance < unit ? Nearness::Nearest : twiceDistance == unit ? Nearness::Tie : Nearness::Off;
}

// Even-odd rule for a centre that lies on no edge.
bool InsideEvenOdd(const std::vector<POINT>& vertices, std::int64_t px, std::int64_t py)
{
    bool inside = false;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        const POINT a = vertices[k], b = vertices[(k + 1) % vertices.size()];
        if ((a.y > py) == (b.y > py))
            continue;
        const std::int64_t lhs = (px - a.x) * (std::int64_t(b.y) - a.y);
        const std::int64_t rhs = (py - a.y) * (std::int64_t(b.x) - a.x);
        if (b.y > a.y ? lhs < rhs : lhs > rhs)
            inside = !inside;
    }
    return inside;
}

// The first cell of the grid that breaks the rules for the closed outline
// through points (last point repeating the first); empty when none does.
// Outline pixels: the nearest pixel to each segment at every step, either on
// a tie. Interior: the other pixels whose centres are inside, even-odd.
std::string RuleFault(const CBlendSolver& solver, const std::vector<POINT>& points, POINT topLeft)
{
    const std::vector<POINT> vertices(points.begin(), points.end() - 1);
    for (int i = 0; i < solver.Region().Width(); ++i)
        for (int j = 0; j < solver.Region().Height(); ++j) {
            const std::int64_t px = std::int64_t(topLeft.x) + i, py = std::int64_t(topLeft.y) + j;
            Nearness nearest = Nearness::Off;
            for (std::size_t k = 0; k < vertices.size(); ++k)
                nearest = std::max(nearest, SegmentNearness(vertices[k], vertices[(k + 1) % vertices.size()], px, py));
            const int index = solver.Region().Cell(i, j).index;
            const bool boundary = index == CELL_BOUNDARY;
            std::string fault;
            if (nearest == Nearness::Nearest && !boundary)
                fault = "outline pixel not boundary";
            else if (boundary && nearest == Nearness::Off)
                fault = "boundary cell off the outline";
            else if (!boundary && (index >= 0) != InsideEvenOdd(vertices, px, py))
                fault = index >= 0 ? "interior cell outside the outline" : "outside cell inside the outline";
            if (!fault.empty())
                return fault + " at (" + std::to_string(px) + ", " + std::to_string(py) + ")";
        }
    return {};
}

// ------------------------------------------------------------------ shapes

class ShapeMaker {
public:
    explicit ShapeMaker(std::uint32_t seed) : m_random(seed) {}

    // Polygon vertices: spread out, squeezed into a thin strip, with
    // repeated vertices, or many of them on one line.
    std::vector<POINT> Polygon()
    {
        const int count = Uniform(3, 12);
        const int style = Uniform(0, 3);
        const POINT base{Uniform(0, 25), Uniform(0, 25)};
        const POINT direction{Uniform(-3, 3), Uniform(-3, 3)};
        std::vector<POINT> vertices;
        while (int(vertices.size()) < count) {
            POINT p{Uniform(-12, 40), Uniform(-12, 40)};
            if (style == 1)
                p.x = 7 + Uniform(0, 1);
            if (style == 2 && !vertices.empty() && Uniform(0, 2) == 0)
                p = vertices.back();
            if (style == 3 && Uniform(0, 3) != 0) {
                const int t = Uniform(-5, 5);
                p = POINT{base.x + t * direction.x, base.y + t * direction.y};
            }
            vertices.push_back(p);
        }
        return vertices;
    }

    // A mouse stroke: short moves, pauses that repeat a point, straight runs.
    std::vector<POINT> Stroke()
    {
        const int count = Uniform(1, 150);
        POINT p{Uniform(-12, 30), Uniform(-12, 30)};
        POINT run{0, 0};
        std::vector<POINT> points{p};
        while (int(points.size()) < count) {
            if (Uniform(0, 9) == 0)
                run = POINT{Uniform(-2, 2), Uniform(-2, 2)};
            const POINT step = Uniform(0, 1) == 0 ? run : POINT{Uniform(-3, 3), Uniform(-3, 3)};
            p = POINT{p.x + step.x, p.y + step.y};
            points.push_back(p);
        }
        return points;
    }

private:
    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::mt19937 m_random;
};

// ------------------------------------------------------------------- tests


class RegionProperty : public testing::Test {
protected:
    RegionProperty()
    {
        MakeSourceImage(m_source, 32, 32);
        MakeSourceImage(m_target, 200, 200);
    }

    // Copies the selection and checks what the solver now holds.
    // The shape and its grid, for a failure's message.
    std::string Describe(const CPointListSelector& selector, int shape) const
    {
        std::ostringstream text;
        text << "shape " << shape << ", top left (" << selector.m_nMinX << ", " << selector.m_nMinY << "), points";
        for (const POINT& p : selector.m_points)
            text << " (" << p.x << ", " << p.y << ")";
        text << "\n";
        for (const std::string& row : GridPicture(m_solver))
            text << row << "\n";
        return text.str();
    }

    void CopyAndCheck(CPointListSelector& selector, int shape)
    {
        const bool copied = selector.CopyRegion(&m_source, &m_solver);
        ASSERT_EQ(copied, !selector.m_bEmpty && selector.m_points.size() >= 4) << "shape " << shape;
        if (!copied)
            return;
        const POINT topLeft{selector.m_nMinX, selector.m_nMinY};
        ASSERT_EQ(GridInvariantFault(m_solver), "") << Describe(selector, shape);
        ASSERT_EQ(RuleFault(m_solver, selector.m_points, topLeft), "") << Describe(selector, shape);
        ASSERT_TRUE(m_solver.Region().Composable());

        // Every region the blending takes must compose without fault.
        const BlendMode modes[] = {BLEND_NORMAL, BLEND_SEAMLESS, BLEND_ENGRAVE};
        const POINT centre{100, 100};
        CLayerImage layer;
        m_solver.Compose(&layer, modes[shape % 3], &m_target, &centre);
        if (shape < kShapesSolvedBothWays)
            ExpectBothPathsAgree(selector, shape);
    }

    // The multigrid path and the factorisation give the same pixels, in
    // both blended modes.
    void ExpectBothPathsAgree(CPointListSelector& selector, int shape)
    {
        CBlendSolver direct;
        direct.UseDirectSolverOnly(true);
        ASSERT_TRUE(selector.CopyRegion(&m_source, &direct));
        const POINT centre{60 + shape % 80, 60 + (7 * shape) % 80};
        for (BlendMode mode : {BLEND_SEAMLESS, BLEND_ENGRAVE}) {
            CLayerImage fast, exact;
            m_solver.Compose(&fast, mode, &m_target, &centre);
            direct.Compose(&exact, mode, &m_target, &centre);
            for (int x = 0; x < m_solver.Region().Width(); ++x) {
                for (int y = 0; y < m_solver.Region().Height(); ++y) {
                    const long row = m_solver.Region().Height() - 1 - y;
                    const RGBQUAD a = fast.m_image.GetPixelColor(x, row, true);
                    const RGBQUAD b = exact.m_image.GetPixelColor(x, row, true);
                    ASSERT_EQ(a.rgbReserved, b.rgbReserved);
                    if (a.rgbReserved != 0) {
                        ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
                            << "mode " << int(mode) << " at " << x << "," << y << "\n" << Describe(selector, shape);
                    }
                }
            }
        }
    }

    static constexpr int kShapesSolvedBothWays = 300;

    CImageBuffer m_source;
    CImageBuffer m_target;
    CBlendSolver m_solver;
};

TEST_F(RegionProperty, RandomPolygonsFollowOutlineRules)
{
    ShapeMaker maker(20261214);
    for (int shape = 0; shape < 2000; ++shape) {
        CPolygonSelector selector;
        Drive(selector, PolygonClicks(maker.Polygon()));
        CopyAndCheck(selector, shape);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(RegionProperty, RandomStrokesFollowOutlineRules)
{
    ShapeMaker maker(1214);
    for (int shape = 0; shape < 1500; ++shape) {
        CFreeSelector selector;
        Drive(selector, FreeStroke(maker.Stroke()));
        CopyAndCheck(selector, shape);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
