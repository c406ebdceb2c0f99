// The drawing work of a repaint and of a selection's copy, on surfaces of
// the sizes a user meets.
#include "CBitmap.h"
#include "CBrush.h"
#include "CDC.h"
#include "CPen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kSide = 2000;

// A wobbly closed free-hand stroke of `count` points filling most of the box.
std::vector<POINT> Stroke(int count)
{
    std::vector<POINT> points;
    const double centre = kSide / 2.0;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * i / count;
        const double radius = centre * (0.8 + 0.15 * std::sin(37 * angle));
        points.push_back({int(centre + radius * std::cos(angle)),
                          int(centre + radius * std::sin(angle))});
    }
    points.push_back(points.front());
    return points;
}

struct Surface {
    explicit Surface(int side)
    {
        bitmap.CreateBitmap(side, side);
        dc.SelectObject(&bitmap);
    }
    CBitmap bitmap;
    CDC dc;
};

void BM_PolygonMask(benchmark::State& state)
{
    Surface canvas(kSide + 2);
    const std::vector<POINT> stroke = Stroke(int(state.range(0)));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush brush(RGB(255, 0, 0));
    canvas.dc.SelectObject(&pen);
    canvas.dc.SelectObject(&brush);
    canvas.dc.SetViewportOrg(1, 1);
    for (auto _ : state) {
        canvas.dc.FillSolidRect(-1, -1, kSide + 2, kSide + 2, RGB(255, 255, 255));
        canvas.dc.Polygon(stroke.data(), int(stroke.size()) - 1);
        benchmark::DoNotOptimize(canvas.bitmap.Bits());
    }
}
BENCHMARK(BM_PolygonMask)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One repaint: block copy of the whole client area plus a dotted XOR outline.
void BM_Repaint(benchmark::State& state)
{
    Surface image(kSide);
    Surface window(kSide);
    const std::vector<POINT> stroke = Stroke(5000);
    for (auto _ : state) {
        window.dc.BitBlt(0, 0, kSide, kSide, &image.dc, 0, 0, SRCCOPY);
        window.dc.SaveDC();
        window.dc.SelectStockObject(NULL_BRUSH);
        window.dc.SetROP2(R2_XORPEN);
        window.dc.SetBkMode(TRANSPARENT);
        CPen pen(PS_DOT, 1, RGB(255, 255, 255));
        window.dc.SelectObject(&pen);
        window.dc.Polyline(stroke.data(), int(stroke.size()));
        window.dc.RestoreDC(-1);
        benchmark::DoNotOptimize(window.bitmap.Bits());
    }
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
