#pragma once
// A multigrid V-cycle for the 5-point Laplacian over the active cells of a
// grid: the preconditioner of the region's conjugate gradients. Its levels
// halve the grid until a level is small enough to solve exactly or no
// coarser point is left on the region.

#include "CMultigridLevel.h"

#include <cstddef>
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
    bool Built() const { return !m_levels.empty(); }
    // Where the finest level's active cells lie.
    const CGridSpans& Spans() const { return m_levels.front().Spans(); }

    // One V-cycle from a zero guess for the residuals r (kChannels planes
    // in the finest grid's layout, one after the other); Correction then
    // holds M r, and sums r . M r and the largest |M r| of each channel.
    // False when the memory a sweep needs cannot be had.
    bool Apply(const float* r, ChannelSums& sums, CWorkerTeam& team);
    // Channel c of the last correction, 0 off the region.
    const float* Correction(int c) const { return m_levels.front().Solution(c); }

private:
    std::vector<CMultigridLevel> m_levels;
};
