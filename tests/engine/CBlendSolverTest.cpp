#include "CBlendSolver.h"
#include "LayerTestImages.h"
#include "RegionPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <vector>

namespace {

void ExpectAllOutsideAndBlack(const CBlendSolver& solver)
{
    for (const auto& column : solver.m_grid) {
        for (const BlendCell& cell : column) {
            EXPECT_EQ(cell.index, CELL_OUTSIDE);
            EXPECT_EQ(cell.red + cell.green + cell.blue, 0);
        }
    }
}

std::vector<int> ColumnStarts(const CcsMatrix& m)
{
    return std::vector<int>(m.colptr, m.colptr + m.n + 1);
}

std::vector<int> Rows(const CcsMatrix& m)
{
    return std::vector<int>(m.rowind, m.rowind + m.colptr[m.n]);
}

std::vector<double> Values(const CcsMatrix& m)
{
    return std::vector<double>(m.values, m.values + m.colptr[m.n]);
}

} // namespace

// ---------------------------------------------------------------------------
// Grid

TEST(BlendGrid, NewSolverHasNothing)
{
    CBlendSolver solver;
    EXPECT_TRUE(solver.m_grid.empty());
    EXPECT_EQ(solver.m_nUnknowns, 0);
    EXPECT_EQ(solver.m_pOutline, nullptr);
    EXPECT_EQ(solver.m_matrix.n, 0);
    EXPECT_EQ(solver.m_matrix.colptr, nullptr);
}

TEST(BlendGrid, ResizeGivesFreshCellsAndKeepsOutlineAndMatrix)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(3, 3), [](int, int) { return Grey(9); });
    solver.SetOutline({{1, 1}, {2, 2}});
    const int* matrixColumns = solver.m_matrix.colptr;

    solver.ResizeGrid(3, 2);

    ASSERT_EQ(solver.m_grid.size(), 3u);
    for (const auto& column : solver.m_grid)
        EXPECT_EQ(column.size(), 2u);
    EXPECT_EQ(solver.m_nWidth, 3);
    EXPECT_EQ(solver.m_nHeight, 2);
    EXPECT_EQ(solver.m_nUnknowns, 0);
    ExpectAllOutsideAndBlack(solver);
    EXPECT_EQ(solver.m_nOutline, 2);
    EXPECT_EQ(solver.m_matrix.colptr, matrixColumns);
    EXPECT_EQ(solver.m_matrix.n, 1);
}

TEST(BlendGrid, ResizeToTheSameSizeStillResets)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(4, 4), [](int, int) { return Grey(50); });
    solver.ResizeGrid(4, 4);
    EXPECT_EQ(solver.m_nUnknowns, 0);
    ExpectAllOutsideAndBlack(solver);
}

TEST(BlendGrid, ResizeWithAZeroOrNegativeSide)
{
    struct Case {
        int w, h;
        int width, height;   // what the grid becomes
    };
    const Case cases[] = {{0, 5, 0, 5}, {4, 0, 4, 0}, {-3, 2, 0, 2}, {2, -1, 2, 0}};
    for (const Case& c : cases) {
        CBlendSolver solver;
        solver.ResizeGrid(c.w, c.h);
        EXPECT_EQ(solver.m_nWidth, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(solver.m_nHeight, c.height) << c.w << "x" << c.h;
        ASSERT_EQ(solver.m_grid.size(), static_cast<size_t>(c.width));
        for (const auto& column : solver.m_grid)
            EXPECT_EQ(column.size(), static_cast<size_t>(c.height));
    }
}

TEST(BlendGrid, SetCellByKind)
{
    struct Case {
        const char* what;
        signed char kind;
        BlendCell expected;   // starting from a boundary cell of colour 1, 2, 3
        int unknowns;
    };
    const Case cases[] = {
        {"outside keeps the colour", CELL_OUTSIDE, {1, 2, 3, CELL_OUTSIDE}, 0},
        {"boundary takes the colour", CELL_BOUNDARY, {7, 8, 9, CELL_BOUNDARY}, 0},
        {"interior takes the next number", CELL_INTERIOR, {7, 8, 9, 0}, 1},
        {"kind 0 is ignored", 0, {1, 2, 3, CELL_BOUNDARY}, 0},
        {"kind 2 is ignored", 2, {1, 2, 3, CELL_BOUNDARY}, 0},
    };
    for (const Case& c : cases) {
        CBlendSolver solver;
        solver.ResizeGrid(3, 3);
        solver.SetCell(1, 1, CELL_BOUNDARY, 1, 2, 3);
        solver.SetCell(1, 1, c.kind, 7, 8, 9);
        const BlendCell& cell = solver.m_grid[1][1];
        EXPECT_EQ(cell.red, c.expected.red) << c.what;
        EXPECT_EQ(cell.green, c.expected.green) << c.what;
        EXPECT_EQ(cell.blue, c.expected.blue) << c.what;
        EXPECT_EQ(cell.index, c.expected.index) << c.what;
        EXPECT_EQ(solver.m_nUnknowns, c.unknowns) << c.what;
    }
}

TEST(BlendGrid, InteriorCellsAreNumberedInMarkingOrder)
{
    CBlendSolver solver;
    solver.ResizeGrid(4, 4);
    solver.SetCell(1, 1, CELL_INTERIOR, 0, 0, 0);
    solver.SetCell(1, 2, CELL_INTERIOR, 0, 0, 0);
    solver.SetCell(2, 1, CELL_INTERIOR, 0, 0, 0);
    EXPECT_EQ(solver.m_grid[1][1].index, 0);
    EXPECT_EQ(solver.m_grid[1][2].index, 1);
    EXPECT_EQ(solver.m_grid[2][1].index, 2);
    EXPECT_EQ(solver.m_nUnknowns, 3);
}

// A column set at once must end as the same column set cell by cell, from
// cells that already hold something: outside keeps the colour there, an
// unknown kind leaves the cell, interior numbers go on from the count.
TEST(BlendGrid, SetColumnActsAsSetCellRGBDownTheColumn)
{
    const signed char kinds[] = {CELL_OUTSIDE, CELL_BOUNDARY, CELL_INTERIOR, 0, CELL_INTERIOR, 2, CELL_OUTSIDE};
    constexpr int h = static_cast<int>(std::size(kinds));
    RGBQUAD colours[h];
    for (int y = 0; y < h; ++y)
        colours[y] = RGBQUAD{BYTE(10 * y + 1), BYTE(10 * y + 2), BYTE(10 * y + 3), 0};
    auto prepared = [] {
        auto solver = std::make_unique<CBlendSolver>();
        solver->ResizeGrid(2, h);
        for (int y = 0; y < h; ++y)
            solver->SetCell(1, y, CELL_BOUNDARY, 200, 201, 202);
        solver->SetCell(0, 0, CELL_INTERIOR, 0, 0, 0);   // numbers go on from 1
        return solver;
    };
    const auto byCell = prepared();
    for (int y = 0; y < h; ++y)
        byCell->SetCellRGB(1, y, kinds[y], &colours[y]);
    const auto byColumn = prepared();
    byColumn->SetColumn(1, kinds, colours);

    EXPECT_EQ(byColumn->m_nUnknowns, 3);
    EXPECT_EQ(byColumn->m_nUnknowns, byCell->m_nUnknowns);
    for (int y = 0; y < h; ++y) {
        const BlendCell& got = byColumn->m_grid[1][y];
        const BlendCell& want = byCell->m_grid[1][y];
        EXPECT_EQ(got.index, want.index) << "row " << y;
        EXPECT_EQ((std::array<int, 3>{got.red, got.green, got.blue}),
                  (std::array<int, 3>{want.red, want.green, want.blue})) << "row " << y;
    }
}

TEST(BlendGrid, SetCellRGBTakesRedFromTheThirdByte)
{
    CBlendSolver solver;
    solver.ResizeGrid(2, 2);
    const RGBQUAD colour{10, 20, 30, 0};   // blue, green, red
    solver.SetCellRGB(1, 0, CELL_BOUNDARY, &colour);
    const BlendCell& cell = solver.m_grid[1][0];
    EXPECT_EQ(cell.red, 30);
    EXPECT_EQ(cell.green, 20);
    EXPECT_EQ(cell.blue, 10);
    EXPECT_EQ(cell.index, CELL_BOUNDARY);

    solver.SetCellRGB(1, 0, CELL_OUTSIDE, nullptr);   // the colour is not read
    EXPECT_EQ(cell.index, CELL_OUTSIDE);
    EXPECT_EQ(cell.red, 30);
}

TEST(BlendGrid, SetOutlineReplacesThePreviousOne)
{
    CBlendSolver solver;
    solver.SetOutline({{1, 2}, {3, 4}, {5, 6}});
    solver.SetOutline({{7, 8}});
    ASSERT_EQ(solver.m_nOutline, 1);
    EXPECT_EQ(solver.m_pOutline[0], (POINT{7, 8}));

    solver.SetOutline({});
    EXPECT_EQ(solver.m_nOutline, 0);
}

// ---------------------------------------------------------------------------
// Matrix

struct MatrixCase {
    const char* name;
    Picture region;
    std::vector<int> colptr;
    std::vector<int> rowind;
    std::vector<double> values;
};

void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegionMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(RegionMatrix, HoldsTheLowerTriangleOfTheLaplacian)
{
    const MatrixCase& c = GetParam();
    CBlendSolver solver;
    FillRegion(solver, c.region);   // builds once
    const int entries = solver.BuildMatrix();

    const CcsMatrix& m = solver.m_matrix;
    EXPECT_EQ(entries, static_cast<int>(c.rowind.size()));
    EXPECT_EQ(m.n, static_cast<int>(c.colptr.size()) - 1);
    EXPECT_EQ(m.m, m.n);
    EXPECT_EQ(m.flags, 2057);
    EXPECT_EQ(ColumnStarts(m), c.colptr);
    EXPECT_EQ(Rows(m), c.rowind);
    EXPECT_EQ(Values(m), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionMatrix,
    testing::Values(
        MatrixCase{"NoInterior", Rectangle(2, 2), {0}, {}, {}},
        MatrixCase{"OneCell", Rectangle(3, 3), {0, 1}, {0}, {4.0}},
        MatrixCase{"FourCells", Rectangle(4, 4), {0, 3, 5, 7, 8}, {0, 1, 2, 1, 3, 2, 3, 3},
                   {4, -1, -1, 4, -1, 4, -1, 4}},
        // The corner cell of the L has neither a cell below nor one to the right.
        MatrixCase{"LShape",
                   {"###.",
                    "#o##",
                    "#oo#",
                    "####"},
                   {0, 2, 4, 5}, {0, 1, 1, 2, 2}, {4, -1, 4, -1, 4}}),
    [](const testing::TestParamInfo<MatrixCase>& info) { return info.param.name; });

TEST(RegionMatrixBuild, RebuildingReplacesTheArraysWithEqualOnes)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(6, 5));
    const std::vector<int> rows = Rows(solver.m_matrix);
    const std::vector<double> values = Values(solver.m_matrix);
    solver.BuildMatrix();
    EXPECT_EQ(Rows(solver.m_matrix), rows);
    EXPECT_EQ(Values(solver.m_matrix), values);

    FillRegion(solver, Rectangle(3, 3));
    EXPECT_EQ(solver.m_matrix.n, 1);
}

TEST(RegionMatrixBuild, FreeTwiceIsHarmless)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(4, 4));
    solver.FreeMatrix();
    solver.FreeMatrix();
    EXPECT_EQ(solver.m_matrix.colptr, nullptr);
    EXPECT_EQ(solver.m_matrix.rowind, nullptr);
    EXPECT_EQ(solver.m_matrix.values, nullptr);
    EXPECT_EQ(solver.m_matrix.n, 0);
}

// Grids no copy makes: the build must stay inside the grid and its arrays.
TEST(RegionMatrixBuild, InteriorOnTheLastColumnAndRowHasNoNeighbourThere)
{
    CBlendSolver solver;
    FillRegion(solver, {"##",
                        "#o"});
    EXPECT_EQ(solver.BuildMatrix(), 1);
    EXPECT_EQ(ColumnStarts(solver.m_matrix), (std::vector<int>{0, 1}));
}

TEST(RegionMatrixBuild, NumbersOutOfColumnOrderGiveAnEmptyMatrix)
{
    CBlendSolver solver;
    solver.ResizeGrid(4, 4);
    solver.SetCell(2, 1, CELL_INTERIOR, 0, 0, 0);   // numbered before (1, 1)
    solver.SetCell(1, 1, CELL_INTERIOR, 0, 0, 0);
    EXPECT_EQ(solver.BuildMatrix(), 0);
    EXPECT_EQ(solver.m_matrix.n, 0);

    solver.ResizeGrid(4, 4);
    solver.SetCell(1, 1, CELL_INTERIOR, 0, 0, 0);
    solver.m_nUnknowns = 5;   // more unknowns than numbered cells
    EXPECT_EQ(solver.BuildMatrix(), 0);
    EXPECT_EQ(solver.m_matrix.n, 0);
}

// ---------------------------------------------------------------------------
// Outline

TEST(RegionOutline, IsDrawnOnTheFootprintOfAPlacementAtTheCentre)
{
    // What a copy of the rectangle from (10, 20) to (14, 26) leaves.
    CBlendSolver solver;
    solver.ResizeGrid(5, 7);
    solver.m_ptOrigin = POINT{12, 23};
    solver.SetOutline({{10, 20}, {10, 26}, {14, 26}, {14, 20}, {10, 20}});
    layertest::Surface surface(200, 200, RGB(0, 0, 0));
    auto lit = [&](int x, int y) { return surface.dc.GetPixel(x, y) != RGB(0, 0, 0); };

    EXPECT_TRUE(solver.DrawOutline(&surface.dc, 100, 100));

    EXPECT_EQ(layertest::ChangedExtent(200, 200, lit), (RECT{98, 97, 102, 103}));
    EXPECT_EQ(surface.dc.GetPixel(98, 97), RGB(255, 255, 255));
    EXPECT_EQ(surface.dc.GetViewportOrg(), (POINT{0, 0}));   // the state is restored
    EXPECT_EQ(surface.dc.GetROP2(), R2_COPYPEN);

    solver.DrawOutline(&surface.dc, 100, 100);   // XOR: a second drawing erases the first
    EXPECT_EQ(layertest::ChangedExtent(200, 200, lit), (RECT{-1, -1, -1, -1}));
}

TEST(RegionOutline, WithoutPointsDrawsNothing)
{
    CBlendSolver solver;
    layertest::Surface surface(20, 20, RGB(0, 0, 0));
    EXPECT_TRUE(solver.DrawOutline(&surface.dc, 10, 10));
    EXPECT_EQ(layertest::ChangedExtent(20, 20, [&](int x, int y) { return surface.dc.GetPixel(x, y) != 0; }),
              (RECT{-1, -1, -1, -1}));
}
