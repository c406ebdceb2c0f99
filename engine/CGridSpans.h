#pragma once
// Where a grid's active cells lie, column by column (index x * height + y),
// and the work over them split into bands of whole columns with about the
// same number of cells each, for a worker team. The split depends only on
// the grid and the number of bands, so the same bands give the same sums.

#include "CWorkerTeam.h"

#include <cstddef>
#include <new>
#include <vector>

class CGridSpans {
public:
    struct Span {
        int first = 1;   // first active row of the column
        int last = 0;    // last active row; first > last when there is none
    };

    // Records the rows from the first to the last cell of each column for
    // which isActive(i) holds. False when memory runs out.
    template <typename Predicate>
    bool Find(int width, int height, const Predicate& isActive);
    void Release();

    // Column x's span; a column beyond the grid has none.
    Span Column(int x) const { return x >= 0 && x < m_width ? m_spans[static_cast<std::size_t>(x)] : Span{}; }

    // The threads of the team that work on a pass over the cells: as many
    // as the cells keep busy, the caller counted.
    int Threads(const CWorkerTeam& team) const;
    // The number of bands the work is split into for those threads: more
    // than them, so that the threads that run take the bands a slower one
    // leaves; one when the work is too small to hand out.
    int Bands(const CWorkerTeam& team) const;
    // step(band, x) for every column with active cells, bands spread over the team.
    template <typename Step>
    void ForEachColumn(CWorkerTeam& team, const Step& step) const;
    // work(band, first, end) for the bands' column ranges [first, end).
    template <typename Work>
    void ForEachBand(CWorkerTeam& team, const Work& work) const;

private:
    int StartOfBand(int band, int bands) const;

    int m_width = 0;
    int m_height = 0;
    std::size_t m_cells = 0;
    std::vector<Span> m_spans;
    std::vector<std::size_t> m_cellsBefore;   // cells in the spans of the columns left of x
};

template <typename Predicate>
bool CGridSpans::Find(int width, int height, const Predicate& isActive)
{
    Release();
    try {
        m_spans.assign(static_cast<std::size_t>(width), Span{});
        m_cellsBefore.assign(static_cast<std::size_t>(width) + 1, 0);
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    m_width = width;
    m_height = height;
    for (int x = 0; x < width; ++x) {
        Span& span = m_spans[static_cast<std::size_t>(x)];
        const std::size_t base = static_cast<std::size_t>(x) * static_cast<std::size_t>(height);
        for (int y = 0; y < height; ++y) {
            if (!isActive(base + static_cast<std::size_t>(y)))
                continue;
            if (span.first > span.last)
                span.first = y;
            span.last = y;
        }
        if (span.first <= span.last)
            m_cells += static_cast<std::size_t>(span.last - span.first + 1);
        m_cellsBefore[static_cast<std::size_t>(x) + 1] = m_cells;
    }
    return true;
}

template <typename Work>
void CGridSpans::ForEachBand(CWorkerTeam& team, const Work& work) const
{
    const int bands = Bands(team);
    auto band = [&](int b) { work(b, StartOfBand(b, bands), StartOfBand(b + 1, bands)); };
    if (bands == 1)
        band(0);
    else
        team.Run(bands, Threads(team), band);
}

template <typename Step>
void CGridSpans::ForEachColumn(CWorkerTeam& team, const Step& step) const
{
    ForEachBand(team, [&](int band, int first, int end) {
        for (int x = first; x < end; ++x) {
            if (m_spans[static_cast<std::size_t>(x)].first <= m_spans[static_cast<std::size_t>(x)].last)
                step(band, x);
        }
    });
}
