#pragma once
// A running shell for GUI tests: an application object, the image document
// template, a shown main frame, and a dialog seam that records every
// message box and file dialog and answers them from queues.

#include "CChildFrame.h"
#include "CDocManager.h"
#include "CDialogSeam.h"
#include "CFileDialog.h"
#include "CMainFrame.h"
#include "CMultiDocTemplate.h"
#include "CVarneloDoc.h"
#include "CVarneloView.h"
#include "CWinApp.h"
#include "VarneloResources.h"
#include "resource.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <memory>
#include <vector>

// Readable strings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace shelltest {

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "varnelo-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        RegisterVarneloResources();
        return created;
    }();
    return *app;
}

// The file's bytes; empty when it cannot be read.
inline QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file that holds only text, whatever its name says, for opens that must fail.
inline bool WriteTextFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

class RecordingDialogs : public CDialogSeam {
public:
    int MessageBox(const MessageBoxRequest& request) override
    {
        boxes.push_back(request);
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    bool FileDialog(FileDialogRequest& request) override
    {
        fileDialogs.push_back(request);
        if (files.empty())
            return false;
        request.path = files.front();
        files.pop_front();
        return !request.path.isEmpty();
    }

    std::vector<MessageBoxRequest> boxes;
    std::vector<FileDialogRequest> fileDialogs;
    std::deque<int> answers;   // for message boxes; OK when empty
    std::deque<QString> files; // chosen paths; an empty one cancels
};

// File Open is the application's; here it asks the seam and opens the answer.
class TestApp : public CWinApp {
public:
    const CMessageMap* GetMessageMap() const override
    {
        static const CMessageMap map{CWinApp::GetMessageMap(), {
            ON_COMMAND(ID_FILE_OPEN, &TestApp::OnFileOpen),
            ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew),
        }};
        return &map;
    }

    void OnFileOpen()
    {
        CFileDialog dialog(true);
        if (dialog.DoModal() == IDOK)
            OpenDocumentFile(dialog.GetPathName());
    }
};

template <class App = TestApp>
class ShellFixtureT : public testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        CDialogSeam::Install(&dialogs);
        app = std::make_unique<App>();
        app->AddDocTemplate(new CMultiDocTemplate(IDR_IMAGETYPE, &CVarneloDoc::CreateObject,
                                                  &CChildFrame::CreateObject, &CVarneloView::CreateObject));
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = frame;
        frame->resize(900, 640);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        ASSERT_TRUE(folder.isValid());
    }

    void TearDown() override
    {
        delete frame;
        app.reset();
        CDialogSeam::Install(nullptr);
    }

    // A width x height PNG of one colour in the test's folder.
    QString MakeImageFile(const QString& name, int width = 24, int height = 16,
                          const char* format = "PNG", QColor colour = QColor(40, 90, 160))
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    CVarneloDoc* Open(const QString& path)
    {
        return static_cast<CVarneloDoc*>(app->OpenDocumentFile(path));
    }

    CVarneloDoc* ActiveDocument() const
    {
        return static_cast<CVarneloDoc*>(frame->GetActiveDocument());
    }

    std::size_t DocumentCount() const { return app->GetDocManager()->GetDocuments().size(); }

    // The state a menu item or button shows after its update handler ran.
    bool IsEnabled(UINT id)
    {
        QAction* action = frame->CommandAction(id);
        frame->UpdateAction(action);
        return action->isEnabled();
    }

    void KeyClick(QKeySequence keys)
    {
        const QKeyCombination combination = keys[0];
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame,
                        combination.key(), combination.keyboardModifiers());
        QCoreApplication::processEvents();
    }

    RecordingDialogs dialogs;
    std::unique_ptr<App> app;
    CMainFrame* frame = nullptr;
    QTemporaryDir folder;
};

using ShellFixture = ShellFixtureT<>;

} // namespace shelltest
