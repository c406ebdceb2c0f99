#pragma once
// Regions whose shapes make iterative solvers struggle, and deterministic
// noise to colour them, shared by the engine's solver tests.

#include "RegionPicture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>


// Deterministic noise, so failures repeat.
inline BYTE Noise(int x, int y, int salt)
{
    std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(salt) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return BYTE(v & 0xFF);
}

inline RGBQUAD NoiseColour(int x, int y)
{
    return RGBQUAD{Noise(x, y, 1), Noise(x, y, 2), Noise(x, y, 3), 0};
}

// A region from a predicate on its cells, ringed with boundary cells.
inline Picture RegionFrom(int w, int h, const std::function<bool(int, int)>& interior)
{
    Picture rows(h, std::string(w, '.'));
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            if (interior(x, y))
                rows[y][x] = 'o';
            else if (interior(x - 1, y) || interior(x + 1, y) || interior(x, y - 1) || interior(x, y + 1))
                rows[y][x] = '#';
        }
    }
    return rows;
}

// An irregular region with a hole: a disc, a bar to its right and two
// boundary cells inside.
inline Picture IrregularRegion()
{
    return RegionFrom(30, 24, [](int x, int y) {
        const bool disc = (x - 11) * (x - 11) + (y - 12) * (y - 12) < 81;
        const bool bar = x >= 15 && x <= 26 && y >= 4 && y <= 9;
        const bool hole = x == 9 && (y == 11 || y == 12);
        return (disc || bar) && !hole;
    });
}

inline bool InsidePolygon(const std::vector<std::pair<double, double>>& v, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        if ((v[i].second > y) != (v[j].second > y)
            && x < (v[j].first - v[i].first) * (y - v[i].second) / (v[j].second - v[i].second) + v[i].first)
            inside = !inside;
    }
    return inside;
}

inline Picture Star(int size)
{
    std::vector<std::pair<double, double>> v;
    for (int k = 0; k < 10; ++k) {
        const double r = (k % 2 ? 0.2 : 0.48) * size, a = k * 3.14159265358979 / 5;
        v.emplace_back(size / 2.0 + r * std::sin(a), size / 2.0 - r * std::cos(a));
    }
    return RegionFrom(size, size, [&](int x, int y) { return InsidePolygon(v, x, y); });
}

inline Picture BowTie()
{
    return RegionFrom(61, 41, [](int x, int y) {
        const int dx = std::abs(x - 30), dy = std::abs(y - 20);
        return dx >= 1 && dx <= 28 && dy * 28 <= dx * 18;
    });
}

// Blocks joined by corridors one and two cells wide, a staircase and a
// lone cell: parts coarse levels cannot see.
inline Picture Corridors()
{
    return RegionFrom(90, 40, [](int x, int y) {
        const bool blocks = (x >= 2 && x < 22 && y >= 2 && y < 22) || (x >= 60 && x < 86 && y >= 10 && y < 36);
        const bool thin = y == 15 && x >= 22 && x < 60;
        const bool wide = (y == 30 || y == 31) && x >= 10 && x < 60;
        const bool stairs = x >= 22 && x < 40 && (y == 2 + (x - 22) / 2 || y == 3 + (x - 22) / 2);
        const bool lone = x == 45 && y == 5;
        return blocks || thin || wide || stairs || lone;
    });
}

inline Picture SeparateParts()
{
    return RegionFrom(80, 60, [](int x, int y) {
        auto disc = [&](int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; };
        return disc(15, 15, 12) || disc(50, 20, 8) || disc(30, 45, 10) || disc(70, 50, 3) || (x == 60 && y == 10);
    });
}

// A free-hand loop wider than the solver's bands.
inline Picture WavyLoop()
{
    return RegionFrom(330, 330, [](int x, int y) {
        const double dx = x - 165, dy = y - 165;
        return std::hypot(dx, dy) < 140 + 18 * std::sin(5 * std::atan2(dy, dx));
    });
}

