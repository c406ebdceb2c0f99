#include "CGridMultigrid.h"

#include "CWorkerTeam.h"

#include <new>

namespace {

// Coarsening stops once a level is this small: it is solved exactly.
constexpr int kCoarsestCells = 400;

} // namespace

bool CGridMultigrid::Build(int width, int height, const std::uint8_t* active, CWorkerTeam& team)
{
    Release();
    try {
        m_levels.emplace_back();
        if (!m_levels.back().BuildFinest(width, height, active, team)) {
            Release();
            return false;
        }
        while (m_levels.back().ActiveCells() > kCoarsestCells) {
            CMultigridLevel coarse;
            if (!coarse.BuildCoarse(m_levels.back(), team)) {
                Release();
                return false;
            }
            if (coarse.ActiveCells() == 0)
                break;   // what is left is too thin to have coarse points: smoothing reaches it
            m_levels.push_back(std::move(coarse));
        }
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    if (m_levels.size() > 1)
        m_levels.back().FactorIfSmall();
    return true;
}

void CGridMultigrid::Release()
{
    m_levels.clear();
    m_levels.shrink_to_fit();
}

// Smoothing and restriction on the way down, the coarsest level solved,
// interpolation and smoothing on the way up.
bool CGridMultigrid::Apply(const float* r, ChannelSums& sums, CWorkerTeam& team)
{
    const std::size_t last = m_levels.size() - 1;
    if (last == 0)
        return m_levels[0].Descend(r, nullptr, team) && m_levels[0].Ascend(r, nullptr, team, &sums);
    bool ok = m_levels[0].Descend(r, &m_levels[1], team);
    for (std::size_t l = 1; l < last && ok; ++l)
        ok = m_levels[l].Descend(nullptr, &m_levels[l + 1], team);
    ok = ok && m_levels[last].SolveCoarsest(team);
    for (std::size_t l = last - 1; l > 0 && ok; --l)
        ok = m_levels[l].Ascend(nullptr, &m_levels[l + 1], team);
    return ok && m_levels[0].Ascend(r, &m_levels[1], team, &sums);
}
