#include "ViewFixture.h"

#include "CPointListSelector.h"
#include "CRectangleSelector.h"
#include "InjectedSolveFailure.h"

using namespace viewtest;

namespace {

// The dotted outline inverts the pixels under its dots: along an edge of a
// selection at least one pixel in every few differs from the image.
int PixelsChangedAlongRow(const QImage& shown, const QImage& image, int y, int fromX, int toX)
{
    int changed = 0;
    for (int x = fromX; x <= toX; ++x)
        changed += shown.pixel(x, y) != image.pixel(x, y);
    return changed;
}

} // namespace

class ViewTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        source = Open(MakePatternFile("source.png", 60, 40, 1));
        ASSERT_TRUE(source);
        sourceView = ViewOf(source);
    }

    // A 10 x 8 rectangle copied from the source at (5, 6): 8 x 6 interior cells.
    void CopyRectangle()
    {
        Activate(source);
        ASSERT_TRUE(Command(ID_SELECTOR_RECTANGLE));
        Drag(sourceView, {5, 6}, {14, 13});
        ASSERT_TRUE(Command(ID_EDIT_COPY));
        ASSERT_TRUE(g_pasteLayer.HasRegion());
    }

    void PasteInto(const CVarneloDoc* document)
    {
        Activate(document);
        ASSERT_TRUE(Command(ID_EDIT_PASTE));
        ASSERT_TRUE(g_pasteLayer.m_bArmed);
    }

    CVarneloDoc* source = nullptr;
    CVarneloView* sourceView = nullptr;
};

TEST_F(ViewTest, FrameIsSizedAtFirstShowingSoTheWholeImageShows)
{
    ASSERT_TRUE(Command(ID_FILE_NEW));
    const CVarneloDoc* empty = ActiveDocument();
    const CVarneloDoc* wide = Open(MakePatternFile("wide.png", 320, 12, 2));
    for (const CVarneloDoc* document : {static_cast<const CVarneloDoc*>(source), empty, wide}) {
        const CxImage& image = document->m_current.m_image;
        const CVarneloView* view = ViewOf(document);
        const QMdiSubWindow* frame = view->GetParentFrame();
        SCOPED_TRACE(document->GetTitle().toStdString());
        EXPECT_GE(view->width(), image.GetWidth());
        EXPECT_GE(view->height(), image.GetHeight());
        // The view fills the frame, which leaves only a small allowance
        // beyond the image, save for the room its title bar needs at the least.
        EXPECT_EQ(view->size(), frame->contentsRect().size());
        EXPECT_LE(view->height() - image.GetHeight(), 10);
        if (image.GetWidth() > 200) {
            EXPECT_LE(view->width() - image.GetWidth(), 10);
        }
    }
}

TEST_F(ViewTest, ImageIsDrawnUnscaledAtTheOriginWithAPlainBackgroundBeyondIt)
{
    ViewOf(source)->GetParentFrame()->SetClientSize(80, 50);
    const QImage shown = Shown(sourceView);
    const QImage image = ToQImage(source->m_current);
    EXPECT_EQ(shown.copy(0, 0, 60, 40), image);
    const QRgb background = shown.pixel(79, 49);
    for (const QPoint outside : {QPoint(60, 0), QPoint(79, 39), QPoint(0, 40), QPoint(59, 49)})
        EXPECT_EQ(shown.pixel(outside), background) << outside.x() << "," << outside.y();

    // A client area smaller than the image cuts it at the right and bottom.
    ViewOf(source)->GetParentFrame()->SetClientSize(30, 20);
    EXPECT_EQ(Shown(sourceView), image.copy(0, 0, 30, 20));
}

TEST_F(ViewTest, SelectionOutlineIsDrawnWhileDraggingAndAfterTheRelease)
{
    const QImage image = ToQImage(source->m_current);
    ASSERT_TRUE(Command(ID_SELECTOR_RECTANGLE));
    Move(sourceView, 10, 10);
    Press(sourceView, 10, 10);
    Move(sourceView, 40, 30);
    EXPECT_GT(PixelsChangedAlongRow(Shown(sourceView), image, 10, 10, 39), 5) << "rubber band while dragging";
    Release(sourceView, 40, 30);
    EXPECT_GT(PixelsChangedAlongRow(Shown(sourceView), image, 10, 10, 39), 5) << "outline after release";

    // Choosing the rectangle again starts afresh: the outline goes at once.
    ASSERT_TRUE(Command(ID_SELECTOR_RECTANGLE));
    EXPECT_TRUE(sourceView->m_pSelector->m_bEmpty);
    EXPECT_EQ(ShownImage(source), image);
}

TEST_F(ViewTest, SelectorMarksCopyAndPasteFollowTheViewsState)
{
    struct Marks {
        bool rectangle, polygon, free, copy, paste;
    };
    const auto expectMarks = [this](const char* when, Marks marks) {
        SCOPED_TRACE(when);
        const auto radio = [this](UINT id) {
            QAction* action = frame->CommandAction(id);
            frame->UpdateAction(action);
            return action->isCheckable() && action->isChecked();
        };
        EXPECT_EQ(radio(ID_SELECTOR_RECTANGLE), marks.rectangle);
        EXPECT_EQ(radio(ID_SELECTOR_POLYGON), marks.polygon);
        EXPECT_EQ(radio(ID_SELECTOR_FREE), marks.free);
        EXPECT_EQ(IsEnabled(ID_EDIT_COPY), marks.copy);
        EXPECT_EQ(IsEnabled(ID_EDIT_PASTE), marks.paste);
        EXPECT_TRUE(IsEnabled(ID_SELECTOR_RECTANGLE));
    };

    expectMarks("new view", {false, false, false, false, false});
    Command(ID_SELECTOR_POLYGON);
    expectMarks("polygon chosen", {false, true, false, false, false});
    Click(sourceView, 5, 5);
    Click(sourceView, 30, 5);
    expectMarks("polygon being drawn", {false, true, false, false, false});
    Click(sourceView, 20, 25);
    Press(sourceView, 20, 25, Qt::RightButton);
    expectMarks("polygon closed", {false, true, false, true, false});
    Command(ID_SELECTOR_RECTANGLE);
    expectMarks("rectangle chosen", {true, false, false, false, false});
    Move(sourceView, 5, 5);
    Press(sourceView, 5, 5);
    expectMarks("rectangle being dragged", {true, false, false, false, false});
    Release(sourceView, 5, 5);
    expectMarks("click without a drag", {true, false, false, false, false});
    Drag(sourceView, {5, 5}, {20, 20});
    expectMarks("rectangle selected", {true, false, false, true, false});
    Command(ID_EDIT_COPY);
    expectMarks("copied", {true, false, false, true, true});
    Command(ID_SELECTOR_FREE);
    expectMarks("free area chosen", {false, false, true, false, true});
    Command(ID_EDIT_PASTE);
    expectMarks("pasting", {false, false, false, false, true});
    EXPECT_TRUE(frame->CommandAction(ID_EDIT_PASTE)->isChecked());
    EXPECT_EQ(sourceView->m_pSelector, nullptr);

    // A rectangle only two pixels tall copies no interior cell: nothing to paste
    // in any view, and the paste that floats stays armed.
    const CVarneloDoc* other = Open(MakePatternFile("other.png", 30, 30, 3));
    Command(ID_SELECTOR_RECTANGLE);
    Drag(ViewOf(other), {5, 5}, {20, 6});
    g_pasteLayer.m_bArmed = true;
    Command(ID_EDIT_COPY);
    EXPECT_FALSE(IsEnabled(ID_EDIT_PASTE));
    EXPECT_TRUE(g_pasteLayer.m_bArmed);
    Activate(source);
    EXPECT_FALSE(IsEnabled(ID_EDIT_PASTE));
}

TEST_F(ViewTest, PasteShowsAtOnceAndFollowsTheMouseOnlyInViewsWithoutSelector)
{
    CopyRectangle();
    const QImage before = Shown(sourceView);
    Command(ID_EDIT_PASTE);
    // The outline appears at the last centre without any mouse input.
    EXPECT_NE(Shown(sourceView), before);

    CVarneloDoc* target = Open(MakePatternFile("target.png", 50, 50, 4));
    CVarneloView* targetView = ViewOf(target);
    Command(ID_SELECTOR_RECTANGLE);  // disarms the paste ...
    EXPECT_FALSE(g_pasteLayer.m_bArmed);
    Command(ID_EDIT_PASTE);          // ... and Paste here takes the target's selector away
    EXPECT_EQ(targetView->m_pSelector, nullptr);

    // The source view still holds no selector (Paste removed it), so give it one.
    Activate(source);
    Command(ID_SELECTOR_RECTANGLE);
    g_pasteLayer.m_bArmed = true;
    Move(targetView, 25, 25);
    EXPECT_EQ(g_pasteLayer.m_pTarget, &target->m_current);
    EXPECT_EQ(g_pasteLayer.m_layerImage.m_x, 25);

    // In a view that holds a selector the mouse drives the selector, not the paste,
    // and its repaint still shows the outline where the paste was left.
    const QImage sourceImage = ToQImage(source->m_current);
    Move(sourceView, 40, 30);
    Press(sourceView, 40, 30);
    Move(sourceView, 45, 35);
    EXPECT_EQ(g_pasteLayer.m_layerImage.m_x, 25);
    EXPECT_EQ(g_pasteLayer.m_pTarget, &target->m_current);
    EXPECT_FALSE(sourceView->m_pSelector->m_bEmpty);
    EXPECT_GT(PixelsChangedAlongRow(Shown(sourceView), sourceImage, 21, 20, 29), 3)
        << "the floating outline, centred at (25, 25), in the view holding a selector";
    Release(sourceView, 45, 35);
    EXPECT_TRUE(g_pasteLayer.m_bArmed);
}

TEST_F(ViewTest, PasteMovedFromOneDocumentIntoAnotherIsPlacedThere)
{
    CopyRectangle();
    CVarneloDoc* target = Open(MakePatternFile("target.png", 50, 50, 4));
    const QImage targetBefore = ToQImage(target->m_current);
    const QImage sourceBefore = ToQImage(source->m_current);
    PasteInto(source);
    Move(sourceView, 30, 20);
    EXPECT_EQ(g_pasteLayer.m_pTarget, &source->m_current);

    Move(ViewOf(target), 20, 20);
    EXPECT_EQ(g_pasteLayer.m_pTarget, &target->m_current);
    EXPECT_EQ(g_pasteLayer.m_pBackup, &target->m_backup);
    Press(ViewOf(target), 20, 20);
    Release(ViewOf(target), 20, 20);

    EXPECT_FALSE(g_pasteLayer.m_bArmed);
    EXPECT_TRUE(target->IsModified());
    EXPECT_FALSE(source->IsModified());
    EXPECT_EQ(ToQImage(target->m_backup), targetBefore);
    EXPECT_NE(ToQImage(target->m_current), targetBefore);
    EXPECT_EQ(ToQImage(source->m_current), sourceBefore);
    EXPECT_TRUE(source->m_backup.m_bEmpty);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ViewTest, PlacementThatDoesNotFitIsReportedByTheViewAndLeavesThePasteArmed)
{
    CopyRectangle();
    ASSERT_TRUE(Command(ID_FILE_NEW));
    CVarneloDoc* empty = ActiveDocument();
    ViewOf(empty)->GetParentFrame()->SetClientSize(40, 40);
    ViewOf(source)->GetParentFrame()->SetClientSize(80, 60);
    const QImage image = ToQImage(source->m_current);
    struct Case {
        const char* what;
        CVarneloDoc* document;
        QPoint at;
    } cases[] = {
        {"too near the left edge", source, {3, 20}},
        {"too near the bottom", source, {30, 37}},
        {"right of the image", source, {70, 20}},
        {"below the image", source, {30, 50}},
        {"an empty new image", empty, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PasteInto(c.document);
        dialogs.boxes.clear();
        CVarneloView* view = ViewOf(c.document);
        Move(view, c.at.x(), c.at.y());
        Press(view, c.at.x(), c.at.y());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Position is NOT valid for paste!");
        EXPECT_EQ(dialogs.boxes[0].caption, "Varnelo");
        EXPECT_EQ(dialogs.boxes[0].owner, view);
        EXPECT_EQ(dialogs.boxes[0].type, MB_OK);
        EXPECT_TRUE(g_pasteLayer.m_bArmed);
        EXPECT_EQ(g_pasteLayer.m_layerImage.m_x, c.at.x());
        EXPECT_FALSE(c.document->IsModified());
        EXPECT_TRUE(c.document->m_backup.m_bEmpty);
        Release(view, c.at.x(), c.at.y());
    }
    EXPECT_EQ(ToQImage(source->m_current), image);
}

// A click where the region fits but cannot be blended writes nothing: the
// user is told, the document keeps its image, its undo copy and its saved
// state, and the paste floats on for another try.
TEST_F(ViewTest, PlacementThatCannotBeBlendedIsReportedAndChangesNothing)
{
    CopyRectangle();
    PasteInto(source);
    Move(sourceView, 40, 20);
    Click(sourceView, 40, 20);
    ASSERT_TRUE(Command(ID_FILE_SAVE));
    const QImage image = ToQImage(source->m_current);
    const QImage undo = ToQImage(source->m_backup);

    PasteInto(source);
    Move(sourceView, 20, 20);
    {
        InjectedSolveFailure failure(CSparseCholesky::Step::Solve);
        Press(sourceView, 20, 20);
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "The region could not be blended here. Nothing was pasted.");
    EXPECT_EQ(dialogs.boxes[0].owner, sourceView);
    EXPECT_EQ(dialogs.boxes[0].type, MB_OK);
    EXPECT_TRUE(g_pasteLayer.m_bArmed);
    EXPECT_FALSE(source->IsModified());
    EXPECT_EQ(ToQImage(source->m_current), image);
    EXPECT_EQ(ToQImage(source->m_backup), undo);
    Release(sourceView, 20, 20);

    Click(sourceView, 20, 20);
    EXPECT_FALSE(g_pasteLayer.m_bArmed) << "placed once the blend succeeds";
    EXPECT_TRUE(source->IsModified());
    EXPECT_EQ(ToQImage(source->m_backup), image);
}

TEST_F(ViewTest, ReleaseAndRightPressWhileArmedWithoutSelector)
{
    CopyRectangle();
    PasteInto(source);
    Move(sourceView, 30, 20);
    Release(sourceView, 30, 20);
    EXPECT_TRUE(g_pasteLayer.m_bArmed) << "a left release does nothing";
    EXPECT_FALSE(source->IsModified());

    Press(sourceView, 30, 20, Qt::RightButton);
    EXPECT_FALSE(g_pasteLayer.m_bArmed) << "a right press drops the paste";
    EXPECT_EQ(ShownImage(source), ToQImage(source->m_current)) << "and its outline is gone";

    Press(sourceView, 31, 21, Qt::RightButton);
    Press(sourceView, 31, 21);
    EXPECT_FALSE(g_pasteLayer.m_bArmed);
    EXPECT_FALSE(source->IsModified());
    EXPECT_TRUE(dialogs.boxes.empty()) << "with nothing floating the mouse does nothing";
}

TEST_F(ViewTest, PreviewOffComposesOnlyAtTheClick)
{
    CopyRectangle();
    CVarneloDoc* target = Open(MakePatternFile("target.png", 50, 50, 4));
    CVarneloView* targetView = ViewOf(target);
    PasteInto(target);
    for (const QPoint at : {QPoint(20, 20), QPoint(25, 22), QPoint(30, 30)}) {
        Move(targetView, at.x(), at.y());
        EXPECT_TRUE(g_pasteLayer.m_layerImage.m_bEmpty);
    }
    const QImage before = ToQImage(target->m_current);
    Press(targetView, 30, 30);
    EXPECT_FALSE(g_pasteLayer.m_layerImage.m_bEmpty);
    EXPECT_NE(ToQImage(target->m_current), before);

    // With the preview on, each move at a fitting centre shows the blend.
    Release(targetView, 30, 30);
    Command(ID_PREVIEW_ENABLE);
    PasteInto(target);
    Move(targetView, 20, 20);
    EXPECT_FALSE(g_pasteLayer.m_layerImage.m_bEmpty);
    const QImage shown = Shown(targetView);
    EXPECT_NE(shown.copy(16, 18, 8, 6), ToQImage(target->m_current).copy(16, 18, 8, 6));
}

TEST_F(ViewTest, UndoOfAPlacementShowsAtOnce)
{
    CopyRectangle();
    const QImage original = ToQImage(source->m_current);
    PasteInto(source);
    Move(sourceView, 40, 20);
    Click(sourceView, 40, 20);
    ASSERT_TRUE(source->IsModified());
    EXPECT_EQ(ShownImage(source), ToQImage(source->m_current));
    ASSERT_NE(ToQImage(source->m_current), original);

    KeyClick(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(ToQImage(source->m_current), original);
    EXPECT_EQ(ShownImage(source), original);
}

TEST_F(ViewTest, QtOnlyMouseEventsDoNotReachTheSelector)
{
    // A release outside the view is not the view's: the drag stays open.
    Command(ID_SELECTOR_RECTANGLE);
    Move(sourceView, 10, 10);
    Press(sourceView, 10, 10);
    Move(sourceView, sourceView->width() + 30, 20);
    Release(sourceView, sourceView->width() + 30, 20);
    auto* rectangle = static_cast<CRectangleSelector*>(sourceView->m_pSelector.get());
    EXPECT_TRUE(rectangle->m_bTracking);
    EXPECT_LT(rectangle->m_rect.right, sourceView->width());
    Move(sourceView, 30, 25);
    EXPECT_EQ(rectangle->m_rect.right, 30);

    // The second press of a double click adds no polygon vertex.
    Command(ID_SELECTOR_POLYGON);
    auto* polygon = static_cast<CPointListSelector*>(sourceView->m_pSelector.get());
    Click(sourceView, 10, 10);
    // As the window system delivers it: press, release, double click, release.
    QTest::mouseDClick(sourceView->window()->windowHandle(), Qt::LeftButton, {},
                       sourceView->mapTo(sourceView->window(), QPoint(30, 10)));
    Idle();
    const std::size_t points = polygon->m_points.size();
    EXPECT_EQ(points, 3u) << "first vertex, one vertex from the double click, the rubber band";
}
