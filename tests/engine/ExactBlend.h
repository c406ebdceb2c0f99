#pragma once
// A region's blend worked out apart from the engine, accurately enough to
// round every value as its exact value would be: the equations set up
// straight from their definition, factored by a banded Cholesky in long
// double, and the solution improved by refinement steps whose residuals are
// exact (the matrix and the right-hand sides are integers). What is left of
// the error is some 1e-16 of a level, far below the 1e-11 by which the
// tests' values miss a half.

#include "CBlendSolver.h"
#include "RegionPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace exactblend {

using Values = std::vector<std::array<long double, 3>>;   // red, green, blue of each unknown, in order

// A symmetric positive-definite matrix kept as its lower band, factored in place.
class BandCholesky {
public:
    BandCholesky(int n, int band) : m_n(n), m_band(band), m_l(std::size_t(n) * (band + 1), 0.0L) {}

    long double& At(int i, int j) { return m_l[std::size_t(i) * (m_band + 1) + (i - j)]; }

    void Factor()
    {
        for (int i = 0; i < m_n; ++i) {
            for (int j = std::max(0, i - m_band); j <= i; ++j) {
                long double s = At(i, j);
                for (int k = std::max(std::max(0, i - m_band), j - m_band); k < j; ++k)
                    s -= At(i, k) * At(j, k);
                At(i, j) = i == j ? std::sqrt(s) : s / At(j, j);
            }
        }
    }

    std::vector<long double> Solve(std::vector<long double> b)
    {
        for (int i = 0; i < m_n; ++i) {
            for (int k = std::max(0, i - m_band); k < i; ++k)
                b[i] -= At(i, k) * b[k];
            b[i] /= At(i, i);
        }
        for (int i = m_n - 1; i >= 0; --i) {
            for (int k = i + 1; k <= std::min(m_n - 1, i + m_band); ++k)
                b[i] -= At(k, i) * b[k];
            b[i] /= At(i, i);
        }
        return b;
    }

private:
    int m_n;
    int m_band;
    std::vector<long double> m_l;
};

// The exact solution of the blend of `rows` with the source colours
// `source` over the target colours `target` (both in grid coordinates).
inline Values Solve(const Picture& rows, const CellColour& source, const CellColour& target, BlendMode mode)
{
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    std::vector<std::vector<int>> number(w, std::vector<int>(h, -1));
    int n = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (rows[y][x] == 'o')
                number[x][y] = n++;

    auto channel = [](const RGBQUAD& q, int c) { return c == 0 ? q.rgbRed : c == 1 ? q.rgbGreen : q.rgbBlue; };
    // Interior neighbours, each with its unknown, and the right-hand sides.
    std::vector<std::vector<int>> coupled(n);
    std::vector<std::vector<long double>> b(3, std::vector<long double>(n, 0.0L));
    const int dx[4] = {-1, 0, 0, 1}, dy[4] = {0, -1, 1, 0};
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const int k = number[x][y];
            if (k < 0)
                continue;
            for (int i = 0; i < 4; ++i) {
                const int qx = x + dx[i], qy = y + dy[i];
                if (number[qx][qy] >= 0)
                    coupled[k].push_back(number[qx][qy]);
                for (int c = 0; c < 3; ++c) {
                    const int s = channel(source(x, y), c) - channel(source(qx, qy), c);
                    const int t = channel(target(x, y), c) - channel(target(qx, qy), c);
                    b[c][k] += mode == BLEND_SEAMLESS ? s : (std::abs(s) > std::abs(t) ? s : t);
                    if (rows[qy][qx] == '#')
                        b[c][k] += channel(target(x, y), c);
                }
            }
        }
    }

    int band = 0;
    for (int k = 0; k < n; ++k)
        for (int j : coupled[k])
            band = std::max(band, k - j);
    BandCholesky factor(n, band);
    for (int k = 0; k < n; ++k) {
        factor.At(k, k) = 4.0L;
        for (int j : coupled[k])
            if (j < k)
                factor.At(k, j) = -1.0L;
    }
    factor.Factor();

    Values u(n);
    for (int c = 0; c < 3; ++c) {
        std::vector<long double> x = factor.Solve(b[c]);
        for (int step = 0; step < 2; ++step) {
            std::vector<long double> r(n);
            for (int k = 0; k < n; ++k) {
                r[k] = b[c][k] - 4.0L * x[k];
                for (int j : coupled[k])
                    r[k] += x[j];
            }
            const std::vector<long double> d = factor.Solve(r);
            for (int k = 0; k < n; ++k)
                x[k] += d[k];
        }
        for (int k = 0; k < n; ++k)
            u[k][c] = x[k];
    }
    return u;
}

// A value as its exact value rounds: half up, clamped to 0..255. Within
// 1e-14 of a half it is one: far below the tests' near misses, far above
// what is left of the error.
inline BYTE Round(long double value)
{
    const long double rounded = std::floor(value + 0.5L + 1e-14L);
    return static_cast<BYTE>(std::clamp(rounded, 0.0L, 255.0L));
}

// How far a value lies from the nearest half.
inline long double MissOfHalf(long double value)
{
    return std::fabs(value - std::floor(value) - 0.5L);
}

} // namespace exactblend
