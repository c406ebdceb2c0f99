// A polygon selected in one image file, copied, blended seamlessly into a
// second image file and placed, without any window.

#include "CPasteLayer.h"
#include "CPolygonSelector.h"
#include "SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

using namespace selectiontest;

namespace {

constexpr COLORREF kSourceBase = RGB(100, 200, 20);
constexpr COLORREF kTargetColour = RGB(50, 150, 70);

// The three interior pixels of the triangle (6, 4), (10, 4), (6, 8), with
// colours that differ from the source's base in every channel.
const std::map<std::pair<int, int>, COLORREF> kInsideSource = {
    {{7, 5}, RGB(130, 170, 25)},
    {{7, 6}, RGB(110, 190, 60)},
    {{8, 5}, RGB(110, 190, 20)},
};

// A flat border round the region makes the seamless blend exactly the target
// colour plus each pixel's difference from the border: hand-checked through
// the three equations 4a - b - c = 200, 4b - a = 160, 4c - a = 160 (red).
const std::map<std::pair<int, int>, COLORREF> kExpectedPlaced = {
    {{19, 29}, RGB(80, 120, 75)},
    {{19, 30}, RGB(60, 140, 110)},
    {{20, 29}, RGB(60, 140, 70)},
};

COLORREF PixelAt(const CxImage& image, int x, int y)
{
    const RGBQUAD q = image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

class SelectionToPlacement : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/varnelo-selection-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Writes a width x height image of one colour, with some pixels set apart.
    std::string WriteImage(const char* name, int width, int height, COLORREF colour,
                           const std::map<std::pair<int, int>, COLORREF>& pixels)
    {
        CxImage image;
        image.Create(DWORD(width), DWORD(height), 24);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y) {
                const auto set = pixels.find({x, y});
                image.SetPixelColor(x, height - 1 - y, set == pixels.end() ? colour : set->second);
            }
        const std::string path = (m_folder / name).string();
        EXPECT_TRUE(image.Save(path.c_str(), IMAGE_FORMAT_PNG));
        return path;
    }

    std::filesystem::path m_folder;
};

TEST_F(SelectionToPlacement, PolygonBlendsSeamlesslyIntoSecondImage)
{
    // Pixels outside the selection must play no part, however loud.
    std::map<std::pair<int, int>, COLORREF> sourcePixels = kInsideSource;
    sourcePixels[{9, 7}] = RGB(255, 0, 255);
    sourcePixels[{3, 3}] = RGB(0, 0, 0);
    CImageBuffer source, target, backup;
    ASSERT_TRUE(source.Load(WriteImage("source.png", 16, 12, kSourceBase, sourcePixels).c_str()));
    ASSERT_TRUE(target.Load(WriteImage("target.png", 40, 40, kTargetColour, {}).c_str()));

    CPolygonSelector selector;
    Drive(selector, PolygonClicks({{6, 4}, {10, 4}, {6, 8}}));
    ASSERT_TRUE(selector.CopyRegion(&source, &g_blendSolver));
    ASSERT_EQ(g_blendSolver.Region().Unknowns(), 3);

    g_pasteLayer.m_pTarget = &target;
    g_pasteLayer.m_pBackup = &backup;
    g_pasteLayer.m_nMode = BLEND_SEAMLESS;
    g_pasteLayer.m_bArmed = true;
    ASSERT_TRUE(g_pasteLayer.PlaceAt(POINT{20, 30}));

    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y) {
            const auto placed = kExpectedPlaced.find({x, y});
            const COLORREF expected = placed == kExpectedPlaced.end() ? kTargetColour : placed->second;
            EXPECT_EQ(PixelAt(target.m_image, x, y), expected) << "at " << x << ", " << y;
            EXPECT_EQ(PixelAt(backup.m_image, x, y), kTargetColour) << "backup at " << x << ", " << y;
        }
    g_pasteLayer.ForgetTarget(&target, &backup);
}

}  // namespace
