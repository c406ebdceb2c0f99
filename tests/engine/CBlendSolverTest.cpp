/*
 * These tests cover how CBlendSolver builds its grid and how CRegionMatrix assembles a matrix from
 * it. A grid is built either by FillRegion from a picture or by ResizeGrid followed by SetCell,
 * SetCellRGB or SetColumn; each interior mark takes the next number from the unknown count. The
 * tests then read the grid back through Region(). CRegionMatrix::Assemble takes that region and a
 * CWorkerTeam and stores the lower triangle of the Laplacian in compressed columns, which View
 * exposes. The helpers below copy those arrays into vectors so they can be compared as a whole.
 */
#include "CBlendSolver.h"
#include "CRegionMatrix.h"
#include "CWorkerTeam.h"
#include "RegionPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <vector>

namespace {

void ExpectAllOutsideAndBlack(const CBlendSolver& solver)
{
    const CBlendRegion& region = solver.Region();
    // This assert stops the test before the loop, so Cell(x, y) is never read from a grid whose
    // arrays disagree with Width and Height.
    ASSERT_TRUE(region.GridMatchesSize());
    for (int x = 0; x < region.Width(); ++x) {
        for (int y = 0; y < region.Height(); ++y) {
            const BlendCell& cell = region.Cell(x, y);
            EXPECT_EQ(cell.index, CELL_OUTSIDE);
            EXPECT_EQ(cell.red + cell.green + cell.blue, 0);
        }
    }
}

// None of the three for a matrix that holds nothing.
std::vector<int> ColumnStarts(const CcsMatrix& m)
{
    // colptr holds n + 1 starts, and its last entry is the number of stored entries.
    return m.colptr ? std::vector<int>(m.colptr, m.colptr + m.n + 1) : std::vector<int>{};
}

std::vector<int> Rows(const CcsMatrix& m)
{
    // The stored entry count is colptr[n]; for the FourCells case below that is 8 row indices.
    return m.colptr ? std::vector<int>(m.rowind, m.rowind + m.colptr[m.n]) : std::vector<int>{};
}

std::vector<double> Values(const CcsMatrix& m)
{
    return m.colptr ? std::vector<double>(m.values, m.values + m.colptr[m.n]) : std::vector<double>{};
}

} // namespace

// ---------------------------------------------------------------------------
// Grid

TEST(BlendGrid, NewSolverHasNothing)
{
    CBlendSolver solver;
    EXPECT_EQ(solver.Region().Width(), 0);
    EXPECT_EQ(solver.Region().Height(), 0);
    EXPECT_EQ(solver.Region().Unknowns(), 0);
    EXPECT_TRUE(solver.Region().Outline().empty());
    EXPECT_FALSE(solver.Region().Composable());
}

TEST(BlendGrid, ResizeGivesFreshCellsAndKeepsTheOutline)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(3, 3), [](int, int) { return Grey(9); });
    solver.SetOutline({{1, 1}, {2, 2}});

    // Resizing drops every cell and the unknown count, but the outline set above is untouched and
    // still has two points.
    solver.ResizeGrid(3, 2);

    EXPECT_EQ(solver.Region().Width(), 3);
    EXPECT_EQ(solver.Region().Height(), 2);
    EXPECT_EQ(solver.Region().Unknowns(), 0);
    EXPECT_FALSE(solver.Region().Composable()) << "a new grid is not checked";
    ExpectAllOutsideAndBlack(solver);
    EXPECT_EQ(solver.Region().Outline().size(), 2u);
}

TEST(BlendGrid, ResizeToTheSameSizeStillResets)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(4, 4), [](int, int) { return Grey(50); });
    solver.ResizeGrid(4, 4);
    EXPECT_EQ(solver.Region().Unknowns(), 0);
    ExpectAllOutsideAndBlack(solver);
}

TEST(BlendGrid, ResizeWithAZeroOrNegativeSide)
{
    struct Case {
        int w, h;
        int width, height;   // what the grid becomes
    };
    // A negative side becomes 0, so -3 x 2 gives a 0 x 2 grid while GridMatchesSize still holds.
    const Case cases[] = {{0, 5, 0, 5}, {4, 0, 4, 0}, {-3, 2, 0, 2}, {2, -1, 2, 0}};
    for (const Case& c : cases) {
        CBlendSolver solver;
        solver.ResizeGrid(c.w, c.h);
        EXPECT_EQ(solver.Region().Width(), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(solver.Region().Height(), c.height) << c.w << "x" << c.h;
        EXPECT_TRUE(solver.Region().GridMatchesSize()) << c.w << "x" << c.h;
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
    // Each case first makes (1, 1) a boundary cell of colour 1, 2, 3 and then sets it again with
    // 7, 8, 9. An interior cell takes index 0 because the count was 0, and the count rises to 1.
    // Kinds 0 and 2 leave the cell as it was.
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
        const BlendCell& cell = solver.Region().Cell(1, 1);
        EXPECT_EQ(cell.red, c.expected.red) << c.what;
        EXPECT_EQ(cell.green, c.expected.green) << c.what;
        EXPECT_EQ(cell.blue, c.expected.blue) << c.what;
        EXPECT_EQ(cell.index, c.expected.index) << c.what;
        EXPECT_EQ(solver.Region().Unknowns(), c.unknowns) << c.what;
    }
}

TEST(BlendGrid, InteriorCellsAreNumberedInMarkingOrder)
{
    CBlendSolver solver;
    solver.ResizeGrid(4, 4);
    // Each mark takes the current unknown count as its index, so the three calls give 0, 1 and 2.
    solver.SetCell(1, 1, CELL_INTERIOR, 0, 0, 0);
    solver.SetCell(1, 2, CELL_INTERIOR, 0, 0, 0);
    solver.SetCell(2, 1, CELL_INTERIOR, 0, 0, 0);
    EXPECT_EQ(solver.Region().Cell(1, 1).index, 0);
    EXPECT_EQ(solver.Region().Cell(1, 2).index, 1);
    EXPECT_EQ(solver.Region().Cell(2, 1).index, 2);
    EXPECT_EQ(solver.Region().Unknowns(), 3);
}

// A column set at once must end as the same column set cell by cell, from
// cells that already hold something: outside keeps the colour there, an
// unknown kind leaves the cell, interior numbers go on from the count.
TEST(BlendGrid, SetColumnActsAsSetCellRGBDownTheColumn)
{
    // Two of these seven kinds are interior and two (0 and 2) are ignored, so the column adds two
    // unknowns.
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
        // Marking (0, 0) first makes the count 1, so column 1's interior cells must be numbered 1
        // and 2 by both paths, and the total is 3.
        solver->SetCell(0, 0, CELL_INTERIOR, 0, 0, 0);   // numbers go on from 1
        return solver;
    };
    const auto byCell = prepared();
    for (int y = 0; y < h; ++y)
        byCell->SetCellRGB(1, y, kinds[y], &colours[y]);
    const auto byColumn = prepared();
    byColumn->SetColumn(1, kinds, colours);

    EXPECT_EQ(byColumn->Region().Unknowns(), 3);
    // Both solvers come from the same lambda, so any difference here comes from SetColumn against
    // SetCellRGB alone.
    EXPECT_EQ(byColumn->Region().Unknowns(), byCell->Region().Unknowns());
    for (int y = 0; y < h; ++y) {
        const BlendCell& got = byColumn->Region().Cell(1, y);
        const BlendCell& want = byCell->Region().Cell(1, y);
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
    const BlendCell& cell = solver.Region().Cell(1, 0);
    EXPECT_EQ(cell.red, 30);
    EXPECT_EQ(cell.green, 20);
    EXPECT_EQ(cell.blue, 10);
    EXPECT_EQ(cell.index, CELL_BOUNDARY);

    solver.SetCellRGB(1, 0, CELL_OUTSIDE, nullptr);   // the colour is not read
    // cell is a reference into the grid, so it shows the second call's change. Red stays 30
    // because an outside cell keeps its colour.
    EXPECT_EQ(cell.index, CELL_OUTSIDE);
    EXPECT_EQ(cell.red, 30);
}

TEST(BlendGrid, SetOutlineReplacesThePreviousOne)
{
    CBlendSolver solver;
    solver.SetOutline({{1, 2}, {3, 4}, {5, 6}});
    solver.SetOutline({{7, 8}});
    EXPECT_EQ(solver.Region().Outline(), (std::vector<POINT>{{7, 8}}));

    solver.SetOutline({});
    EXPECT_TRUE(solver.Region().Outline().empty());
}

// ---------------------------------------------------------------------------
// Matrix

struct MatrixCase {
    // The expected colptr, rowind and values of the assembled matrix; all three are empty when the
    // region has no interior cell.
    const char* name;
    Picture region;
    std::vector<int> colptr;
    std::vector<int> rowind;
    std::vector<double> values;
};

// Makes gtest print only the case name instead of dumping the struct's bytes.
void PrintTo(const MatrixCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegionMatrix : public testing::TestWithParam<MatrixCase> {};

TEST_P(RegionMatrix, HoldsTheLowerTriangleOfTheLaplacian)
{
    const MatrixCase& c = GetParam();
    CBlendSolver solver;
    FillRegion(solver, c.region);
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    // Assemble returns the number of stored entries, which must equal the length of rowind.
    const int entries = matrix.Assemble(solver.Region(), team);

    const CcsMatrix& m = matrix.View();
    EXPECT_EQ(entries, static_cast<int>(c.rowind.size()));
    EXPECT_EQ(m.m, m.n);
    if (m.n > 0) {
        // The flags value is checked only when the matrix has columns.
        EXPECT_EQ(m.flags, 2057);
    }
    EXPECT_EQ(ColumnStarts(m), c.colptr);
    EXPECT_EQ(Rows(m), c.rowind);
    EXPECT_EQ(Values(m), c.values);
}

// Unknowns are numbered in column order. For FourCells, the 2 x 2 interior gives column 0 its
// diagonal 4 and a -1 for each of rows 1 (below) and 2 (right), hence starts 0, 3, 5, 7, 8. For
// LShape, the cells (1,1), (1,2), (2,2) become 0, 1, 2: column 0 links to row 1 below, column 1 to
// row 2 on its right, and column 2 holds its diagonal alone.
INSTANTIATE_TEST_SUITE_P(
    Regions, RegionMatrix,
    testing::Values(
        MatrixCase{"NoInterior", Rectangle(2, 2), {}, {}, {}},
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

// Assembled again, or for another region, the matrix holds what the region
// gives and nothing of before.
TEST(RegionMatrixBuild, AssemblingAgainGivesEqualArrays)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(6, 5));
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    ASSERT_GT(matrix.Assemble(solver.Region(), team), 0);
    const std::vector<int> rows = Rows(matrix.View());
    const std::vector<double> values = Values(matrix.View());
    // Assembling again into the same object must give identical arrays. The 3 x 3 region after it
    // must shrink the matrix to one column with nothing left over.
    ASSERT_GT(matrix.Assemble(solver.Region(), team), 0);
    EXPECT_EQ(Rows(matrix.View()), rows);
    EXPECT_EQ(Values(matrix.View()), values);

    FillRegion(solver, Rectangle(3, 3));
    EXPECT_EQ(matrix.Assemble(solver.Region(), team), 1);
    EXPECT_EQ(matrix.View().n, 1);
}

TEST(RegionMatrixBuild, ReleaseTwiceIsHarmless)
{
    CBlendSolver solver;
    FillRegion(solver, Rectangle(4, 4));
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    ASSERT_GT(matrix.Assemble(solver.Region(), team), 0);
    matrix.Release();
    // A second Release on an already empty matrix must keep every pointer null.
    matrix.Release();
    EXPECT_TRUE(matrix.Empty());
    EXPECT_EQ(matrix.View().colptr, nullptr);
    EXPECT_EQ(matrix.View().rowind, nullptr);
    EXPECT_EQ(matrix.View().values, nullptr);
}

// Grids no copy makes: the check and the matrix must stay inside the grid
// and its arrays.
TEST(RegionMatrixBuild, InteriorOnTheLastColumnAndRowHasNoNeighbourThere)
{
    CBlendSolver solver;
    // The interior cell sits on the last column and row, so its right and lower neighbours would
    // lie outside the arrays. The region is not composable, yet Assemble still returns one entry:
    // the diagonal.
    FillRegion(solver, {"##",
                        "#o"});
    EXPECT_FALSE(solver.Region().Composable());
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    EXPECT_EQ(matrix.Assemble(solver.Region(), team), 1);
    EXPECT_EQ(ColumnStarts(matrix.View()), (std::vector<int>{0, 1}));
}

TEST(RegionCheck, RefusesUnknownsNotNumberedInColumnOrder)
{
    const struct {
        const char* what;
        int width, height;
        void (*mark)(CBlendSolver&);
    } cases[] = {
        {"numbered out of column order", 4, 4,
         [](CBlendSolver& s) {
             s.SetCell(2, 1, CELL_INTERIOR, 0, 0, 0);   // numbered before (1, 1)
             s.SetCell(1, 1, CELL_INTERIOR, 0, 0, 0);
         }},
        {"more unknowns counted than numbered", 4, 4,
         [](CBlendSolver& s) {
             // Making the cell boundary again leaves the count at 1 with no cell holding index 0.
             s.SetCell(1, 1, CELL_INTERIOR, 0, 0, 0);
             s.SetCell(1, 1, CELL_BOUNDARY, 0, 0, 0);
         }},
        {"more unknowns counted than cells", 1, 1,
         [](CBlendSolver& s) {
             // Three interior marks on the only cell push the count to 3 for a one-cell grid.
             for (int i = 0; i < 3; ++i)
                 s.SetCell(0, 0, CELL_INTERIOR, 0, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBlendSolver solver;
        solver.ResizeGrid(c.width, c.height);
        c.mark(solver);
        // Each faulty numbering must be refused by CheckRegion and by Composable. Assemble then
        // returns 0 and leaves the matrix empty instead of indexing with the bad numbers.
        EXPECT_FALSE(solver.CheckRegion());
        EXPECT_FALSE(solver.Region().Composable());
        CWorkerTeam team(1);
        CRegionMatrix matrix;
        EXPECT_EQ(matrix.Assemble(solver.Region(), team), 0);
        EXPECT_TRUE(matrix.Empty());
    }
}
