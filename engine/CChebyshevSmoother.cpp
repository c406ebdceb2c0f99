/*
 * Holds the column kernels that every sweep of the Chebyshev smoother shares, and works out the
 * smoother's step coefficients. StepsFor turns a level's largest eigenvalue into fixed keep/scale
 * pairs. A sweep calls StartColumn for the first step from zero, SmoothColumn for each later step,
 * ResidualColumn for what goes down a level, and AddSums after the last step. Each kernel covers
 * one column x in all kChannels planes. It reads columns x - 1 and x + 1 from buffers the caller
 * supplies, so the order of the columns is the caller's choice.
 */
#include "CChebyshevSmoother.h"

#include <algorithm>
#include <cmath>

namespace {

using Span = CGridSpans::Span;
using ColumnStencil = CMultigridLevel::ColumnStencil;

// The flags are template parameters, so each of the four cases compiles to a loop with no per-cell
// branch, and d or dOut is never read when its flag is false. Because of __restrict, u and dOut
// may not share memory with the inputs, so the new column must go to a buffer other than uL, uM or
// uR.
template <bool kFinest, bool kHasDirection, bool kKeepsDirection>
void SmoothCells(const ColumnStencil& a, int first, int last, const float* __restrict f, const float* __restrict uL,
                 const float* __restrict uM, const float* __restrict uR, const float* __restrict d, float keep,
                 float scale, float* __restrict u, float* __restrict dOut)
{
    #pragma GCC ivdep
    for (int y = first; y <= last; ++y) {
        float change = scale * a.Inverse<kFinest>(y) * (f[y] - a.Product<kFinest>(y, uL, uM, uR));
        if constexpr (kHasDirection)
            change += keep * d[y];
        u[y] = uM[y] + change;
        if constexpr (kKeepsDirection)
            dOut[y] = change;
    }
}

// Channel c's plane of f at column x.
const float* PlaneColumn(const CMultigridLevel& level, const float* f, int c, int x)
{
    // Planes lie one after another, each Cells long, and within a plane the columns do the same,
    // each Height long: channel 1 of column 2 starts at Cells + 2 * Height.
    return f + static_cast<std::size_t>(c) * level.Cells()
           + static_cast<std::size_t>(x) * static_cast<std::size_t>(level.Height());
}

} // namespace

CChebyshevSmoother::Steps CChebyshevSmoother::StepsFor(double lambdaMax)
{
    // The iteration is tuned to the interval [lambdaMax / smoothedRange, lambdaMax], with theta
    // its centre, delta its half-width and sigma their ratio. The first step keeps nothing. Each
    // later step follows rho' = 1 / (2 sigma - rho), keeping rho' rho of the old direction at
    // scale 2 rho' / delta. For example, with lambdaMax 2 and a range of 4, theta is 1.25, delta
    // 0.75, sigma 5/3, the first scale 0.8, and the second step keeps about 0.22 at scale about
    // 0.98.
    const double lower = lambdaMax / kSolverParameters.smoothedRange;
    const double theta = 0.5 * (lambdaMax + lower);
    const double delta = 0.5 * (lambdaMax - lower);
    const double sigma = theta / delta;
    Steps steps{};
    steps[0] = {0.0f, static_cast<float>(1.0 / theta)};
    double rho = 1.0 / sigma;
    for (std::size_t step = 1; step < steps.size(); ++step) {
        const double next = 1.0 / (2.0 * sigma - rho);
        steps[step] = {static_cast<float>(next * rho), static_cast<float>(2.0 * next / delta)};
        rho = next;
    }
    return steps;
}

template <bool kFinest>
void CChebyshevSmoother::StartColumn(const CMultigridLevel& level, int x, const float* f, float scale,
                                     const Columns& out)
{
    const Span span = level.Spans().Column(x);
    const ColumnStencil a = level.StencilOf(x);
    for (int c = 0; c < kChannels; ++c) {
        const float* __restrict fc = PlaneColumn(level, f, c, x);
        float* __restrict u = out.channel[c];
        #pragma GCC ivdep
        // From u = 0 the product A u vanishes, so no neighbour column is read.
        for (int y = span.first; y <= span.last; ++y)
            u[y] = scale * a.Inverse<kFinest>(y) * fc[y];
    }
}

template <bool kFinest>
void CChebyshevSmoother::SmoothColumn(const CMultigridLevel& level, int x, const float* f, const Step& step,
                                      const Columns& left, const Columns& middle, const Columns& right,
                                      const Columns* direction, const Columns& out, const Columns* outDirection)
{
    const Span span = level.Spans().Column(x);
    const ColumnStencil a = level.StencilOf(x);
    for (int c = 0; c < kChannels; ++c) {
        const float* fc = PlaneColumn(level, f, c, x);
        const float* uL = left.channel[c];
        const float* uM = middle.channel[c];
        const float* uR = right.channel[c];
        const float* d = direction ? direction->channel[c] : nullptr;
        float* u = out.channel[c];
        float* dOut = outDirection ? outDirection->channel[c] : nullptr;
        const int first = span.first, last = span.last;
        // The choice is made once per channel so that the per-cell loop stays free of branches.
        if (d && dOut)
            SmoothCells<kFinest, true, true>(a, first, last, fc, uL, uM, uR, d, step.keep, step.scale, u, dOut);
        else if (d)
            SmoothCells<kFinest, true, false>(a, first, last, fc, uL, uM, uR, d, step.keep, step.scale, u, dOut);
        else if (dOut)
            SmoothCells<kFinest, false, true>(a, first, last, fc, uL, uM, uR, d, step.keep, step.scale, u, dOut);
        else
            SmoothCells<kFinest, false, false>(a, first, last, fc, uL, uM, uR, d, step.keep, step.scale, u, dOut);
    }
}

template <bool kFinest>
void CChebyshevSmoother::ResidualColumn(const CMultigridLevel& level, int x, const float* f, const Columns& left,
                                        const Columns& middle, const Columns& right, const Columns& out)
{
    const Span span = level.Spans().Column(x);
    const ColumnStencil a = level.StencilOf(x);
    for (int c = 0; c < kChannels; ++c) {
        const float* __restrict fc = PlaneColumn(level, f, c, x);
        const float* __restrict uL = left.channel[c];
        const float* __restrict uM = middle.channel[c];
        const float* __restrict uR = right.channel[c];
        float* __restrict r = out.channel[c];
        #pragma GCC ivdep
        // As in the other kernels, only rows span.first to span.last are written, and the other
        // rows of out keep what they held.
        for (int y = span.first; y <= span.last; ++y)
            r[y] = a.OnRegion<kFinest>(y) * (fc[y] - a.Product<kFinest>(y, uL, uM, uR));
    }
}

void CChebyshevSmoother::AddSums(const CMultigridLevel& level, int x, const float* f, const Columns& u,
                                 ChannelSums& sums)
{
    const Span span = level.Spans().Column(x);
    for (int c = 0; c < kChannels; ++c) {
        const float* fc = PlaneColumn(level, f, c, x);
        const float* v = u.channel[c];
        // dot is summed in double so that long columns of float products lose less to rounding.
        // Both values are reductions that the simd loop may split across lanes.
        double dot = 0.0;
        float largest = 0.0f;
        #pragma omp simd reduction(+ : dot) reduction(max : largest)
        for (int y = span.first; y <= span.last; ++y) {
            dot += static_cast<double>(fc[y]) * v[y];
            largest = std::max(largest, std::fabs(v[y]));
        }
        // These add to what sums already holds, so the caller zeroes them before the first column,
        // and a column given twice is counted twice.
        sums.dot[c] += dot;
        sums.largest[c] = std::max(sums.largest[c], static_cast<double>(largest));
    }
}

// The kernels are defined only here, so both kFinest variants are instantiated for the sweeps that
// call them.
template void CChebyshevSmoother::StartColumn<true>(const CMultigridLevel&, int, const float*, float, const Columns&);
template void CChebyshevSmoother::StartColumn<false>(const CMultigridLevel&, int, const float*, float, const Columns&);
template void CChebyshevSmoother::SmoothColumn<true>(const CMultigridLevel&, int, const float*, const Step&,
                                                     const Columns&, const Columns&, const Columns&, const Columns*,
                                                     const Columns&, const Columns*);
template void CChebyshevSmoother::SmoothColumn<false>(const CMultigridLevel&, int, const float*, const Step&,
                                                      const Columns&, const Columns&, const Columns&, const Columns*,
                                                      const Columns&, const Columns*);
template void CChebyshevSmoother::ResidualColumn<true>(const CMultigridLevel&, int, const float*, const Columns&,
                                                       const Columns&, const Columns&, const Columns&);
template void CChebyshevSmoother::ResidualColumn<false>(const CMultigridLevel&, int, const float*, const Columns&,
                                                        const Columns&, const Columns&, const Columns&);
