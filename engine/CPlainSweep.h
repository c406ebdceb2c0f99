#pragma once
// The smoother's halves done the plain way: each step a pass over the whole
// level into planes of its own, then the residual, then its restriction. The
// reference that the fused banded sweep must agree with.

#include "CChebyshevSmoother.h"

class CPlainSweep : public CChebyshevSmoother {
public:
    bool Descend(CMultigridLevel& level, const Steps& steps, const float* f, CMultigridLevel* coarse,
                 CWorkerTeam& team) override;
    bool Ascend(CMultigridLevel& level, const Steps& steps, const float* f, const CMultigridLevel* coarse,
                CWorkerTeam& team, ChannelSums* sums) override;

private:
    template <bool kFinest>
    static void DescendOn(CMultigridLevel& level, const Steps& steps, const float* f, CMultigridLevel* coarse,
                          CWorkerTeam& team);
    template <bool kFinest>
    static void AscendOn(CMultigridLevel& level, const Steps& steps, const float* f, const CMultigridLevel* coarse,
                         CWorkerTeam& team, ChannelSums* sums);
};
