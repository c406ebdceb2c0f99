#include "CRegionMatrix.h"

#include "CBlendRegion.h"
#include "GridLaplacian.h"

namespace {

// Stores column k of the lower triangle from entry e on: the diagonal, then
// the neighbours below and to the right that are interior. Returns where the
// next column begins.
int StoreColumn(const CcsMatrix& m, int k, int below, int beside, int e)
{
    m.colptr[k] = e;
    m.rowind[e] = k;
    m.values[e++] = kLaplacianCentre;
    for (int neighbour : {below, beside}) {
        if (neighbour >= 0) {
            m.rowind[e] = neighbour;
            m.values[e++] = kLaplacianNeighbour;
        }
    }
    return e;
}

} // namespace

int CRegionMatrix::Assemble(const CBlendRegion& region, CWorkerTeam& team)
{
    Release();
    const int n = region.Unknowns();
    if (n <= 0 || !Allocate(n, team))
        return 0;
    const CcsMatrix matrix = m_view;   // kept in registers: the stores below cannot change it
    int entries = 0;
    const CBlendRegion::Walk walk = region.WalkInterior(
        [&](int k, int below, int beside) { entries = StoreColumn(matrix, k, below, beside, entries); });
    if (!walk.numbered || walk.cells != n) {
        Release();
        return 0;
    }
    m_view.colptr[n] = entries;
    return entries;
}

bool CRegionMatrix::Allocate(int n, CWorkerTeam& team)
{
    const std::size_t capacity = 3 * static_cast<std::size_t>(n);
    // Every entry the walk does not write lies beyond the last column's end
    // and is never read.
    using Start = CNumericArray<int>::Start;
    if (!m_columnStarts.Allocate(static_cast<std::size_t>(n) + 1, team, Start::Unset)
        || !m_rowNumbers.Allocate(capacity, team, Start::Unset)
        || !m_entries.Allocate(capacity, team, CNumericArray<double>::Start::Unset)) {
        Release();
        return false;
    }
    m_view.colptr = m_columnStarts.data();
    m_view.rowind = m_rowNumbers.data();
    m_view.values = m_entries.data();
    m_view.n = n;
    m_view.m = n;
    m_view.flags = CCS_SYMMETRIC_LOWER;
    return true;
}

void CRegionMatrix::Release()
{
    m_columnStarts.Release();
    m_rowNumbers.Release();
    m_entries.Release();
    m_view = CcsMatrix{};
}
