/*
 * Solves a level's equations exactly with a dense Cholesky factorisation over its active cells.
 * Factor numbers the active cells in column order, builds the full n by n matrix from their
 * stencils and factors it in place. Solve then runs a forward and a backward substitution for each
 * channel and scatters the result into the level's solution, which requires a successful Factor of
 * the same level.
 */
#include "CDenseCholesky.h"

#include "CMultigridLevel.h"

#include <cmath>
#include <cstddef>
#include <new>

bool CDenseCholesky::Factor(const CMultigridLevel& level)
{
    // Everything is released first, so a Factor that fails leaves no half-built factor for Solve.
    Release();
    const std::size_t n = static_cast<std::size_t>(level.ActiveCells());
    const std::ptrdiff_t h = level.Height();
    try {
        m_activeIndex.reserve(n);
        m_factor.assign(n * n, 0.0);
        m_work.assign(n, 0.0);
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    for (int x = 0; x < level.Width(); ++x) {
        for (int y = 0; y < level.Height(); ++y) {
            if (level.IsActive(x, y))
                m_activeIndex.push_back(static_cast<std::size_t>(x) * level.Height() + y);
        }
    }
    // The dense matrix, row a holding cell a's stencil.
    for (std::size_t a = 0; a < n; ++a) {
        float s[3][3];
        level.LoadStencil(m_activeIndex[a], s);
        for (std::size_t b = 0; b < n; ++b) {
            // Cells are matched by the difference of their column-major indexes: a neighbour dx
            // columns and dy rows away lies dx * h + dy further on, so with h 10 the cell one
            // column right and one row back is 9 away.
            const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(m_activeIndex[b])
                                         - static_cast<std::ptrdiff_t>(m_activeIndex[a]);
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (delta == dx * h + dy)
                        m_factor[a * n + b] = s[dx + 1][dy + 1];
                }
            }
        }
    }
    if (!Decompose()) {
        Release();
        return false;
    }
    return true;
}

// In-place Cholesky, lower triangle; false for a pivot that is not positive.
bool CDenseCholesky::Decompose()
{
    const std::size_t n = m_activeIndex.size();
    for (std::size_t j = 0; j < n; ++j) {
        double pivot = m_factor[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            pivot -= m_factor[j * n + k] * m_factor[j * n + k];
        // Written as !(pivot > 0) so that a NaN pivot fails as well as a zero or negative one.
        if (!(pivot > 0.0))
            return false;
        pivot = std::sqrt(pivot);
        m_factor[j * n + j] = pivot;
        for (std::size_t i = j + 1; i < n; ++i) {
            double v = m_factor[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                v -= m_factor[i * n + k] * m_factor[j * n + k];
            m_factor[i * n + j] = v / pivot;
        }
    }
    return true;
}

void CDenseCholesky::Release()
{
    m_factor.clear();
    m_activeIndex.clear();
    m_work.clear();
}

void CDenseCholesky::Solve(CMultigridLevel& level)
{
    const std::size_t n = m_activeIndex.size();
    std::vector<double>& z = m_work;
    for (int c = 0; c < CMultigridLevel::kChannels; ++c) {
        const float* f = level.RightHandSide() + static_cast<std::size_t>(c) * level.Cells();
        float* u = level.Solution(c);
        for (std::size_t i = 0; i < n; ++i) {   // L z = f
            double v = f[m_activeIndex[i]];
            for (std::size_t k = 0; k < i; ++k)
                v -= m_factor[i * n + k] * z[k];
            z[i] = v / m_factor[i * n + i];
        }
        // z is overwritten in place from the end; the entries past i that it reads already hold
        // the solution.
        for (std::size_t i = n; i-- > 0;) {   // L^T u = z
            double v = z[i];
            for (std::size_t k = i + 1; k < n; ++k)
                v -= m_factor[k * n + i] * z[k];
            z[i] = v / m_factor[i * n + i];
        }
        // Only active cells are written, and every other cell of the solution keeps its value.
        for (std::size_t i = 0; i < n; ++i)
            u[m_activeIndex[i]] = static_cast<float>(z[i]);
    }
}
