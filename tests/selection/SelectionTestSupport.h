#pragma once
// Shared pieces of the selection tests: a source image whose colours tell
// where each pixel came from, mouse scripts, pictures and snapshots of the
// solver's region, and the grid invariant that the blending relies on.

#include "CBlendSolver.h"
#include "CImageBuffer.h"
#include "CSelector.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace selectiontest {

// The colour of source pixel (x, y), counted from the top.
inline RGBQUAD SourceColour(int x, int y)
{
    RGBQUAD colour;
    colour.rgbRed = BYTE(x * 5);
    colour.rgbGreen = BYTE(y * 7);
    colour.rgbBlue = BYTE(100 + x + 3 * y);
    return colour;
}

inline void MakeSourceImage(CImageBuffer& buffer, int width, int height)
{
    buffer.m_image.Create(DWORD(width), DWORD(height), 24);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            buffer.m_image.SetPixelColor(x, height - 1 - y, SourceColour(x, y));
    buffer.m_bEmpty = false;
}

template <class Selector>
std::unique_ptr<CSelector> Make()
{
    return std::make_unique<Selector>();
}

enum class Mouse { LDown, LUp, Move, RDown };

struct Step {
    Mouse event;
    POINT at;
    bool repaint;   // what the selector must answer
};

inline bool Send(CSelector& selector, Mouse event, POINT at)
{
    switch (event) {
    case Mouse::LDown: return selector.OnLButtonDown(at);
    case Mouse::LUp: return selector.OnLButtonUp(at);
    case Mouse::Move: return selector.OnMouseMove(at);
    case Mouse::RDown: return selector.OnRButtonDown(at);
    }
    return false;
}

// Plays the steps and checks each answer.
inline void Play(CSelector& selector, const std::vector<Step>& steps)
{
    for (std::size_t k = 0; k < steps.size(); ++k)
        EXPECT_EQ(Send(selector, steps[k].event, steps[k].at), steps[k].repaint) << "step " << k;
}

// Plays the steps without checking the answers.
inline void Drive(CSelector& selector, const std::vector<Step>& steps)
{
    for (const Step& step : steps)
        Send(selector, step.event, step.at);
}

// Mouse scripts that draw a closed outline through the given points.
inline std::vector<Step> PolygonClicks(const std::vector<POINT>& vertices)
{
    std::vector<Step> steps;
    for (const POINT& p : vertices)
        steps.push_back({Mouse::LDown, p, true});
    steps.push_back({Mouse::RDown, POINT{0, 0}, true});
    return steps;
}

inline std::vector<Step> FreeStroke(const std::vector<POINT>& points)
{
    std::vector<Step> steps;
    for (std::size_t k = 0; k < points.size(); ++k)
        steps.push_back({k == 0 ? Mouse::LDown : Mouse::Move, points[k], true});
    steps.push_back({Mouse::LUp, points.back(), true});
    return steps;
}

// The grid row by row from the top: '.' outside, '#' boundary, and an
// interior cell as the last digit of its unknown's number.
inline std::vector<std::string> GridPicture(const CBlendSolver& solver)
{
    std::vector<std::string> rows(std::size_t(solver.Region().Height()), std::string(std::size_t(solver.Region().Width()), '?'));
    for (int x = 0; x < solver.Region().Width(); ++x)
        for (int y = 0; y < solver.Region().Height(); ++y) {
            const int index = solver.Region().Cell(x, y).index;
            rows[std::size_t(y)][std::size_t(x)] = index == CELL_OUTSIDE ? '.'
                : index == CELL_BOUNDARY                                 ? '#'
                : index >= 0                                             ? char('0' + index % 10)
                                                                         : '?';
        }
    return rows;
}

// Everything a copy leaves in the solver.
struct RegionSnapshot {
    std::vector<std::vector<BlendCell>> grid;
    int width = 0;
    int height = 0;
    int unknowns = 0;
    std::vector<POINT> outline;
    POINT origin{};
    bool composable = false;

    bool operator==(const RegionSnapshot& other) const
    {
        const auto sameCells = [](const std::vector<BlendCell>& a, const std::vector<BlendCell>& b) {
            if (a.size() != b.size())
                return false;
            for (std::size_t k = 0; k < a.size(); ++k)
                if (a[k].red != b[k].red || a[k].green != b[k].green || a[k].blue != b[k].blue
                    || a[k].index != b[k].index)
                    return false;
            return true;
        };
        if (grid.size() != other.grid.size())
            return false;
        for (std::size_t x = 0; x < grid.size(); ++x)
            if (!sameCells(grid[x], other.grid[x]))
                return false;
        return width == other.width && height == other.height && unknowns == other.unknowns
            && outline == other.outline && origin == other.origin && composable == other.composable;
    }
};

inline RegionSnapshot Snapshot(const CBlendSolver& solver)
{
    const CBlendRegion& region = solver.Region();
    RegionSnapshot s;
    s.width = region.Width();
    s.height = region.Height();
    s.unknowns = region.Unknowns();
    for (int x = 0; x < s.width; ++x)
        s.grid.emplace_back(region.Column(x), region.Column(x) + s.height);
    s.outline = region.Outline();
    s.origin = region.Origin();
    s.composable = region.Composable();
    return s;
}

// What the matrix and the composition rely on without checking: unknowns
// numbered 0 to n - 1 column by column, none on the grid's edge, none next
// to an outside cell. Empty when the grid keeps the promise.
inline std::string GridInvariantFault(const CBlendSolver& solver)
{
    const auto index = [&](int x, int y) { return solver.Region().Cell(x, y).index; };
    int next = 0;
    for (int x = 0; x < solver.Region().Width(); ++x)
        for (int y = 0; y < solver.Region().Height(); ++y) {
            const int k = index(x, y);
            if (k < 0)
                continue;
            std::ostringstream where;
            where << "interior cell (" << x << ", " << y << ")";
            if (k != next)
                return where.str() + " numbered out of order";
            ++next;
            if (x == 0 || y == 0 || x == solver.Region().Width() - 1 || y == solver.Region().Height() - 1)
                return where.str() + " on the grid's edge";
            if (index(x - 1, y) == CELL_OUTSIDE || index(x + 1, y) == CELL_OUTSIDE
                || index(x, y - 1) == CELL_OUTSIDE || index(x, y + 1) == CELL_OUTSIDE)
                return where.str() + " next to an outside cell";
        }
    if (next != solver.Region().Unknowns())
        return "the solver counts " + std::to_string(solver.Region().Unknowns()) + " unknowns, the grid holds "
            + std::to_string(next);
    return {};
}

}  // namespace selectiontest
