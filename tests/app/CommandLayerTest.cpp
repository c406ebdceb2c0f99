/*
 * Checks how keys and commands reach their handlers, and how the real dialogs are answered.
 * RoutingTest runs the shell around a RecordingApp, which logs the id of every command its message
 * map handles. Each test then drives keys or frame->ExecuteCommand and reads app->received, the
 * document count and the logged message boxes. RealDialogTest installs a null dialog seam so the
 * real Qt file dialog and message box are shown. A zero-delay timer answers each one once its
 * modal loop is running.
 */
#include "ShellFixture.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>

using namespace shelltest;

namespace {

// Records every command it takes; Options > Normal carries a radio mark
// and Options > Engrave a check mark.
class RecordingApp : public CWinApp {
public:
    // The map is a function-local static, built on the first call and shared by every
    // RecordingApp, with CWinApp's map as its parent.
    const CMessageMap* GetMessageMap() const override
    {
        static const CMessageMap map{CWinApp::GetMessageMap(), [] {
            std::vector<CMessageMapEntry> entries;
            for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_COPY,
                            ID_EDIT_PASTE, ID_FILE_CLOSE, ID_VIEW_TOOLBAR, ID_MODE_NORMAL, ID_MODE_ENGRAVE}) {
                // Each lambda captures its own id by value. The target is cast back to
                // RecordingApp so the handler can append to received.
                entries.push_back({id, CMessageMapEntry::Command, [id](CCmdTarget& target, CCmdUI*) {
                    static_cast<RecordingApp&>(target).received.push_back(id);
                }});
            }
            // Both update handlers read the same marked flag: Normal shows it as a radio mark,
            // Engrave as a check mark.
            entries.push_back(ON_UPDATE_COMMAND_UI(ID_MODE_NORMAL, &RecordingApp::OnUpdateRadio));
            entries.push_back(ON_UPDATE_COMMAND_UI(ID_MODE_ENGRAVE, &RecordingApp::OnUpdateCheck));
            return entries;
        }()};
        return &map;
    }

    void OnUpdateRadio(CCmdUI* pCmdUI) { pCmdUI->SetRadio(marked); }
    void OnUpdateCheck(CCmdUI* pCmdUI) { pCmdUI->SetCheck(marked); }

    // Command ids in the order the handlers ran. Tests clear it before each step they check.
    std::vector<UINT> received;
    bool marked = true;
};

} // namespace

// The fixture is instantiated with RecordingApp, so app is a RecordingApp and its received can be
// read.
class RoutingTest : public ShellFixtureT<RecordingApp> {};

TEST_F(RoutingTest, EveryAcceleratorReachesItsCommandOrNothing)
{
    // A command of 0 means the keys must reach no handler in this map at all.
    const struct {
        QKeySequence keys;
        UINT command;  // 0: the keys do nothing
    } table[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_X), 0},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), 0},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::Key_F6), 0},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), 0},
    };
    for (const auto& entry : table) {
        // Labels each failure with the key text, since every row runs the same checks.
        SCOPED_TRACE(entry.keys.toString().toStdString());
        // Cleared for each row, so a row sees only the commands its own key sent.
        app->received.clear();
        KeyClick(entry.keys);
        // The expected vector has exactly one id, so a key that dispatched twice also fails.
        if (entry.command)
            EXPECT_EQ(app->received, std::vector<UINT>{entry.command});
        else
            EXPECT_TRUE(app->received.empty());
    }
    // Ctrl+N went to the recorder, not to document creation, so no document and no message box may
    // appear.
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(DocumentCount(), 0u);
}

TEST_F(RoutingTest, DocumentComesBeforeApplicationAndApplicationBeforeMainFrame)
{
    // The main frame's own Toolbar command never runs while the application takes it.
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_TOOLBAR));
    // The id reached the application's recorder, and the toolbar is still shown, so the frame's
    // own toggle did not run.
    EXPECT_EQ(app->received, std::vector<UINT>{ID_VIEW_TOOLBAR});
    EXPECT_TRUE(frame->m_wndToolBar.isVisible());

    // With a document, its Close takes the command the application would.
    app->received.clear();
    // An open document handles ID_FILE_CLOSE before the application does.
    app->OpenDocumentFile(MakeImageFile("a.png"));
    ASSERT_EQ(DocumentCount(), 1u);
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_CLOSE));
    EXPECT_TRUE(app->received.empty());
    EXPECT_EQ(DocumentCount(), 0u);

    // Without one, the application has it.
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_CLOSE));
    EXPECT_EQ(app->received, std::vector<UINT>{ID_FILE_CLOSE});
}

TEST_F(RoutingTest, CommandWithoutReachableHandlerIsDisabledAndDropped)
{
    // None of these ids has a handler in any target here. Each is disabled, and ExecuteCommand
    // returns false for it.
    for (UINT id : {ID_EDIT_CUT, ID_SELECTOR_RECTANGLE, ID_FILE_SAVE_AS, ID_NEXT_PANE}) {
        EXPECT_FALSE(IsEnabled(id)) << id;
        EXPECT_FALSE(frame->ExecuteCommand(id)) << id;
    }
    // Save As belongs to the document, so it is there once one is open.
    app->OpenDocumentFile(MakeImageFile("a.png"));
    EXPECT_TRUE(IsEnabled(ID_FILE_SAVE_AS));
}

TEST_F(RoutingTest, RadioAndCheckMarksFollowTheUpdateHandlers)
{
    // CommandAction gives the QAction for a command id. UpdateAction runs that id's update handler
    // against it.
    QAction* radio = frame->CommandAction(ID_MODE_NORMAL);
    QAction* check = frame->CommandAction(ID_MODE_ENGRAVE);
    // Going true, false, true checks both setting and clearing a mark. marked ends true, which the
    // trigger below relies on.
    for (bool marked : {true, false, true}) {
        app->marked = marked;
        frame->UpdateAction(radio);
        frame->UpdateAction(check);
        EXPECT_EQ(radio->isChecked(), marked);
        EXPECT_EQ(check->isChecked(), marked);
        // A radio item is drawn as one of an exclusive group; a checked one is not.
        ASSERT_TRUE(radio->actionGroup());
        EXPECT_TRUE(radio->actionGroup()->isExclusive());
        EXPECT_FALSE(check->actionGroup());
    }

    // Choosing a marked item from the menu does not clear a mark the handler keeps.
    radio->trigger();
    frame->UpdateAction(radio);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_EQ(app->received, std::vector<UINT>{ID_MODE_NORMAL});
}

// The real dialogs, answered by a timer the way a user would.
class RealDialogTest : public ShellFixture {
protected:
    // ShellFixture is set up first; the null seam then lets the real dialogs show.
    void SetUp() override
    {
        ShellFixture::SetUp();
        CDialogSeam::Install(nullptr);
    }

    template <class Dialog, class Answer>
    static void AnswerWhenShown(Answer answer)
    {
        // singleShot(0) only queues the answer. It runs once DoModal's event loop spins, when the
        // dialog is the active modal widget.
        QTimer::singleShot(0, [answer] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            answer(dialog);
        });
    }
};

TEST_F(RealDialogTest, SaveDialogReportsThePathAndTheFilterEntryChosen)
{
    // Label and pattern pairs are split by '|' and end with '||'. Three pairs, so three name
    // filters.
    const QString filter = "Bitmap (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg; *.jpeg|PNG (*.png)|*.png||";
    const QString chosen = folder.filePath("picture");
    AnswerWhenShown<QFileDialog>([chosen](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters().size(), 3);
        // Choosing entry 1, the JPEG pair, must come back as filter index 2, which counts from
        // one.
        dialog->selectNameFilter(dialog->nameFilters()[1]);
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The false argument makes this a save dialog.
    CFileDialog dialog(false, QString(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), chosen);
    EXPECT_EQ(dialog.GetFilterIndex(), 2);
    // The chosen name has no extension, and none is added from the chosen filter, so the extension
    // is empty.
    EXPECT_EQ(dialog.GetFileName(), "picture");
    EXPECT_EQ(dialog.GetFileExt(), "");
}

TEST_F(RealDialogTest, MessageBoxAnswersMapToTheirIds)
{
    const struct {
        QMessageBox::StandardButton button;
        int answer;
    } cases[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    for (const auto& c : cases) {
        const auto button = c.button;
        AnswerWhenShown<QMessageBox>([button](QMessageBox* box) {
            // The box carries the application's caption and, for a Yes/No/Cancel question, the
            // question icon.
            EXPECT_EQ(box->windowTitle(), "Varnelo");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            box->button(button)->click();
        });
        // A new answer is queued each round before the box opens, and AfxMessageBox blocks until
        // it runs.
        EXPECT_EQ(AfxMessageBox("Save changes to a.png?", MB_YESNOCANCEL), c.answer);
    }
}
