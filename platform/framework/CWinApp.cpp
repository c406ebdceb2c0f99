/*
 * Implements the application object and the global accessors to it. The constructor records the
 * newest instance in g_app, and the destructor clears it only if it still points at this one.
 * Document work goes to the owned CDocManager, and Exit closes the main window.
 */
#include "CWinApp.h"

#include "AfxRes.h"
#include "CDocManager.h"
#include "CMDIFrameWnd.h"
#include "CResources.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp()
    : m_pDocManager(std::make_unique<CDocManager>())
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

bool CWinApp::InitInstance()
{
    return true;
}

const CMessageMap* CWinApp::GetMessageMap() const
{
    static const CMessageMap map{CCmdTarget::GetMessageMap(), {
        ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit),
    }};
    return &map;
}

void CWinApp::AddDocTemplate(CMultiDocTemplate* pTemplate)
{
    m_pDocManager->AddDocTemplate(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const QString& path)
{
    return m_pDocManager->OpenDocumentFile(path);
}

bool CWinApp::SaveAllModified()
{
    return m_pDocManager->SaveAllModified();
}

void CWinApp::OnFileNew()
{
    m_pDocManager->OnFileNew();
}

void CWinApp::OnAppExit()
{
    // With no main window, Exit does nothing.
    if (m_pMainWnd)
        m_pMainWnd->close();
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CMDIFrameWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

QString AfxGetAppTitle()
{
    const QString title = CResources::String(AFX_IDS_APP_TITLE);
    if (!title.isEmpty())
        return title;
    // Without a title string the program file's name is used up to its last dot; app.bin yields
    // app.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
