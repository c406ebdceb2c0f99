#include "CBlendSolver.h"

#include "CImageBuffer.h"
#include "CLayerImage.h"
#include "CLayerWriter.h"
#include "CWorkerTeam.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace {

// A thread pays for itself on this many unknowns; smaller regions are
// solved on the calling thread alone.
constexpr int kUnknownsPerThread = 4096;

// The pace of a region's first blended compose, the set-up included: a
// second per three million unknowns, about what a machine of two cores takes.
constexpr double kFirstBlendSecondsPerUnknown = 3.3e-7;

int ThreadsFor(int unknowns)
{
    return std::clamp(unknowns / kUnknownsPerThread, 1, CWorkerTeam::AvailableCores());
}

} // namespace

CBlendSolver::CBlendSolver(const SolverParameters& parameters)
    : m_policy(parameters)
{
}

void CBlendSolver::ResizeGrid(int w, int h)
{
    m_pLayerOfRegion = nullptr;   // a new region begins
    m_region.ResizeGrid(w, h);
}

bool CBlendSolver::CheckRegion()
{
    ReleaseComposition();   // all that composing worked out from the grid before
    return m_region.Check();
}

void CBlendSolver::TakeRegion(CBlendSolver& staged)
{
    ReleaseComposition();   // all that composing worked out from this region
    m_pLayerOfRegion = nullptr;   // a new region begins
    m_region.Swap(staged.m_region);
}

// Everything a compose needs from the grid that does not depend on the
// target, worked out at the region's first blended compose: a Copy stays
// quick, and a region that is only pasted in Normal never pays for it.
bool CBlendSolver::PrepareComposition(CWorkerTeam& team)
{
    if (m_prepared)
        return true;
    if (!m_rightHandSides.Prepare(m_region) || !m_policy.Prepare(m_region, team)) {
        ReleaseComposition();
        return false;
    }
    m_prepared = true;
    return true;
}

void CBlendSolver::ReleaseComposition()
{
    m_lastBlendSeconds = -1.0;
    m_rightHandSides.Release();
    m_policy.Release();
    m_prepared = false;
}

bool CBlendSolver::Compose(CLayerImage* layer, BlendMode mode, const CImageBuffer* target, const POINT* pos)
{
    layer->m_x = pos->x;
    layer->m_y = pos->y;

    m_report = SolveReport{};
    bool composed = false;
    try {
        composed = mode == BLEND_NORMAL && m_region.GridMatchesSize() ? ComposeNormal(layer)
                                                                      : ComposeBlended(layer, mode, target, *pos);
    } catch (const std::bad_alloc&) {
        // Memory ran out somewhere in the compose, the layer's own pixels
        // included: a failed compose, whose layer holds nothing to show or
        // place. What the solve had worked out may be half-done, so the next
        // compose starts again from the region.
        ReleaseComposition();
        layer->Reset();
        m_report.converged = false;
        m_report.failure = ComposeFailure::OutOfMemory;
        composed = false;
    }
    m_pLayerOfRegion = layer;
    m_layerMode = mode;
    return composed;
}

// The source colours do not depend on position or target, so a layer built
// from this region in Normal already is the answer. One built in another
// mode, or from an earlier region (a copy in another window while the paste
// floats), is not.
bool CBlendSolver::ComposeNormal(CLayerImage* layer) const
{
    if (!layer->m_bEmpty && layer == m_pLayerOfRegion && m_layerMode == BLEND_NORMAL
        && layer->HasSize(m_region.Width(), m_region.Height()))
        return true;
    CLayerWriter(*layer, m_region).WriteSourcePixels();
    return true;
}

bool CBlendSolver::ComposeBlended(CLayerImage* layer, BlendMode mode, const CImageBuffer* target, const POINT& pos)
{
    const auto start = std::chrono::steady_clock::now();
    m_report.failure = Obstacle(mode, target, pos);
    const bool blendable = m_report.failure == ComposeFailure::None;
    CWorkerTeam team(blendable ? ThreadsFor(m_region.Unknowns()) : 1);
    bool solved = false;
    if (blendable && !PrepareComposition(team)) {
        m_report.failure = ComposeFailure::OutOfMemory;   // every set-up failure is a refused allocation
    } else if (blendable) {
        const auto write = [&](double* const planes[3], bool gridLayout) {
            m_rightHandSides.Write(mode, m_region, target->m_image, pos, planes, gridLayout, m_policy.Spans(), team);
        };
        solved = m_policy.Solve(m_region, write, team, m_report);
    }

    CLayerWriter writer(*layer, m_region);
    if (solved && m_region.Unknowns() > 0) {
        const double* planes[3] = {m_policy.Solution(0), m_policy.Solution(1), m_policy.Solution(2)};
        writer.WriteSolution(planes, CSolvePolicy::TieWidth(m_report.error), m_policy.Spans(), team);
    } else {
        writer.WriteNothing();   // no interior, or never pixels from an unfilled solution
    }
    if (solved)
        m_lastBlendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return solved;
}

// What keeps the region from being blended at all, before anything is solved.
ComposeFailure CBlendSolver::Obstacle(BlendMode mode, const CImageBuffer* target, const POINT& pos) const
{
    if (mode == BLEND_NORMAL || !m_region.Composable() || !m_region.GridMatchesSize())
        return ComposeFailure::BrokenRegion;
    if (!FootprintInside(target, pos))
        return ComposeFailure::DoesNotFit;
    return ComposeFailure::None;
}

bool CBlendSolver::FootprintInside(const CImageBuffer* target, const POINT& pos) const
{
    if (!target || !target->m_image.IsValid())
        return false;
    const int w = m_region.Width();
    const int h = m_region.Height();
    const long long left = static_cast<long long>(pos.x) - w / 2;
    const long long top = static_cast<long long>(pos.y) - h / 2;
    return left >= 0 && top >= 0 && left + w <= target->m_image.GetWidth() && top + h <= target->m_image.GetHeight();
}

double CBlendSolver::ExpectedComposeSeconds(BlendMode mode) const
{
    if (mode == BLEND_NORMAL)
        return 0.0;   // the region's pixels, copied
    if (m_lastBlendSeconds >= 0.0)
        return m_lastBlendSeconds;
    return kFirstBlendSecondsPerUnknown * m_region.Unknowns();
}
