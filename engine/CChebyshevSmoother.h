#pragma once
// The multigrid smoother: Chebyshev's iteration on D^-1 A over the part of
// its spectrum that the coarser levels do not reach, and the two halves of a
// V-cycle that it smooths on one level. How the columns are swept is left to
// the implementations: CBandedSweep, fused and in bands, is the one the
// solver uses; CPlainSweep, one whole step after another, is its reference.
// Both run the same column kernels, given here, so they compute the same
// numbers.

#include "CMultigridLevel.h"
#include "SolverParameters.h"

#include <array>

class CWorkerTeam;

class CChebyshevSmoother {
public:
    using Columns = CMultigridLevel::Columns;
    using ChannelSums = CMultigridLevel::ChannelSums;
    static constexpr int kChannels = CMultigridLevel::kChannels;

    // One step: the direction d' = keep d + scale D^-1 (f - A u), then u + d'.
    struct Step {
        float keep;
        float scale;
    };
    using Steps = std::array<Step, kSolverParameters.smoothingDegree>;

    virtual ~CChebyshevSmoother() = default;

    // The steps for a level whose D^-1 A has no eigenvalue above lambdaMax.
    static Steps StepsFor(double lambdaMax);

    // The way down: u = S f from zero, and with a coarser level that level's
    // right-hand side P^T (f - A u). f is kChannels planes of the level, one
    // after the other; `steps` are the level's. False when the memory a
    // sweep needs cannot be had.
    virtual bool Descend(CMultigridLevel& level, const Steps& steps, const float* f, CMultigridLevel* coarse,
                         CWorkerTeam& team) = 0;
    // The way up: u = S (u + P e), e the coarser level's solution, smoothing
    // from u + P e as the start; without a coarser level, u is smoothed again.
    // With sums, their values for the new u.
    virtual bool Ascend(CMultigridLevel& level, const Steps& steps, const float* f, const CMultigridLevel* coarse,
                        CWorkerTeam& team, ChannelSums* sums) = 0;

protected:

    // The first step from zero on column x: scale D^-1 f.
    template <bool kFinest>
    static void StartColumn(const CMultigridLevel& level, int x, const float* f, float scale, const Columns& out);
    // One step on column x from the values of the columns x - 1, x and x + 1;
    // without a direction the step starts one (keep is then 0), and without
    // outDirection the new direction is not kept.
    template <bool kFinest>
    static void SmoothColumn(const CMultigridLevel& level, int x, const float* f, const Step& step,
                             const Columns& left, const Columns& middle, const Columns& right,
                             const Columns* direction, const Columns& out, const Columns* outDirection);
    // f - A u on column x, 0 off the region.
    template <bool kFinest>
    static void ResidualColumn(const CMultigridLevel& level, int x, const float* f, const Columns& left,
                               const Columns& middle, const Columns& right, const Columns& out);
    // Adds column x's f . u and largest |u| to the sums.
    static void AddSums(const CMultigridLevel& level, int x, const float* f, const Columns& u, ChannelSums& sums);
};
