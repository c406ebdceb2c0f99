#pragma once
// The smoother's halves as one sweep over the columns each: the smoothing
// steps and the residual follow one another a column apart through a few
// columns kept at hand, so the level's planes are read and written once per
// half however many steps there are. The columns are split into bands, one
// task each; a band also redoes the few columns either side of it that its
// steps read, so it needs nothing from another band.

#include "CChebyshevSmoother.h"

#include <vector>

class CBandedSweep : public CChebyshevSmoother {
public:
    bool Descend(CMultigridLevel& level, const Steps& steps, const float* f, CMultigridLevel* coarse,
                 CWorkerTeam& team) override;
    bool Ascend(CMultigridLevel& level, const Steps& steps, const float* f, const CMultigridLevel* coarse,
                CWorkerTeam& team, ChannelSums* sums) override;
    // Frees the columns kept at hand.
    void Release();

private:
    struct Ring;
    using Span = CGridSpans::Span;

    bool EnsureRings(const CMultigridLevel& level, CWorkerTeam& team);
    Ring BandRing(int band, int ring);
    template <bool kFinest>
    void DescendBand(CMultigridLevel& level, const float* f, const Steps& steps, int band, int first, int end,
                     CMultigridLevel* coarse);
    template <bool kFinest>
    void AscendBand(CMultigridLevel& level, const float* f, const Steps& steps, int band, int first, int end,
                    const CMultigridLevel* coarse, ChannelSums* sums);

    // Columns at hand: per band, a few rings of three columns each, laid
    // out for the tallest level so that every level can use them.
    CNumericArray<float> m_columns;
    std::vector<Span> m_written;   // rows each ring column holds
    std::vector<ChannelSums> m_bandSums;   // per band, the sums of the way up
    int m_bands = 0;
    int m_height = 0;
};
