/*
 * Tests the life of a document: opening, placing a pasted region, Undo, Save, closing, and how
 * failures are reported. A placement fills the global blend solver with a red square, arms the
 * global paste layer, then clicks the document's view; the layer disarms once it has placed.
 * Dialogs are scripted through the fixture's dialogs record, which supplies queued answers and
 * file names and logs every box and file request. TearDown disarms the global paste layer so that
 * a pending paste cannot carry into the next test.
 */
#include "ShellFixture.h"

#include "CBlendSolver.h"
#include "CPasteLayer.h"
#include "EngineReference.h"

#include <QFile>
#include <QImage>

using namespace shelltest;

namespace {

// The colour of every placed cell. A pixel equal to it shows that a placement reached the image or
// the file.
const QColor kPlaced(220, 30, 30);

// Copies a 5 x 5 red square (3 x 3 interior) into the solver, as a selector's Copy would.
void CopyRedSquare()
{
    // Edge cells become boundary and the inner 3 x 3 become interior, all in kPlaced.
    const int size = 5;
    g_blendSolver.ResizeGrid(size, size);
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            g_blendSolver.SetCell(x, y, edge ? CELL_BOUNDARY : CELL_INTERIOR, BYTE(kPlaced.red()),
                                  BYTE(kPlaced.green()), BYTE(kPlaced.blue()));
        }
    }
    // The outline repeats its first corner, (0, 0), as its last point to close the square.
    g_blendSolver.SetOutline({{0, 0}, {0, size - 1}, {size - 1, size - 1}, {size - 1, 0}, {0, 0}});
    // size / 2 = 2, so the origin is the centre cell (2, 2).
    g_blendSolver.SetOrigin({size / 2, size / 2});
    // The result is not checked; the square is built to pass.
    g_blendSolver.CheckRegion();
}

// A left click in the document's view while the square floats over it.
void PlaceAt(CVarneloDoc* document, POINT at)
{
    CopyRedSquare();
    // Normal blending, an empty layer image, then armed, so the next click in the view places the
    // square.
    g_pasteLayer.m_nMode = BLEND_NORMAL;
    g_pasteLayer.m_layerImage.Reset();
    g_pasteLayer.m_bArmed = true;
    // The click goes to the document's first view, at a point in image coordinates.
    static_cast<CVarneloView*>(document->GetViews().front())->OnLButtonDown(at);
    // A failed ASSERT returns only from PlaceAt; the test that called it goes on.
    ASSERT_FALSE(g_pasteLayer.m_bArmed) << "placed";
}

QColor PixelOf(const CVarneloDoc* document, int x, int y)
{
    // The global ::PixelOf reads m_current. An unqualified name would call this helper again.
    return ::PixelOf(document->m_current, x, y);
}

// Walks the file's own width and height and returns true at the first pixel that differs.
bool DiffersFromFile(const CVarneloDoc* document, const QString& path)
{
    const QImage file(path);
    for (int y = 0; y < file.height(); ++y) {
        for (int x = 0; x < file.width(); ++x) {
            if (PixelOf(document, x, y) != file.pixelColor(x, y))
                return true;
        }
    }
    return false;
}

} // namespace

class DocumentTest : public ShellFixture {
protected:
    void TearDown() override
    {
        g_pasteLayer.m_bArmed = false;
        ShellFixture::TearDown();
    }

    // Checks whether Undo and Save are enabled, as their menu items would show.
    void ExpectUndoSave(bool undo, bool save)
    {
        EXPECT_EQ(IsEnabled(ID_EDIT_UNDO), undo);
        EXPECT_EQ(IsEnabled(ID_FILE_SAVE), save);
    }
};

TEST_F(DocumentTest, UndoAndSaveFollowOpenPlacementSaveAndUndo)
{
    const QString path = MakeImageFile("photo.png");
    CVarneloDoc* document = Open(path);
    ASSERT_TRUE(document);
    const QColor original = PixelOf(document, 10, 8);
    // A freshly opened file has nothing to undo and is unmodified, so both are disabled.
    ExpectUndoSave(false, false);

    PlaceAt(document, {10, 8});
    EXPECT_EQ(PixelOf(document, 10, 8), kPlaced);
    ExpectUndoSave(true, true);

    // The document has a path, so Ctrl+S writes it without a file dialog.
    KeyClick(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(dialogs.fileDialogs.empty());
    EXPECT_EQ(QImage(path).pixelColor(10, 8), kPlaced);
    EXPECT_FALSE(document->IsModified());
    // Undo stays available after the save. Save is disabled because the image matches the file.
    ExpectUndoSave(true, false);

    // Undo after the save: the older image is back while the file keeps the placement.
    KeyClick(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    // The file still holds the placement, so the document differs from it again.
    EXPECT_EQ(PixelOf(document, 10, 8), original);
    EXPECT_EQ(QImage(path).pixelColor(10, 8), kPlaced);
    // After one Undo nothing is left to undo: only a single step is kept.
    ExpectUndoSave(false, true);

    PlaceAt(document, {4, 4});
    ExpectUndoSave(true, true);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The document counts as modified exactly while its image differs from its
// file: Undo brings back the state of the image it restores, which a Save
// since that image was shown has made unsaved work.
TEST_F(DocumentTest, UndoLeavesTheDocumentModifiedExactlyWhenItDiffersFromTheFile)
{
    // Trace for "place, Save, Undo": the file holds the placement and Undo restores the original,
    // which differs, so the document is modified. With "place, Save, place, Undo", Undo restores
    // the saved image, which equals the file.
    enum Step { Place, Save, Undo };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool modified;
    } cases[] = {
        {"place, Undo", {Place, Undo}, false},
        {"place, place, Undo", {Place, Place, Undo}, true},
        {"place, Save, Undo", {Place, Save, Undo}, true},
        {"place, Save, place, Undo", {Place, Save, Place, Undo}, false},
    };
    // Two distinct points, so a second placement changes the image again.
    const POINT placements[] = {{5, 5}, {16, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeImageFile("photo.png");
        CVarneloDoc* document = Open(path);
        ASSERT_TRUE(document);
        const POINT* next = placements;
        for (Step step : c.steps) {
            switch (step) {
            case Place: PlaceAt(document, *next++); break;
            case Save: KeyClick(QKeySequence(Qt::CTRL | Qt::Key_S)); break;
            case Undo: KeyClick(QKeySequence(Qt::CTRL | Qt::Key_Z)); break;
            }
        }

        EXPECT_EQ(DiffersFromFile(document, path), c.modified);
        // Every case ends with Undo, so Undo is disabled. Save is enabled exactly when the
        // document is modified.
        ExpectUndoSave(false, c.modified);
        dialogs.boxes.clear();
        // Answering No means closing never writes. The box count shows whether closing asked at
        // all.
        dialogs.answers = {IDNO};
        frame->ExecuteCommand(ID_FILE_CLOSE);
        EXPECT_EQ(dialogs.boxes.size(), c.modified ? 1u : 0u) << "the question on closing";
        EXPECT_EQ(DocumentCount(), 0u);
        dialogs.answers.clear();
    }
}

TEST_F(DocumentTest, UndoWithNothingToUndoLeavesTheImage)
{
    CVarneloDoc* document = Open(MakeImageFile("photo.png"));
    document->OnEditUndo();
    // Undo with nothing to undo keeps the loaded image, still 24 pixels wide.
    EXPECT_FALSE(document->m_current.m_bEmpty);
    EXPECT_EQ(document->m_current.m_image.GetWidth(), 24);
}

TEST_F(DocumentTest, SaveWritesTheFormatTheImageWasLoadedIn)
{
    // A BMP under a PNG name stays a BMP.
    const QString path = MakeImageFile("really-a-bitmap.png", 24, 16, "BMP");
    CVarneloDoc* document = Open(path);
    PlaceAt(document, {8, 8});
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE));
    // "BM" is the signature at the start of every BMP file.
    EXPECT_TRUE(Contents(path).startsWith("BM"));
    EXPECT_EQ(QImage(path, "BMP").pixelColor(8, 8), kPlaced);
}

TEST_F(DocumentTest, FailedSaveKeepsTheDocumentModifiedAndTheFileUntouched)
{
    const QString good = MakeImageFile("good.png");
    const QByteArray before = Contents(good);
    // Ctrl+N makes a document with an empty image and no path.
    KeyClick(QKeySequence(Qt::CTRL | Qt::Key_N));
    CVarneloDoc* document = ActiveDocument();
    ASSERT_TRUE(document);
    // An empty image cannot be written; make Save reachable anyway.
    document->SetModifiedFlag(true);
    // With no path, Save asks for a name, and this queued file answers that request.
    dialogs.files = {good};

    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE));

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "An error occurred! Failed to save image!");
    // The file is unchanged, and the document keeps its title and empty path: a name is taken only
    // by a write that succeeds.
    EXPECT_EQ(Contents(good), before);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetTitle(), "Image1");
    EXPECT_TRUE(document->GetPathName().isEmpty());
    EXPECT_TRUE(IsEnabled(ID_FILE_SAVE));
}

TEST_F(DocumentTest, SaveOfAFileThatIsGoneAsksForANameAndTakesIt)
{
    const QString path = MakeImageFile("photo.png");
    CVarneloDoc* document = Open(path);
    PlaceAt(document, {8, 8});
    ASSERT_TRUE(QFile::remove(path));
    const QString chosen = folder.filePath("renamed.png");

    // An empty name answers the file dialog as if it were cancelled.
    dialogs.files = {QString()};  // first cancelled: nothing is written
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE));
    EXPECT_TRUE(document->IsModified());
    dialogs.files = {chosen};
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE));

    // Two requests were made; the second is checked. It must be a save dialog suggesting the old
    // absolute path under an "All Files" filter.
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    const FileDialogRequest& request = dialogs.fileDialogs[1];
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.title, "Save As");
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*||");
    EXPECT_EQ(request.fileName, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(request.owner, frame);
    EXPECT_EQ(QImage(chosen).pixelColor(8, 8), kPlaced);
    EXPECT_EQ(document->GetTitle(), "renamed.png");
    EXPECT_EQ(frame->windowTitle(), "Varnelo - renamed.png");
    EXPECT_FALSE(document->IsModified());
}

TEST_F(DocumentTest, SaveOfAReadOnlyFileAsksForANewNameAndLeavesTheFile)
{
    const QString path = MakeImageFile("locked.png");
    const QByteArray before = Contents(path);
    CVarneloDoc* document = Open(path);
    PlaceAt(document, {8, 8});
    // With owner write permission removed, Save has to ask for a new name. The original bytes must
    // survive.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QString chosen = folder.filePath("copy.png");
    dialogs.files = {chosen};

    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE));

    EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(QImage(chosen).pixelColor(8, 8), kPlaced);
    EXPECT_EQ(document->GetTitle(), "copy.png");
    EXPECT_EQ(document->GetPathName(), chosen);
}

TEST_F(DocumentTest, ClosingAModifiedDocumentAsksAndObeys)
{
    // Three ways to close, each with three answers. Yes writes and closes, No closes without
    // writing, and Cancel keeps the document open.
    enum Trigger { CloseBox, FileClose, Exit };
    const struct {
        Trigger trigger;
        int answer;
        bool staysOpen;
        bool written;
    } cases[] = {
        {CloseBox, IDYES, false, true}, {CloseBox, IDNO, false, false}, {CloseBox, IDCANCEL, true, false},
        {FileClose, IDYES, false, true}, {FileClose, IDNO, false, false}, {FileClose, IDCANCEL, true, false},
        {Exit, IDYES, false, true}, {Exit, IDNO, false, false}, {Exit, IDCANCEL, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << " answer " << c.answer);
        const QString path = MakeImageFile("edited.png");
        CVarneloDoc* document = Open(path);
        ASSERT_TRUE(document);
        PlaceAt(document, {8, 8});
        dialogs.boxes.clear();
        dialogs.answers = {c.answer};

        switch (c.trigger) {
        // Closes the active child frame, as its close box would.
        case CloseBox: frame->MDIGetActive()->close(); break;
        case FileClose: frame->ExecuteCommand(ID_FILE_CLOSE); break;
        case Exit: frame->ExecuteCommand(ID_APP_EXIT); break;
        }

        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Save changes to edited.png?");
        // MB_TYPEMASK keeps only the button bits, so any icon flags are ignored.
        EXPECT_EQ(dialogs.boxes[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
        EXPECT_EQ(DocumentCount(), c.staysOpen ? 1u : 0u);
        // The file holds kPlaced at (8, 8) exactly when Yes wrote it.
        EXPECT_EQ(QImage(path).pixelColor(8, 8) == kPlaced, c.written);
        if (c.staysOpen) {
            EXPECT_TRUE(document->IsModified());
            // In the cancelled case the flag is cleared so OnFileClose closes without asking
            // again.
            document->SetModifiedFlag(false);
            document->OnFileClose();
        }
        // The frame is shown again each round, so the next case starts with it visible.
        frame->show();
    }
}

TEST_F(DocumentTest, YesWhoseSaveDoesNotHappenKeepsTheDocumentOpen)
{
    const QString good = MakeImageFile("good.png");
    // Two ways a Yes can fail to save: the name question is cancelled, or the write itself fails
    // and adds a second box.
    const struct {
        const char* why;
        QString chosen;     // empty: the name question is cancelled
        std::size_t boxes;  // the question, and the failure if a write was tried
    } cases[] = {
        {"name question cancelled", QString(), 1},
        {"write failed", good, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        KeyClick(QKeySequence(Qt::CTRL | Qt::Key_N));
        CVarneloDoc* document = ActiveDocument();
        document->SetModifiedFlag(true);  // an empty image, so any write fails
        dialogs.boxes.clear();
        dialogs.answers = {IDYES};
        dialogs.files = {c.chosen};

        // However the save failed, the document stays open and active and is still modified.
        frame->MDIGetActive()->close();

        EXPECT_EQ(dialogs.boxes.size(), c.boxes);
        EXPECT_EQ(DocumentCount(), 1u);
        EXPECT_EQ(ActiveDocument(), document);
        EXPECT_TRUE(document->IsModified());
        document->SetModifiedFlag(false);
        document->OnFileClose();
    }
}

TEST_F(DocumentTest, NewDocumentsAreNumberedAndStayEmpty)
{
    KeyClick(QKeySequence(Qt::CTRL | Qt::Key_N));
    KeyClick(QKeySequence(Qt::CTRL | Qt::Key_N));
    std::vector<QString> titles;
    for (CDocument* document : app->GetDocManager()->GetDocuments()) {
        titles.push_back(document->GetTitle());
        EXPECT_TRUE(static_cast<CVarneloDoc*>(document)->m_current.m_bEmpty);
    }
    // Titles count up across new documents, and the frame's title follows the newest one.
    EXPECT_EQ(titles, (std::vector<QString>{"Image1", "Image2"}));
    EXPECT_EQ(frame->windowTitle(), "Varnelo - Image2");
    // New documents have nothing to undo and are unmodified.
    ExpectUndoSave(false, false);
}

TEST_F(DocumentTest, FailedOpenReportsAndLeavesNoWindow)
{
    const QString missing = folder.filePath("missing.png");
    const QString text = folder.filePath("notes.png");
    ASSERT_TRUE(WriteTextFile(text, "just some words, not pixels\n"));
    const QString cut = folder.filePath("cut.bmp");
    QFile whole(MakeImageFile("whole.bmp", 24, 16, "BMP"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Cutting 100 bytes leaves 1106, too few for the 24 x 16 pixels the BMP header still claims.
    ASSERT_TRUE(WriteTextFile(cut, whole.readAll().chopped(100)));

    const struct {
        QString path;
        QString message;
    } cases[] = {
        {missing, missing + " was not found."},
        {text, "Unexpected error occurred!\nOpen image FAILED!!!"},
        {cut, "Unexpected error occurred!\nOpen image FAILED!!!\n\nThe file is damaged or incomplete: its 1106 bytes "
              "cannot hold the 24 x 16 pixels its header claims."},
        {folder.path(), folder.path() + " could not be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs.boxes.clear();
        EXPECT_EQ(app->OpenDocumentFile(c.path), nullptr);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        const MessageBoxRequest& box = dialogs.boxes[0];
        EXPECT_EQ(box.text, c.message);
        EXPECT_EQ(box.caption, "Varnelo");
        EXPECT_EQ(box.owner, frame);
        // Every failure is reported in one OK box with an exclamation icon, owned by the main
        // frame.
        EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(DocumentCount(), 0u);
        // Pending events are run first, so any window opened for the failed document is gone
        // before the checks.
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame->GetChildFrames().empty());
        // With no document left, the menu is the main frame's own again.
        EXPECT_EQ(frame->GetMenuResource(), IDR_MAINFRAME);
    }
}

TEST_F(DocumentTest, OpeningAnOpenFileActivatesItsWindowWithoutReloading)
{
    const QString path = MakeImageFile("photo.png");
    CVarneloDoc* first = Open(path);
    PlaceAt(first, {8, 8});
    Open(MakeImageFile("other.png"));
    ASSERT_NE(ActiveDocument(), first);

    // The path is quoted and has a "./" segment, yet it still names the open file.
    const QString samePath = "\"" + folder.path() + "/./photo.png\"";
    EXPECT_EQ(Open(samePath), first);
    EXPECT_EQ(ActiveDocument(), first);
    EXPECT_EQ(DocumentCount(), 2u);
    // The document was not reloaded: it is still modified and keeps its placement.
    EXPECT_TRUE(first->IsModified());
    EXPECT_EQ(PixelOf(first, 8, 8), kPlaced);
}

TEST_F(DocumentTest, ClosedDocumentIsForgottenByThePasteLayer)
{
    CVarneloDoc* document = Open(MakeImageFile("photo.png"));
    PlaceAt(document, {8, 8});
    // Re-armed so the close happens while a paste is pending. Closing must clear the layer's
    // target and backup pointers to this document.
    g_pasteLayer.m_bArmed = true;
    document->SetModifiedFlag(false);
    document->OnFileClose();
    EXPECT_EQ(g_pasteLayer.m_pTarget, nullptr);
    EXPECT_EQ(g_pasteLayer.m_pBackup, nullptr);
}
