#pragma once
// A multigrid V-cycle for the 5-point Laplacian over the active cells of a
// grid: the preconditioner of the region's conjugate gradients. The levels
// are a CMultigridHierarchy; each is smoothed on the way down and on the way
// up by a Chebyshev smoother, and the coarsest is solved exactly when it is
// small enough.

#include "CBandedSweep.h"
#include "CMultigridHierarchy.h"
#include "CPlainSweep.h"

#include <cstdint>
#include <vector>

class CWorkerTeam;

class CGridMultigrid {
public:
    static constexpr int kChannels = CMultigridLevel::kChannels;
    using ChannelSums = CMultigridLevel::ChannelSums;

    // Builds the levels for the cells marked in `active` (width x height,
    // index x * height + y; none on the grid's outer ring), which must
    // outlive them. False, with nothing built, when memory runs out.
    bool Build(int width, int height, const std::uint8_t* active, CWorkerTeam& team);
    void Release();
    bool Built() const { return m_hierarchy.Built(); }
    // Where the finest level's active cells lie.
    const CGridSpans& Spans() const { return m_hierarchy.Level(0).Spans(); }

    // Smooths by plain sweeps, one step after another, instead of the
    // fused banded one: the same cycle, slower, as a reference.
    void UsePlainSweeps(bool plain) { m_plain = plain; }

    // One V-cycle from a zero guess for the residuals r (kChannels planes
    // in the finest grid's layout, one after the other); Correction then
    // holds M r, and sums r . M r and the largest |M r| of each channel.
    // False when the memory a sweep needs cannot be had.
    bool Apply(const float* r, ChannelSums& sums, CWorkerTeam& team);
    // Channel c of the last correction, 0 off the region.
    const float* Correction(int c) const { return m_hierarchy.Level(0).Solution(c); }

private:
    CChebyshevSmoother& Smoother();
    bool SolveCoarsest(CWorkerTeam& team);

    CMultigridHierarchy m_hierarchy;
    std::vector<CChebyshevSmoother::Steps> m_steps;   // each level's smoothing steps
    CBandedSweep m_banded;
    CPlainSweep m_plainSweep;
    bool m_plain = false;
};
