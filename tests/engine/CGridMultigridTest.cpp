#include "CGridMultigrid.h"
#include "CWorkerTeam.h"
#include "TestRegions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The cells of a region's interior, in grid layout.
struct Mask {
    int width;
    int height;
    std::vector<std::uint8_t> active;

    explicit Mask(const Picture& rows) : width(static_cast<int>(rows[0].size())), height(static_cast<int>(rows.size()))
    {
        active.assign(std::size_t(width) * height, 0);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                active[std::size_t(x) * height + y] = rows[y][x] == 'o';
    }

    std::size_t Cells() const { return active.size(); }

    // Three planes of noise in [-1, 1], 0 off the region.
    std::vector<float> Planes(int salt) const
    {
        std::vector<float> planes(3 * Cells(), 0.0f);
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < Cells(); ++i)
                if (active[i])
                    planes[c * Cells() + i] = Noise(int(i % height), int(i / height), salt + c) / 127.5f - 1.0f;
        return planes;
    }
};

std::vector<Picture> Shapes()
{
    return {IrregularRegion(), Star(90), BowTie(), Corridors(), SeparateParts(), WavyLoop(), Rectangle(400, 260)};
}

// M applied to three planes, one channel after the other.
std::vector<float> Apply(CGridMultigrid& multigrid, const std::vector<float>& r, std::size_t cells, CWorkerTeam& team)
{
    CGridMultigrid::ChannelSums sums;
    EXPECT_TRUE(multigrid.Apply(r.data(), sums, team));
    std::vector<float> z(3 * cells);
    for (int c = 0; c < 3; ++c)
        std::copy(multigrid.Correction(c), multigrid.Correction(c) + cells, z.begin() + c * cells);
    return z;
}

double Dot(const float* a, const float* b, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(a[i]) * b[i];
    return sum;
}

} // namespace

// Conjugate gradients need a symmetric preconditioner: <M x, y> = <x, M y>
// to the precision of its single-precision planes.
TEST(VCycle, IsSymmetric)
{
    for (const Picture& region : Shapes()) {
        const Mask mask(region);
        for (int members : {1, 8}) {
            CWorkerTeam team(members);
            CGridMultigrid multigrid;
            ASSERT_TRUE(multigrid.Build(mask.width, mask.height, mask.active.data(), team));
            const std::vector<float> x = mask.Planes(1), y = mask.Planes(7);
            const std::vector<float> mx = Apply(multigrid, x, mask.Cells(), team);
            const std::vector<float> my = Apply(multigrid, y, mask.Cells(), team);
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = c * mask.Cells();
                const double mxy = Dot(&mx[at], &y[at], mask.Cells()), xmy = Dot(&x[at], &my[at], mask.Cells());
                const double scale = std::sqrt(Dot(&mx[at], &mx[at], mask.Cells()) * Dot(&y[at], &y[at], mask.Cells()));
                EXPECT_NEAR(mxy, xmy, 1e-5 * scale) << mask.width << " x " << mask.height << ", channel " << c
                                                    << ", " << members << " members";
            }
        }
    }
}

// The fused banded sweep is an optimisation of the plain one and must give
// its V-cycle: to the last bit in one band, within single-precision rounding
// in many (a band redoes its neighbours' columns, and a missing one shows).
TEST(VCycle, TheFusedBandedSweepGivesThePlainSweepsCorrection)
{
    for (const Picture& region : Shapes()) {
        const Mask mask(region);
        const std::vector<float> r = mask.Planes(3);
        for (int members : {1, 8}) {
            CWorkerTeam team(members);
            CGridMultigrid fused, plain;
            ASSERT_TRUE(fused.Build(mask.width, mask.height, mask.active.data(), team));
            ASSERT_TRUE(plain.Build(mask.width, mask.height, mask.active.data(), team));
            plain.UsePlainSweeps(true);
            const std::vector<float> expected = Apply(plain, r, mask.Cells(), team);
            const std::vector<float> got = Apply(fused, r, mask.Cells(), team);
            float largest = 0.0f, worst = 0.0f;
            for (std::size_t i = 0; i < got.size(); ++i) {
                largest = std::max(largest, std::fabs(expected[i]));
                worst = std::max(worst, std::fabs(got[i] - expected[i]));
            }
            if (fused.Spans().Bands(team) == 1)
                EXPECT_EQ(worst, 0.0f) << mask.width << " x " << mask.height << " in one band";
            else
                EXPECT_LE(worst, 1e-5f * largest) << mask.width << " x " << mask.height << " in "
                                                  << fused.Spans().Bands(team) << " bands";
        }
    }
}
