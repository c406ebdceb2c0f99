// Composition of square regions: the first compose after a copy (ordering,
// factorisation and solve), the composes that follow it (solve only), the
// matrix build of a copy, and the factor-per-call path as the baseline.

#include "CBlendSolver.h"
#include "CImageBuffer.h"
#include "CLayerImage.h"

#include <benchmark/benchmark.h>
#include <cholmod.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" void openblas_set_num_threads(int threads);
extern "C" void omp_set_num_threads(int threads);

namespace {

constexpr int kMargin = 16;   // free target pixels around the region, room to move

BYTE Texture(int x, int y, int salt)
{
    std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(salt) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    const double wave = 60.0 * std::sin(0.05 * x + salt) + 60.0 * std::cos(0.07 * y - salt);
    return BYTE(std::lround(128.0 + wave * 0.8) + int(v % 25) - 12);
}

// A square region of side `side` copied from a textured source, and a
// textured target with room around it.
struct Scene {
    explicit Scene(int side)
    {
        solver.ResizeGrid(side, side);
        for (int x = 0; x < side; ++x) {
            for (int y = 0; y < side; ++y) {
                const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
                const RGBQUAD colour{Texture(x, y, 1), Texture(x, y, 2), Texture(x, y, 3), 0};
                solver.SetCellRGB(x, y, edge ? CELL_BOUNDARY : CELL_INTERIOR, &colour);
            }
        }
        solver.m_ptOrigin = POINT{side / 2, side / 2};
        solver.BuildMatrix();

        const int size = side + 2 * kMargin;
        target.m_image.Create(size, size, 24);
        for (int row = 0; row < size; ++row) {
            BYTE* pixel = target.m_image.GetRow(row);
            for (int x = 0; x < size; ++x, pixel += 3) {
                pixel[0] = Texture(x, row, 7);
                pixel[1] = Texture(x, row, 8);
                pixel[2] = Texture(x, row, 9);
            }
        }
        target.m_bEmpty = false;
    }

    // Positions a mouse would pass through, all with the region inside the target.
    POINT Position(std::int64_t step) const
    {
        const int centre = solver.m_nWidth / 2 + kMargin;
        const int offset = static_cast<int>(step % (2 * kMargin)) - kMargin + 1;
        return POINT{centre + offset, centre - offset / 2};
    }

    void Compose(BlendMode mode, std::int64_t step)
    {
        const POINT pos = Position(step);
        solver.Compose(&layer, mode, &target, &pos);
    }

    CBlendSolver solver;
    CImageBuffer target;
    CLayerImage layer;
};

// Threads for OpenBLAS and for CHOLMOD's OpenMP, set after the solver has
// made its own choice (one each) at its first factorisation, so that other
// choices can be measured against it.
void UseThreads(int blasThreads, int ompThreads)
{
    openblas_set_num_threads(blasThreads);
    omp_set_num_threads(ompThreads);
}

void SetCounters(benchmark::State& state, const Scene& scene)
{
    state.counters["unknowns"] = scene.solver.m_nUnknowns;
}

void BM_BuildMatrix(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.solver.BuildMatrix());
    SetCounters(state, scene);
}

// args: mode, side, OpenBLAS threads, OpenMP threads
void BM_ComposeAfterCopy(benchmark::State& state)
{
    const auto mode = static_cast<BlendMode>(state.range(0));
    Scene scene(static_cast<int>(state.range(1)));
    scene.Compose(mode, 0);
    UseThreads(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    std::int64_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.solver.BuildMatrix();   // what a copy does: the next compose factors anew
        state.ResumeTiming();
        scene.Compose(mode, ++step);
    }
    UseThreads(1, 1);
    SetCounters(state, scene);
}

// args: mode, side
void BM_ComposeFollowing(benchmark::State& state)
{
    const auto mode = static_cast<BlendMode>(state.range(0));
    Scene scene(static_cast<int>(state.range(1)));
    scene.Compose(mode, 0);
    std::int64_t step = 0;
    for (auto _ : state)
        scene.Compose(mode, ++step);
    SetCounters(state, scene);
}

// Order, factor, solve three right-hand sides in one call and free the
// factor, every time: the cost each compose paid when nothing was kept.
void BM_FactorPerCallBaseline(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    scene.Compose(BLEND_SEAMLESS, 0);   // the solver's own thread choice is in place
    const CcsMatrix& m = scene.solver.m_matrix;
    cholmod_common common;
    cholmod_start(&common);
    common.supernodal = CHOLMOD_SUPERNODAL;
    cholmod_sparse a{};
    a.nrow = a.ncol = static_cast<size_t>(m.n);
    a.nzmax = static_cast<size_t>(m.colptr[m.n]);
    a.p = m.colptr;
    a.i = m.rowind;
    a.x = m.values;
    a.stype = -1;
    a.itype = CHOLMOD_INT;
    a.xtype = CHOLMOD_REAL;
    a.dtype = CHOLMOD_DOUBLE;
    a.sorted = a.packed = 1;
    cholmod_dense* b = cholmod_ones(a.nrow, 3, CHOLMOD_REAL, &common);
    for (auto _ : state) {
        cholmod_factor* factor = cholmod_analyze(&a, &common);
        cholmod_factorize(&a, factor, &common);
        cholmod_dense* x = cholmod_solve(CHOLMOD_A, factor, b, &common);
        benchmark::DoNotOptimize(x);
        cholmod_free_dense(&x, &common);
        cholmod_free_factor(&factor, &common);
    }
    cholmod_free_dense(&b, &common);
    cholmod_finish(&common);
    SetCounters(state, scene);
}

} // namespace

BENCHMARK(BM_BuildMatrix)->Arg(64)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ComposeFollowing)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {64, 256, 512, 1024}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ComposeAfterCopy)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {64, 256}, {1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeAfterCopy)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {512, 1024}, {1}, {1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The other thread choices, on sizes where they finish in reasonable time.
BENCHMARK(BM_ComposeAfterCopy)
    ->Args({BLEND_SEAMLESS, 64, 8, 1})
    ->Args({BLEND_SEAMLESS, 64, 1, 8})
    ->Args({BLEND_SEAMLESS, 64, 8, 8})
    ->Args({BLEND_SEAMLESS, 256, 8, 1})
    ->Args({BLEND_SEAMLESS, 256, 1, 8})
    ->Args({BLEND_SEAMLESS, 256, 8, 8})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_FactorPerCallBaseline)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FactorPerCallBaseline)->Arg(512)->Arg(1024)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
