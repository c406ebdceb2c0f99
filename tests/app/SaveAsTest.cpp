/*
 * Checks what File > Save As writes for each entry of the save dialog's type list, and that it
 * leaves the open document unchanged. The fixture installs SaveDialogs over the base fixture's
 * dialogs and opens a 20-wide pattern PNG. Each SaveAs call queues one typed path and one filter
 * index. The program's dialog request then takes the next of each, and the program runs
 * ID_FILE_SAVE_AS. The files written, the recorded dialog requests and the recorded message boxes
 * are then compared with what each case expects.
 */
#include "ViewFixture.h"

#include <QDir>
#include <QFile>

using namespace viewtest;

namespace {

// Answers file dialogs with a path and the filter entry in force.
class SaveDialogs : public shelltest::RecordingDialogs {
public:
    // The base call copies the request into fileDialogs before filterIndex is changed, so the
    // recorded request shows the index the program offered, not the one answered.
    bool FileDialog(FileDialogRequest& request) override
    {
        const bool chosen = RecordingDialogs::FileDialog(request);
        // A queued index is used up even when the dialog is cancelled, which keeps this queue in
        // step with the path queue for each SaveAs call.
        if (!filterIndexes.empty()) {
            request.filterIndex = filterIndexes.front();
            filterIndexes.pop_front();
        }
        return chosen;
    }

    // Indexes are 1-based positions in the filter string: 1 Bitmap, 2 GIF, 3 JPEG, 4 PNG, 5 TIFF.
    std::deque<int> filterIndexes;
};

} // namespace

class SaveAsTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // Runs after the base SetUp so that these dialogs replace whatever it installed.
        CDialogSeam::Install(&saveDialogs);
        documentPath = MakePatternFile("photo.png", 20, 14, 5);
        document = Open(documentPath);
        ASSERT_TRUE(document);
    }

    // Save As with the name typed into the dialog and the filter entry chosen.
    void SaveAs(const QString& path, int filterIndex)
    {
        // Both queues get one entry, so exactly one dialog is answered per call.
        saveDialogs.files.push_back(path);
        saveDialogs.filterIndexes.push_back(filterIndex);
        ASSERT_TRUE(Command(ID_FILE_SAVE_AS));
    }

    SaveDialogs saveDialogs;
    QString documentPath;
    CVarneloDoc* document = nullptr;
};

TEST_F(SaveAsTest, FilterEntryDecidesTheFormatAndTheExtensionAdded)
{
    const struct {
        int filter;
        const char* typed;
        const char* written;
        DWORD type;
    } cases[] = {
        {1, "photo", "photo.bmp", IMAGE_FORMAT_BMP},
        {1, "photo.BMP", "photo.BMP", IMAGE_FORMAT_BMP},
        {1, "photo.png", "photo.png.bmp", IMAGE_FORMAT_BMP},
        {2, "a", "a.gif", IMAGE_FORMAT_GIF},
        {3, "a.jpg", "a.jpg", IMAGE_FORMAT_JPEG},
        {3, "a.JPEG", "a.JPEG", IMAGE_FORMAT_JPEG},
        {3, "a", "a.jpg", IMAGE_FORMAT_JPEG},
        {3, "a.jpe", "a.jpe.jpg", IMAGE_FORMAT_JPEG},
        {4, "b.tif", "b.tif.png", IMAGE_FORMAT_PNG},
        {5, "a.tif", "a.tif", IMAGE_FORMAT_TIFF},
        {5, "a.tiff", "a.tiff", IMAGE_FORMAT_TIFF},
        {5, "a", "a.tif", IMAGE_FORMAT_TIFF},
    };
    // The flag is set so that the end of the test can show Save As did not clear it.
    document->SetModifiedFlag(true);
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " with filter " + std::to_string(c.filter));
        QDir dir(folder.path());
        // Each case writes into its own empty subfolder, so the folder listing holds exactly the
        // one name written.
        const QString sub = QString("case%1").arg(caseNumber++);
        ASSERT_TRUE(dir.mkdir(sub) && dir.cd(sub));
        SaveAs(dir.filePath(c.typed), c.filter);

        // The entry's first extension is added unless the typed name already ends in one of that
        // entry's extensions, ignoring case: "a.JPEG" is kept, while "photo.png" under Bitmap
        // becomes "photo.png.bmp".
        EXPECT_EQ(dir.entryList(QDir::Files), QStringList{c.written});
        CxImage written;
        ASSERT_TRUE(written.Load(QFile::encodeName(dir.filePath(c.written)).constData(), IMAGE_FORMAT_OWN));
        EXPECT_EQ(written.GetType(), c.type);
        EXPECT_EQ(written.GetWidth(), 20);
        EXPECT_TRUE(saveDialogs.boxes.empty());
    }

    // A copy only: the document keeps its own name, file and state.
    EXPECT_EQ(document->GetPathName(), QFileInfo(documentPath).absoluteFilePath());
    EXPECT_EQ(document->GetTitle(), "photo.png");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(IsEnabled(ID_FILE_SAVE));
    // This is the first recorded request, made before any filter index was answered.
    const FileDialogRequest& request = saveDialogs.fileDialogs.front();
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.filter, "Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg)|*.jpg; *.jpeg|"
                              "PNG (*.png)|*.png|TIFF (*.tif;*.tiff)|*.tif; *.tiff||");
    EXPECT_EQ(request.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING);
    // No default name is offered, even though the document has one.
    EXPECT_TRUE(request.fileName.isEmpty());
    EXPECT_TRUE(request.title.isEmpty());
}

TEST_F(SaveAsTest, CancelWritesNothingAndFailuresAreReportedByTheView)
{
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    // An empty path cancels, and it should write nothing and show no box.
    saveDialogs.files.push_back(QString());  // cancelled
    ASSERT_TRUE(Command(ID_FILE_SAVE_AS));
    // The filter has only five entries, so index 6 should make the save fail and show one box.
    SaveAs(folder.filePath("odd"), 6);        // an entry the filter does not have
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);

    // File New makes an empty document active, and the next Save As targets it.
    ASSERT_TRUE(Command(ID_FILE_NEW));         // an empty image cannot be written
    SaveAs(folder.filePath("empty"), 4);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);

    // Two boxes means the cancel showed none; the two saves that failed showed one each.
    ASSERT_EQ(saveDialogs.boxes.size(), 2u);
    for (const MessageBoxRequest& box : saveDialogs.boxes) {
        EXPECT_EQ(box.text, "An error occurred! Failed to save image!");
        EXPECT_EQ(box.caption, "Varnelo");
        EXPECT_EQ(box.type, MB_OK);
    }
    // Each box is owned by the view of the document being saved: first the photo, then the new
    // empty one.
    EXPECT_EQ(saveDialogs.boxes[0].owner, ViewOf(document));
    EXPECT_EQ(saveDialogs.boxes[1].owner, ViewOf(ActiveDocument()));
}

TEST_F(SaveAsTest, FileUnderTheAppendedNameIsReplacedOnlyWhenTheUserAgrees)
{
    const QString existing = MakeImageFile("keep.png", 5, 5);
    const QByteArray kept = shelltest::Contents(existing);
    // The first overwrite question is answered No and the second Yes.
    saveDialogs.answers = {IDNO, IDYES};

    // "keep" gets ".png" added under the PNG entry, so the program itself must ask about the
    // existing keep.png.
    SaveAs(folder.filePath("keep"), 4);
    ASSERT_EQ(saveDialogs.boxes.size(), 1u);
    EXPECT_TRUE(saveDialogs.boxes[0].text.startsWith("keep.png already exists."));
    EXPECT_EQ(shelltest::Contents(existing), kept);

    SaveAs(folder.filePath("keep"), 4);
    ASSERT_EQ(saveDialogs.boxes.size(), 2u);
    CxImage written;
    ASSERT_TRUE(written.Load(QFile::encodeName(existing).constData(), IMAGE_FORMAT_OWN));
    // The 5x5 file now holds the 20-wide document, which shows the Yes answer replaced it.
    EXPECT_EQ(written.GetWidth(), 20);
}
