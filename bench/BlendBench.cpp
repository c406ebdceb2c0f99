// Composition of regions: the first compose after a copy (the solver's set
// up and a solve from zero), the composes that follow it as the paste moves
// (a solve from the last position's answer), the same through the cached
// factorisation, the matrix build of a copy, and the factor-per-call path as
// the baseline. Counters give the unknowns, the last compose's iterations,
// refinements and fallback, and for the first compose the memory the process
// took on top of what it held before the copy, and "cpu_ms" the CPU time
// the process spent per compose, every thread counted: beside the wall
// time it shows what the team's threads cost the machine.
// The Busy variants measure the same beside k other busy processes, as on a
// user's machine where a browser or a build is running: `--benchmark_filter=
// Busy` for k = 0, half the cores, all but one, all of them and twice as
// many (where the team's threads switch to short slices), and the one-core
// figure by
// `taskset -c 0 BlendBench --benchmark_filter=Busy` (the busy processes are
// not held to that core).

#include "CBlendSolver.h"
#include "CImageBuffer.h"
#include "CLayerImage.h"
#include "CRegionMatrix.h"
#include "CWorkerTeam.h"
#include "PeakResident.h"
#include "ProcessCpu.h"

#include <benchmark/benchmark.h>
#include <cholmod.h>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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

// A textured target with room around a width x height region, and the
// region copied from a textured source.
struct Scene {
    Scene(int width, int height)
    {
        const int w = width + 2 * kMargin, h = height + 2 * kMargin;
        target.m_image.Create(w, h, 24);
        for (int row = 0; row < h; ++row) {
            BYTE* pixel = target.m_image.GetRow(row);
            for (int x = 0; x < w; ++x, pixel += 3) {
                pixel[0] = Texture(x, row, 7);
                pixel[1] = Texture(x, row, 8);
                pixel[2] = Texture(x, row, 9);
            }
        }
        target.m_bEmpty = false;
        ResetPeakResident();
        heldBeforeCopy = PeakResidentBytes();

        solver.ResizeGrid(width, height);
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                const RGBQUAD colour{Texture(x, y, 1), Texture(x, y, 2), Texture(x, y, 3), 0};
                solver.SetCellRGB(x, y, edge ? CELL_BOUNDARY : CELL_INTERIOR, &colour);
            }
        }
        solver.SetOrigin(POINT{width / 2, height / 2});
        solver.CheckRegion();
    }

    // Positions a mouse would pass through, all with the region inside the
    // target: one pixel at a time, and now and then a jump back.
    POINT Position(std::int64_t step) const
    {
        const int offset = static_cast<int>(step % (2 * kMargin)) - kMargin + 1;
        return POINT{solver.Region().Width() / 2 + kMargin + offset, solver.Region().Height() / 2 + kMargin - offset / 2};
    }

    void Compose(BlendMode mode, std::int64_t step)
    {
        const POINT pos = Position(step);
        solver.Compose(&layer, mode, &target, &pos);
    }

    CBlendSolver solver;
    CImageBuffer target;
    CLayerImage layer;
    long long heldBeforeCopy = 0;
};

// Processes that keep a core busy each, on any core of the machine, for as
// long as the object lives: the other work on a user's machine.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0)
                Spin();
            if (pid > 0)
                m_pids.push_back(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // let the scheduler spread them
    }
    ~BusyProcesses()
    {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    [[noreturn]] static void Spin()
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives the benchmark
        cpu_set_t all;
        CPU_ZERO(&all);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            CPU_SET(cpu, &all);
        sched_setaffinity(0, sizeof(all), &all);   // not held to the benchmark's cores
        for (unsigned long n = 0;; ++n)
            benchmark::DoNotOptimize(n);
    }

    std::vector<pid_t> m_pids;
};

int Cores()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// Threads for OpenBLAS and for CHOLMOD's OpenMP, for the factorisation.
void UseThreads(int blasThreads, int ompThreads)
{
    openblas_set_num_threads(blasThreads);
    omp_set_num_threads(ompThreads);
}

// The last compose's solve: its steps, whether it was refined and whether
// the factorisation had to give the answer.
void SetCounters(benchmark::State& state, const Scene& scene)
{
    const SolveReport& solve = scene.solver.LastSolve();
    state.counters["unknowns"] = scene.solver.Region().Unknowns();
    state.counters["iterations"] = solve.iterations;
    state.counters["refinements"] = solve.refinements;
    state.counters["fallback"] = solve.factorised;
}

// The matrix the factorisation reads, assembled when a compose first needs it.
void BM_BuildMatrix(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    for (auto _ : state)
        benchmark::DoNotOptimize(matrix.Assemble(scene.solver.Region(), team));
    SetCounters(state, scene);
}

// The first compose of a width x height region. `grown_MB` is the memory
// the process took for the copy and the compose on top of what it held
// before the copy, measured at the first iteration: later ones reuse what
// the earlier ones freed. Run one benchmark per process for a clean figure.
void ComposeAfterCopy(benchmark::State& state, BlendMode mode, int width, int height)
{
    std::unique_ptr<Scene> scene;
    std::int64_t step = 0;
    double grown = -1;
    ProcessCpuMeter cpu;
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset();
        scene = std::make_unique<Scene>(width, height);   // a copy: nothing of the last region is kept
        state.ResumeTiming();
        cpu.Start();
        scene->Compose(mode, ++step);
        cpu.Stop();
        if (grown < 0)
            grown = static_cast<double>(PeakResidentBytes() - scene->heldBeforeCopy);
    }
    state.counters["grown_MB"] = grown / (1 << 20);
    cpu.Report(state);
    SetCounters(state, *scene);
}

// args: mode, side, OpenBLAS threads, OpenMP threads (the last two matter
// to the factorisation only)
void BM_ComposeAfterCopy(benchmark::State& state)
{
    UseThreads(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    ComposeAfterCopy(state, static_cast<BlendMode>(state.range(0)), static_cast<int>(state.range(1)),
                     static_cast<int>(state.range(1)));
    UseThreads(1, 1);
}

// args: side, busy processes; Seamless
void BM_ComposeAfterCopyBusy(benchmark::State& state)
{
    const BusyProcesses busy(static_cast<int>(state.range(1)));
    const int side = static_cast<int>(state.range(0));
    ComposeAfterCopy(state, BLEND_SEAMLESS, side, side);
}

// args: mode, width, height
void BM_ComposeAfterCopyOfRegion(benchmark::State& state)
{
    ComposeAfterCopy(state, static_cast<BlendMode>(state.range(0)), static_cast<int>(state.range(1)),
                     static_cast<int>(state.range(2)));
}

void ComposeFollowing(benchmark::State& state, BlendMode mode, int width, int height, bool directly)
{
    Scene scene(width, height);
    scene.solver.UseDirectSolverOnly(directly);
    scene.Compose(mode, 0);
    std::int64_t step = 0;
    ProcessCpuMeter cpu;
    cpu.Start();
    for (auto _ : state)
        scene.Compose(mode, ++step);
    cpu.Stop();
    cpu.Report(state);
    SetCounters(state, scene);
}

// args: mode, side
void BM_ComposeFollowing(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(1));
    ComposeFollowing(state, static_cast<BlendMode>(state.range(0)), side, side, false);
}

// args: side, busy processes; Seamless
void BM_ComposeFollowingBusy(benchmark::State& state)
{
    const BusyProcesses busy(static_cast<int>(state.range(1)));
    const int side = static_cast<int>(state.range(0));
    ComposeFollowing(state, BLEND_SEAMLESS, side, side, false);
}

// args: mode, width, height
void BM_ComposeFollowingOfRegion(benchmark::State& state)
{
    ComposeFollowing(state, static_cast<BlendMode>(state.range(0)), static_cast<int>(state.range(1)),
                     static_cast<int>(state.range(2)), false);
}

// args: mode, side: following composes through the region's cached factor,
// the path every compose took before the multigrid solver.
void BM_ComposeFollowingFactor(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(1));
    ComposeFollowing(state, static_cast<BlendMode>(state.range(0)), side, side, true);
}

// Order, factor, solve three right-hand sides in one call and free the
// factor, every time: the cost each compose paid when nothing was kept.
void BM_FactorPerCallBaseline(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    Scene scene(side, side);
    scene.solver.UseDirectSolverOnly(true);
    scene.Compose(BLEND_SEAMLESS, 0);   // the solver's own thread choice is in place
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    matrix.Assemble(scene.solver.Region(), team);
    const CcsMatrix& m = matrix.View();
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

// args: side, busy processes: the factorisation that a compose falls back
// to, of a side x side region's matrix, as the editor makes it. Time is wall
// time and CPU the whole process's (the busy processes are others).
// `cores` is that CPU over the wall time: the threads that kept a core, so
// above the threads that work when some spin while they wait. For the
// figure held to one OpenMP thread: OMP_THREAD_LIMIT=1.
void BM_FactoriseBusy(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
    CWorkerTeam team(1);
    CRegionMatrix matrix;
    matrix.Assemble(scene.solver.Region(), team);
    const CcsMatrix& m = matrix.View();
    CSparseCholesky cholesky;
    const BusyProcesses busy(static_cast<int>(state.range(1)));
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        if (!cholesky.Factorise(m.n, m.colptr, m.rowind, m.values))
            state.SkipWithError("the factorisation failed");
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    state.counters["cores"] = (ProcessCpuSeconds() - cpuStart) / wall;
    state.counters["unknowns"] = m.n;
}

} // namespace

BENCHMARK(BM_BuildMatrix)->Arg(64)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ComposeFollowing)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {64, 256, 512, 1024}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeFollowingOfRegion)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {2000}, {1500}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeFollowingFactor)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {512, 1024}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ComposeAfterCopy)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {64, 256}, {1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeAfterCopy)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {512, 1024}, {1}, {1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeAfterCopyOfRegion)
    ->ArgsProduct({{BLEND_SEAMLESS, BLEND_ENGRAVE}, {2000}, {1500}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ComposeFollowingBusy)
    ->ArgsProduct({{512, 1024}, {0, Cores() / 2, Cores() - 1, Cores(), 2 * Cores()}})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComposeAfterCopyBusy)
    ->ArgsProduct({{512, 1024}, {0, Cores() / 2, Cores() - 1, Cores(), 2 * Cores()}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_FactorPerCallBaseline)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FactorPerCallBaseline)->Arg(512)->Arg(1024)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_FactoriseBusy)
    ->ArgsProduct({{256, 512}, {0, Cores()}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
