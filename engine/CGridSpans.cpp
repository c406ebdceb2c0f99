#include "CGridSpans.h"

#include <algorithm>

namespace {

// Cells that keep one thread busy enough to be worth calling to a pass: a
// pass over fewer runs on the caller alone, and each further thread takes
// this many more.
constexpr std::size_t kCellsPerThread = 4096;
// A band is at least this wide: a multigrid sweep also works a few columns
// either side of its band, and that must stay a small part of the work.
constexpr int kColumnsPerBand = 16;
// Bands per member of the team. With more bands than members, a member that
// runs slower, shares its core or wakes late takes fewer of them and the
// others take the rest, instead of the round waiting for its one band. Each
// band redoes a few columns either side: 32 bands instead of 8 cost about
// 15% more work at 512 columns and 7% at 1024, and still pay for themselves
// beside busy processes.
constexpr int kBandsPerMember = 4;

} // namespace

void CGridSpans::Release()
{
    m_width = 0;
    m_height = 0;
    m_cells = 0;
    m_spans = {};
    m_cellsBefore = {};
}

int CGridSpans::Threads(const CWorkerTeam& team) const
{
    const std::size_t busy = m_cells / kCellsPerThread;
    return static_cast<int>(std::clamp<std::size_t>(busy, 1, static_cast<std::size_t>(team.Size())));
}

int CGridSpans::Bands(const CWorkerTeam& team) const
{
    const int threads = Threads(team);
    if (threads == 1)
        return 1;
    return std::max(1, std::min(threads * kBandsPerMember, m_width / kColumnsPerBand));
}

// The first column of band `band`: where the cells before it reach that
// band's share.
int CGridSpans::StartOfBand(int band, int bands) const
{
    if (band >= bands)
        return m_width;
    const std::size_t share = m_cells * static_cast<std::size_t>(band) / static_cast<std::size_t>(bands);
    const auto it = std::lower_bound(m_cellsBefore.begin(), m_cellsBefore.end(), share);
    return static_cast<int>(it - m_cellsBefore.begin());
}
