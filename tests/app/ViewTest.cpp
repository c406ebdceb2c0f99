#include "ViewFixture.h"

#include "CBitmap.h"
#include "CDC.h"
#include "CPointListSelector.h"
#include "CRectangleSelector.h"
#include "FailingAllocation.h"
#include "InjectedSolveFailure.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <functional>
#include <optional>

using namespace viewtest;

namespace {

// The whole view as a repaint of all of it shows it, composed afresh from
// the document's image, the view's selection and the floating paste in the
// order the view draws them: what the view must be showing after any change.
QImage FullRepaint(CVarneloView* view)
{
    CBitmap bitmap;
    EXPECT_TRUE(bitmap.CreateBitmap(view->width(), view->height()));
    CDC dc;
    dc.SelectObject(&bitmap);
    const QColor background = view->palette().color(QPalette::Dark);
    dc.FillSolidRect(0, 0, view->width(), view->height(), RGB(background.red(), background.green(), background.blue()));
    view->GetDocument()->m_current.Draw(&dc);
    if (view->m_pSelector && !view->m_pSelector->m_bEmpty)
        view->m_pSelector->Draw(&dc);
    if (g_pasteLayer.m_bArmed)
        g_pasteLayer.Draw(&dc);
    return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                  bitmap.Width() * 4, QImage::Format_RGB32)
        .copy();
}

// Counts the paints that reach the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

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

    // Copies the box between two corners of the document's image through
    // a rectangle selector of its own, leaving the view's selector alone.
    static void CopyBox(CVarneloDoc* document, POINT from, POINT to)
    {
        CRectangleSelector selector;
        selector.OnLButtonDown(from);
        selector.OnMouseMove(to);
        selector.OnLButtonUp(to);
        ASSERT_TRUE(selector.CopyRegion(&document->m_current, &g_blendSolver));
    }

    // A way the blend of a region can fail: its solve, at a step, or the
    // first allocation of at least refusedBlock bytes (none for 0).
    struct BlendFailure {
        CSparseCholesky::Step solveFailure;
        std::size_t refusedBlock;
    };
    static void WhileFailing(BlendFailure failing, const std::function<void()>& act)
    {
        InjectedSolveFailure failure(failing.solveFailure);
        std::optional<FailingAllocation> refusal;
        if (failing.refusedBlock > 0)
            refusal.emplace(0, failing.refusedBlock);
        act();
        if (refusal) {
            EXPECT_TRUE(refusal->Failed());
        }
    }

    // The one message box shown since the boxes were cleared: the view's,
    // with the program's title, OK only and no icon.
    void ExpectOneViewBox(const CVarneloView* view, const char* text) const
    {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, text);
        EXPECT_EQ(dialogs.boxes[0].caption, "Varnelo");
        EXPECT_EQ(dialogs.boxes[0].owner, view);
        EXPECT_EQ(dialogs.boxes[0].type, MB_OK);
    }

    void PasteInto(const CVarneloDoc* document)
    {
        Activate(document);
        ASSERT_TRUE(Command(ID_EDIT_PASTE));
        ASSERT_TRUE(g_pasteLayer.m_bArmed);
    }

    // Runs each step and then compares what every view shows with a full
    // repaint of it, pixel for pixel.
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    static std::function<void()> MoveStep(CVarneloView* view, int x, int y)
    {
        return [view, x, y] { Move(view, x, y); };
    }

    void ExpectShownAsAFullRepaintAfterEach(std::initializer_list<Step> steps,
                                             std::initializer_list<CVarneloView*> views)
    {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            for (CVarneloView* view : views)
                EXPECT_EQ(Shown(view), FullRepaint(view)) << view->GetDocument()->GetTitle().toStdString();
        }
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
    const CVarneloDoc* large = Open(MakePatternFile("large.png", 400, 300, 5));
    ViewOf(large)->GetParentFrame()->SetClientSize(250, 150);
    ASSERT_EQ(ViewOf(large)->size(), QSize(250, 150));
    EXPECT_EQ(Shown(ViewOf(large)), ToQImage(large->m_current).copy(0, 0, 250, 150));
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
        ExpectOneViewBox(view, "Position is NOT valid for paste!");
        EXPECT_TRUE(g_pasteLayer.m_bArmed);
        EXPECT_EQ(g_pasteLayer.m_layerImage.m_x, c.at.x());
        EXPECT_FALSE(c.document->IsModified());
        EXPECT_TRUE(c.document->m_backup.m_bEmpty);
        Release(view, c.at.x(), c.at.y());
    }
    EXPECT_EQ(ToQImage(source->m_current), image);
}

// A click where the region fits but that cannot be carried out, because
// the region cannot be blended there or memory for its layer image or for
// the undo copy runs short, writes nothing: the user is told why, the
// document keeps its image, its undo copy and its saved state, and the
// paste floats on for another try.
TEST_F(ViewTest, PlacementThatCannotBeCarriedOutIsReportedAndChangesNothing)
{
    // A 40 x 30 region, placed once at (30, 20) for an undo copy, then saved.
    CopyBox(source, {2, 2}, {41, 31});
    PasteInto(source);
    Move(sourceView, 30, 20);
    Click(sourceView, 30, 20);
    ASSERT_TRUE(Command(ID_FILE_SAVE));
    const QImage image = ToQImage(source->m_current);
    const QImage undo = ToQImage(source->m_backup);

    const char notBlended[] = "The region could not be blended here. Nothing was pasted.";
    const char noMemory[] = "There is not enough memory to paste the region. Nothing was pasted.";
    const struct {
        const char* what;
        UINT mode;
        BlendFailure failing;
        const char* message;
    } cases[] = {
        {"the solve fails", ID_MODE_SEAMLESS, {CSparseCholesky::Step::Solve, 0}, notBlended},
        // In Normal nothing is solved: the layer image and the undo copy are
        // the only large blocks that a click asks for.
        {"no memory for the layer image", ID_MODE_NORMAL, {CSparseCholesky::Step::None, 40 * 30}, noMemory},
        {"no memory for the undo copy", ID_MODE_NORMAL, {CSparseCholesky::Step::None, 60 * 40 * 3}, noMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Command(c.mode));
        PasteInto(source);
        Move(sourceView, 30, 20);
        dialogs.boxes.clear();
        WhileFailing(c.failing, [this] { Press(sourceView, 30, 20); });
        ExpectOneViewBox(sourceView, c.message);
        EXPECT_TRUE(g_pasteLayer.m_bArmed);
        EXPECT_FALSE(source->IsModified());
        EXPECT_EQ(ToQImage(source->m_current), image);
        EXPECT_EQ(ToQImage(source->m_backup), undo);
        Release(sourceView, 30, 20);
    }
    Click(sourceView, 30, 20);
    EXPECT_FALSE(g_pasteLayer.m_bArmed) << "placed once nothing stands in the way";
    EXPECT_TRUE(source->IsModified());
    EXPECT_EQ(ToQImage(source->m_backup), image);
}

// A Copy that runs short of memory, wherever in the copy that happens, says
// so and keeps the region copied before: Paste stays offered as it was, and
// pastes that region. A copy that does not say so holds the new region.
TEST_F(ViewTest, CopyThatRunsShortOfMemorySaysSoAndKeepsTheRegionCopiedBefore)
{
    const char nothingCopied[] = "There is not enough memory to copy the region. Nothing was copied.";
    const char keptBefore[] = "There is not enough memory to copy the region. The region copied before is kept.";
    // Refusing only blocks this large spares the window system's small
    // requests and still reaches every array of the copy.
    constexpr std::size_t kLeastRefused = 256;
    // The region copied before: 10 x 8 at (5, 6), 8 x 6 interior cells.
    const auto copyBefore = [this] { CopyBox(source, {5, 6}, {14, 13}); };
    // What tells the region held apart from another: its size and outline.
    const auto heldRegion = [] {
        const CBlendRegion& held = g_blendSolver.Region();
        std::vector<POINT> region{{held.Width(), held.Height()}};
        region.insert(region.end(), held.Outline().begin(), held.Outline().end());
        return region;
    };
    const struct {
        const char* what;
        UINT selector;
        bool copiedBefore;
        const char* message;
    } cases[] = {
        {"rectangle, nothing copied before", ID_SELECTOR_RECTANGLE, false, nothingCopied},
        {"rectangle over a region copied before", ID_SELECTOR_RECTANGLE, true, keptBefore},
        {"polygon, nothing copied before", ID_SELECTOR_POLYGON, false, nothingCopied},
        {"polygon over a region copied before", ID_SELECTOR_POLYGON, true, keptBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Command(c.selector));
        if (c.selector == ID_SELECTOR_RECTANGLE) {
            Drag(sourceView, {3, 2}, {52, 35});
        } else {
            for (const QPoint vertex : {QPoint(3, 2), QPoint(55, 9), QPoint(30, 36)})
                Click(sourceView, vertex.x(), vertex.y());
            Press(sourceView, 30, 36, Qt::RightButton);
        }
        ASSERT_TRUE(IsEnabled(ID_EDIT_COPY));
        const auto restoreBefore = [&] {
            ResetEngineGlobals();
            if (c.copiedBefore)
                copyBefore();
        };

        int failedCopies = 0;
        for (long skip = 0;; ++skip) {
            SCOPED_TRACE(testing::Message() << "block " << skip << " refused");
            restoreBefore();
            const std::vector<POINT> regionBefore = heldRegion();
            dialogs.boxes.clear();
            bool refused = false;
            {
                FailingAllocation refusal(skip, kLeastRefused);
                sourceView->OnEditCopy();
                refused = refusal.Failed();
            }
            if (!refused) {
                EXPECT_TRUE(dialogs.boxes.empty()) << "a copy that got its memory says nothing";
                EXPECT_NE(heldRegion(), regionBefore);
                EXPECT_TRUE(IsEnabled(ID_EDIT_PASTE));
                break;
            }
            if (dialogs.boxes.empty()) {
                EXPECT_NE(heldRegion(), regionBefore) << "a copy that says nothing holds the new region";
                continue;
            }
            ++failedCopies;
            ExpectOneViewBox(sourceView, c.message);
            EXPECT_EQ(heldRegion(), regionBefore);
            EXPECT_EQ(IsEnabled(ID_EDIT_PASTE), c.copiedBefore);
        }
        EXPECT_GT(failedCopies, 0);
    }

    // A free stroke too short to enclose a cell is offered for Copy all the
    // same; it copies nothing, and that needs no word.
    ASSERT_TRUE(Command(ID_SELECTOR_FREE));
    Click(sourceView, 20, 20);
    ASSERT_TRUE(IsEnabled(ID_EDIT_COPY));
    const std::vector<POINT> regionBefore = heldRegion();
    dialogs.boxes.clear();
    ASSERT_TRUE(Command(ID_EDIT_COPY));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(heldRegion(), regionBefore);

    // The region kept by a copy that failed is the one pasted.
    ResetEngineGlobals();
    ASSERT_TRUE(Command(ID_MODE_NORMAL));
    ASSERT_TRUE(Command(ID_SELECTOR_RECTANGLE));
    Drag(sourceView, {3, 2}, {52, 35});
    dialogs.boxes.clear();
    for (long skip = 0; dialogs.boxes.empty(); ++skip) {
        ASSERT_LT(skip, 1000) << "no refused block made the copy fail";
        copyBefore();
        FailingAllocation refusal(skip, kLeastRefused);
        sourceView->OnEditCopy();
    }
    const QImage copied = ToQImage(source->m_current);
    PasteInto(source);
    Move(sourceView, 30, 20);
    Click(sourceView, 30, 20);
    ASSERT_FALSE(g_pasteLayer.m_bArmed) << "placed";
    const QImage placed = ToQImage(source->m_current);
    for (int j = 1; j <= 6; ++j) {
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(placed.pixel(25 + i, 16 + j), copied.pixel(5 + i, 6 + j)) << i << "," << j;
    }
}

// With the preview on, a move where the region cannot be composed says why
// in the status bar, not in a box that every move would raise; the next
// move that composes takes it back, and so does the end of the paste.
TEST_F(ViewTest, PreviewThatCannotBeComposedSaysWhyInTheStatusBar)
{
    // A 40 x 30 region, so that its layer image is the first large block a move asks for.
    CopyBox(source, {2, 2}, {41, 31});
    ASSERT_TRUE(Command(ID_PREVIEW_ENABLE));

    const struct {
        const char* what;
        UINT mode;
        BlendFailure failing;
        const char* message;
    } cases[] = {
        {"the solve fails", ID_MODE_SEAMLESS, {CSparseCholesky::Step::Solve, 0},
         "The region could not be blended here: only its outline is shown."},
        {"no memory for the layer image", ID_MODE_NORMAL, {CSparseCholesky::Step::None, 40 * 30},
         "There is not enough memory to preview the region: only its outline is shown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Command(c.mode));
        PasteInto(source);
        dialogs.boxes.clear();
        WhileFailing(c.failing, [this] { Move(sourceView, 30, 20); });
        EXPECT_EQ(frame->GetMessageText(), c.message);
        EXPECT_TRUE(dialogs.boxes.empty());

        Move(sourceView, 31, 20);
        EXPECT_FALSE(g_pasteLayer.m_layerImage.m_bEmpty);
        EXPECT_EQ(frame->GetMessageText(), "") << "a move that composes takes it back";

        // A fresh paste, so that Normal builds its layer image again.
        PasteInto(source);
        WhileFailing(c.failing, [this] { Move(sourceView, 30, 20); });
        ASSERT_EQ(frame->GetMessageText(), c.message);
        Press(sourceView, 30, 20, Qt::RightButton);
        EXPECT_EQ(frame->GetMessageText(), "") << "nothing floats any more";
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// With the preview on, a paste composed in Seamless and then switched to
// Normal from the menu shows the source's own pixels at the next move, and
// the click places them.
TEST_F(ViewTest, SwitchingToNormalWhileAPreviewFloatsShowsAndPlacesTheSourcesPixels)
{
    CVarneloDoc* target = Open(MakePatternFile("target.png", 60, 40, 5));
    ASSERT_TRUE(target);
    CVarneloView* targetView = ViewOf(target);
    ASSERT_TRUE(Command(ID_PREVIEW_ENABLE));
    CopyRectangle();
    PasteInto(target);
    Move(targetView, 30, 20);
    const QImage seamless = ShownImage(target);

    ASSERT_TRUE(Command(ID_MODE_NORMAL));
    Move(targetView, 31, 20);
    Move(targetView, 30, 20);
    const QImage shown = ShownImage(target);
    Click(targetView, 30, 20);
    ASSERT_FALSE(g_pasteLayer.m_bArmed);
    const QImage placed = ToQImage(target->m_current);

    // The 8 x 6 interior cells of the region copied at (5, 6), centred at (30, 20).
    const QImage copied = ToQImage(source->m_current);
    int differentFromSeamless = 0;
    for (int i = 1; i <= 8; ++i) {
        for (int j = 1; j <= 6; ++j) {
            const QRgb expected = copied.pixel(5 + i, 6 + j);
            EXPECT_EQ(shown.pixel(25 + i, 16 + j), expected) << i << "," << j;
            EXPECT_EQ(placed.pixel(25 + i, 16 + j), expected) << i << "," << j;
            differentFromSeamless += seamless.pixel(25 + i, 16 + j) != expected;
        }
    }
    EXPECT_GT(differentFromSeamless, 0) << "the Seamless preview showed other pixels";
}

// A compose that will hold the program shows the wait cursor and says so
// in the status bar, and both go when it is done; a quick one shows neither.
TEST_F(ViewTest, ALongBlendShowsTheWaitCursorAndSaysWhyInTheStatusBar)
{
    auto* bar = qobject_cast<QStatusBar*>(frame->GetControlBar(AFX_IDW_STATUS_BAR));
    ASSERT_TRUE(bar);
    struct Shown {
        QString message;
        bool waitCursor;
    };
    std::vector<Shown> shown;
    QObject::connect(bar, &QStatusBar::messageChanged, [&](const QString& message) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shown.push_back({message, cursor && cursor->shape() == Qt::WaitCursor});
    });
    CVarneloDoc* photo = Open(MakePatternFile("photo.png", 660, 580, 2));
    CVarneloView* photoView = ViewOf(photo);

    const struct {
        const char* what;
        QPoint corner;   // of the selection, from (2, 2)
        bool noticed;
    } cases[] = {
        {"a small region", {14, 12}, false},
        {"a region of 355,000 unknowns", {643, 563}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied straight from the image: the region is larger than the
        // window the test screen has room for.
        CopyBox(photo, {2, 2}, {c.corner.x(), c.corner.y()});
        PasteInto(photo);
        Move(photoView, 330, 290);
        shown.clear();
        Click(photoView, 330, 290);
        ASSERT_FALSE(g_pasteLayer.m_bArmed) << "placed";
        if (c.noticed) {
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[0].message, "Blending the pasted region...");
            EXPECT_TRUE(shown[0].waitCursor);
            EXPECT_EQ(shown[1].message, "") << "the message goes when the blend is done";
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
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

// A change repaints only what it touched; whatever it missed would show an
// old outline or an old image beside the new ones.
TEST_F(ViewTest, ShownEqualsAFullRepaintAsSelectionsAreDrawn)
{
    CVarneloDoc* canvas = Open(MakePatternFile("canvas.png", 240, 160, 6));
    CVarneloView* view = ViewOf(canvas);
    const auto choose = [this](UINT selector) { return [this, selector] { Command(selector); }; };
    const auto move = [view](int x, int y) { return MoveStep(view, x, y); };
    const auto press = [view](int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        return [view, x, y, button] { Press(view, x, y, button); };
    };
    const auto release = [view](int x, int y) { return [view, x, y] { Release(view, x, y); }; };
    ExpectShownAsAFullRepaintAfterEach({
        {"rectangle chosen", choose(ID_SELECTOR_RECTANGLE)},
        {"pressed", [&] { Move(view, 30, 20); Press(view, 30, 20); }},
        {"band grown", move(180, 120)},
        {"band moved by one pixel", move(181, 121)},
        {"band shrunk", move(60, 45)},
        {"band straight up across its starting row", move(60, 10)},
        {"band turned over the start, up and to the left", move(5, 4)},
        {"band to the image's far corner", move(239, 159)},
        {"released", release(200, 140)},
        {"rectangle chosen afresh", choose(ID_SELECTOR_RECTANGLE)},
        {"polygon chosen", choose(ID_SELECTOR_POLYGON)},
        {"first vertex", [&] { Move(view, 20, 20); Click(view, 20, 20); }},
        {"rubber band", move(200, 30)},
        {"second vertex", [&] { Click(view, 200, 30); }},
        {"rubber band crossing the first edge", move(100, 5)},
        {"third vertex", [&] { Move(view, 150, 150); Click(view, 150, 150); }},
        {"rubber band long and steep", move(10, 155)},
        {"closed", press(10, 155, Qt::RightButton)},
        {"free area chosen", choose(ID_SELECTOR_FREE)},
        {"stroke begun", [&] { Move(view, 50, 50); Press(view, 50, 50); }},
        {"stroke", [&] {
             for (int k = 1; k <= 12; ++k)
                 Move(view, 50 + 12 * k, 50 + (k % 3) * 25);
         }},
        {"stroke closed", release(190, 100)},
    }, {view});
}

TEST_F(ViewTest, ShownEqualsAFullRepaintInEveryViewAsAPreviewFloatsIsPlacedAndUndone)
{
    CopyRectangle();
    CVarneloDoc* target = Open(MakePatternFile("target.png", 240, 160, 4));
    CVarneloView* targetView = ViewOf(target);
    targetView->GetParentFrame()->SetClientSize(300, 200);
    const QImage before = ToQImage(target->m_current);
    Command(ID_PREVIEW_ENABLE);
    PasteInto(target);
    const auto move = [targetView](int x, int y) { return MoveStep(targetView, x, y); };
    ExpectShownAsAFullRepaintAfterEach({
        {"first move", move(60, 50)},
        {"across the image", move(150, 90)},
        {"by one pixel", move(151, 90)},
        {"partly off the image, outline only", move(236, 90)},
        {"off the image", move(280, 185)},
        {"back over the image", move(100, 100)},
        {"over the source's view", [&] { Move(sourceView, 30, 20); }},
        {"preview off", [&] { Command(ID_PREVIEW_DISABLE); }},
        {"preview on again, back in the target", [&] {
             Command(ID_PREVIEW_ENABLE);
             Move(targetView, 100, 100);
         }},
        {"placed", [&] { Click(targetView, 100, 100); }},
    }, {targetView, sourceView});
    ASSERT_NE(ToQImage(target->m_current), before);
    EXPECT_EQ(ShownImage(target), ToQImage(target->m_current));

    ExpectShownAsAFullRepaintAfterEach({{"undone", [&] { Command(ID_EDIT_UNDO); }}}, {targetView, sourceView});
    EXPECT_EQ(ToQImage(target->m_current), before);
    EXPECT_EQ(ShownImage(target), before);
}

TEST_F(ViewTest, NoImageViewRepaintsForMovesOverTheToolbarAMenuOrAnotherWindow)
{
    CVarneloDoc* other = Open(MakePatternFile("other.png", 50, 50, 3));
    CopyRectangle();  // makes the source the active view, with a selection
    PaintCounter counter{sourceView, ViewOf(other)};
    QToolBar* toolbar = &frame->m_wndToolBar;
    for (int x = 10; x < toolbar->width(); x += 15)
        Move(toolbar, x, toolbar->height() / 2);
    EXPECT_EQ(counter.paints, 0) << "over the toolbar";

    QMenu* edit = nullptr;
    for (QAction* action : frame->menuBar()->actions()) {
        if (action->text() == "&Edit")
            edit = action->menu();
    }
    ASSERT_TRUE(edit);
    // Opening a menu may repaint what loses the activation; moving over it may not.
    edit->popup(frame->mapToGlobal(QPoint(0, 0)));
    Idle();
    counter.paints = 0;
    for (int y = 5; y < edit->height(); y += 10)
        Move(edit, 10, y);
    EXPECT_EQ(counter.paints, 0) << "over a menu";
    edit->hide();
    Idle();

    counter.paints = 0;
    for (int x = 5; x < 45; x += 10)
        Move(ViewOf(other), x, x);
    EXPECT_EQ(counter.paints, 0) << "over another document's window";
}

TEST_F(ViewTest, ClosingTheDocumentAPasteFloatsOverTakesThePasteOffEveryWindow)
{
    CopyRectangle();
    const CVarneloDoc* other = Open(MakePatternFile("other.png", 50, 50, 3));
    CVarneloDoc* target = Open(MakePatternFile("target.png", 50, 50, 4));
    PasteInto(target);
    Move(ViewOf(target), 30, 20);
    ASSERT_NE(ShownImage(source), ToQImage(source->m_current)) << "the floating outline shows over the source too";
    // Closed while another window is active, so nothing else repaints the source's.
    Activate(other);
    target->OnCloseDocument();
    EXPECT_FALSE(g_pasteLayer.m_bArmed);
    EXPECT_EQ(Shown(sourceView), FullRepaint(sourceView));
}
