// The copy of a large free-hand selection into the blend solver: drawing
// the outline on the canvas, classifying every pixel of its box, filling the
// grid with the source colours and building the region's matrix.

#include "CBlendSolver.h"
#include "CFreeSelector.h"
#include "CImageBuffer.h"
#include "CRegionMask.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kSide = 2000;

void MakeImage(CImageBuffer& buffer)
{
    buffer.m_image.Create(kSide + 20, kSide + 20, 24);
    for (int row = 0; row < buffer.m_image.GetHeight(); ++row) {
        BYTE* bgr = buffer.m_image.GetRow(row);
        for (int x = 0; x < buffer.m_image.GetWidth(); ++x) {
            bgr[3 * x] = BYTE(x);
            bgr[3 * x + 1] = BYTE(row);
            bgr[3 * x + 2] = BYTE(x ^ row);
        }
    }
    buffer.m_bEmpty = false;
}

// A wobbly loop round the box's centre, a point every two pixels or so, as
// a mouse gives them; it touches all four sides of a kSide by kSide box.
void DrawLoop(CFreeSelector& selector, int points)
{
    const double pi = std::acos(-1.0);
    const double radius = (kSide - 1) / 2.0;
    for (int k = 0; k < points; ++k) {
        const double angle = 2 * pi * k / points;
        const double r = radius - 20 * (1 - std::cos(16 * angle));
        const POINT p{10 + int(std::lround(radius + r * std::cos(angle))),
                      10 + int(std::lround(radius + r * std::sin(angle)))};
        if (k == 0)
            selector.OnLButtonDown(p);
        else
            selector.OnMouseMove(p);
    }
    selector.OnLButtonUp(POINT{});
}

RECT BoundingBox(const CFreeSelector& selector)
{
    return {selector.m_nMinX, selector.m_nMinY, selector.m_nMaxX, selector.m_nMaxY};
}

void CopyFreeHandLoop(benchmark::State& state)
{
    CImageBuffer image;
    MakeImage(image);
    CFreeSelector selector;
    DrawLoop(selector, int(state.range(0)));
    CBlendSolver solver;
    for (auto _ : state) {
        const bool copied = selector.CopyRegion(&image, &solver);
        benchmark::DoNotOptimize(copied);
    }
    state.counters["box_width"] = selector.m_nMaxX - selector.m_nMinX + 1;
    state.counters["box_height"] = selector.m_nMaxY - selector.m_nMinY + 1;
    state.counters["unknowns"] = solver.Region().Unknowns();
}

// The copy's own steps, apart from the solver's matrix build.
void DrawAndCheckMask(benchmark::State& state)
{
    CFreeSelector selector;
    DrawLoop(selector, int(state.range(0)));
    const RECT box = BoundingBox(selector);
    for (auto _ : state) {
        CRegionMask mask;
        const bool built = mask.Build(selector.m_points, box);
        benchmark::DoNotOptimize(built);
    }
}

void FillGridFromMask(benchmark::State& state)
{
    CImageBuffer image;
    MakeImage(image);
    CFreeSelector selector;
    DrawLoop(selector, int(state.range(0)));
    CRegionMask mask;
    mask.Build(selector.m_points, BoundingBox(selector));
    CBlendSolver solver;
    for (auto _ : state)
        mask.FillGrid(&solver, image.m_image);
}

BENCHMARK(CopyFreeHandLoop)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawAndCheckMask)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(FillGridFromMask)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
