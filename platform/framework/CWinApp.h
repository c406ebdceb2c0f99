#pragma once
// The application object: the end of every command route before the main
// window, owner of the document templates, and the keeper of the main window.
// Qt's QApplication must exist before InitInstance runs.

#include "CCmdTarget.h"

#include <QString>

#include <memory>

class CDocManager;
class CDocument;
class CMDIFrameWnd;
class CMultiDocTemplate;

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    virtual bool InitInstance();
    const CMessageMap* GetMessageMap() const override;

    // The application takes the template.
    void AddDocTemplate(CMultiDocTemplate* pTemplate);
    // Activates the document's window when the path is already open; null when it cannot be opened.
    CDocument* OpenDocumentFile(const QString& path);
    // Asks about every modified document; false when the user cancelled one.
    bool SaveAllModified();
    CDocManager* GetDocManager() const { return m_pDocManager.get(); }

    void OnFileNew();
    void OnAppExit();

    // Not owned: whoever creates the main window deletes it after the event loop.
    CMDIFrameWnd* m_pMainWnd = nullptr;

private:
    std::unique_ptr<CDocManager> m_pDocManager;
};

// The newest application object, and its main window (each may be null).
CWinApp* AfxGetApp();
CMDIFrameWnd* AfxGetMainWnd();
// String AFX_IDS_APP_TITLE, or the executable's name without it.
QString AfxGetAppTitle();
