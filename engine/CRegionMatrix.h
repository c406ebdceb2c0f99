#pragma once
// The lower triangle of a checked region's Laplacian in compressed columns,
// as the sparse factorisation reads it. It takes some 40 bytes per unknown,
// so it is assembled only when a compose needs the factorisation.

#include "CNumericArray.h"
#include "CcsMatrix.h"

class CBlendRegion;
class CWorkerTeam;

class CRegionMatrix {
public:
    // Assembles the matrix of a region whose Check passed and returns the
    // number of stored entries; 0, with nothing held, when memory runs out
    // or the region is not numbered in column order.
    int Assemble(const CBlendRegion& region, CWorkerTeam& team);
    void Release();
    // Points into the arrays held here: valid until Release or Assemble.
    const CcsMatrix& View() const { return m_view; }
    bool Empty() const { return m_view.n == 0; }

private:
    bool Allocate(int n, CWorkerTeam& team);

    CNumericArray<int> m_columnStarts;
    CNumericArray<int> m_rowNumbers;
    CNumericArray<double> m_entries;
    CcsMatrix m_view;
};
