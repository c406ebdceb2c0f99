/*
 * Drives the program through its view fixture once for each blend mode. A polygon is selected in
 * one opened image, copied, pasted into a second image with the preview on, placed by a click,
 * saved and then undone. The saved file is compared with a composition built directly from engine
 * calls in EngineComposition, which uses the target's backup as the unpasted image. Each ModeCase
 * pairs the menu command that picks a mode with the engine mode that command should select.
 */
#include "ViewFixture.h"

#include "CPolygonSelector.h"

#include <QFile>

using namespace viewtest;

namespace {

// Vertices in source coordinates (the source is 60 by 50); right-clicking the first vertex again
// closes the polygon.
const POINT kPolygon[] = {{10, 8}, {40, 10}, {35, 35}, {12, 30}};
const POINT kPlacedAt = {35, 30};

// The engine's own result for the polygon copied from source and placed
// into target at kPlacedAt, computed apart from the program's windows.
QImage EngineComposition(const CImageBuffer& source, const CImageBuffer& target, BlendMode mode)
{
    CPolygonSelector polygon;
    for (const POINT& vertex : kPolygon)
        polygon.OnLButtonDown(vertex);
    polygon.OnRButtonDown(kPolygon[0]);
    CBlendSolver solver;
    CImageBuffer result;
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_TRUE(ComposeSelection(&polygon, source, target, mode, kPlacedAt, &solver, &result));
    return ToQImage(result);
}

} // namespace

struct ModeCase {
    UINT command;
    BlendMode mode;
    const char* name;
};

// gtest calls this to print a parameter, so failures and listings show the mode's name.
void PrintTo(const ModeCase& modeCase, std::ostream* out)
{
    *out << modeCase.name;
}

class EndToEndTest : public ViewFixture, public testing::WithParamInterface<ModeCase> {};

// Open, select a polygon, copy, paste into another image with the preview
// on, place, save, and compare the file with the engine's own blend; then
// Undo brings the target back pixel for pixel.
TEST_P(EndToEndTest, PolygonCopiedPastedPlacedSavedAndUndone)
{
    CVarneloDoc* source = Open(MakePatternFile("source.png", 60, 50, 1));
    const QString targetPath = MakePatternFile("target.png", 70, 60, 7);
    CVarneloDoc* target = Open(targetPath);
    ASSERT_TRUE(source && target);
    // Taken before any paste, so the preview and Undo checks can be compared with it.
    const QImage original = ToQImage(target->m_current);
    // The mode is picked first so that the paste uses it.
    ASSERT_TRUE(Command(GetParam().command));
    ASSERT_TRUE(Command(ID_PREVIEW_ENABLE));

    Activate(source);
    ASSERT_TRUE(Command(ID_SELECTOR_POLYGON));
    CVarneloView* sourceView = ViewOf(source);
    for (const POINT& vertex : kPolygon) {
        Move(sourceView, vertex.x, vertex.y);
        Click(sourceView, vertex.x, vertex.y);
    }
    Press(sourceView, kPolygon[0].x, kPolygon[0].y, Qt::RightButton);
    ASSERT_TRUE(Command(ID_EDIT_COPY));

    Activate(target);
    ASSERT_TRUE(Command(ID_EDIT_PASTE));
    CVarneloView* targetView = ViewOf(target);
    for (int step = 0; step <= 4; ++step)
        Move(targetView, 20 + step * (kPlacedAt.x - 20) / 4, 25 + step * (kPlacedAt.y - 25) / 4);
    EXPECT_NE(ShownImage(target), original) << "the preview floats over the target";
    EXPECT_EQ(ToQImage(target->m_current), original) << "but does not change it";
    Click(targetView, kPlacedAt.x, kPlacedAt.y);
    ASSERT_TRUE(target->IsModified());
    // No message box was raised during the paste.
    ASSERT_TRUE(dialogs.boxes.empty());

    ASSERT_TRUE(Command(ID_FILE_SAVE));
    EXPECT_FALSE(target->IsModified());
    CImageBuffer saved;
    ASSERT_TRUE(saved.Load(QFile::encodeName(targetPath).constData()));
    CImageBuffer originalBuffer;
    // The test treats m_backup as the target as it stood before the paste, and rebuilds the
    // expected image from it.
    originalBuffer.Assign(target->m_backup);
    const QImage expected = EngineComposition(source->m_current, originalBuffer, GetParam().mode);
    EXPECT_EQ(ToQImage(saved), expected);
    // Keeps the equality above from passing trivially: the paste must visibly change the target.
    EXPECT_NE(expected, original);
    EXPECT_EQ(ShownImage(target), expected);

    ASSERT_TRUE(Command(ID_EDIT_UNDO));
    EXPECT_EQ(ToQImage(target->m_current), original);
    EXPECT_EQ(ShownImage(target), original);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, EndToEndTest,
                         testing::Values(ModeCase{ID_MODE_NORMAL, BLEND_NORMAL, "Normal"},
                                         ModeCase{ID_MODE_SEAMLESS, BLEND_SEAMLESS, "Seamless"},
                                         ModeCase{ID_MODE_ENGRAVE, BLEND_ENGRAVE, "Engrave"}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });
