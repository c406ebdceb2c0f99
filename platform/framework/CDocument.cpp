/*
 * Carries a document through new, open, save and close, asking the user through the dialog seam
 * where a choice is needed. Save runs DoFileSave, then DoSave, which asks for a name only when
 * there is no writable path, then OnSaveDocument and finally SetPathName. Close runs SaveModified,
 * then OnCloseDocument, which detaches each view and destroys its frame before deleting the
 * document. The base OnOpenDocument only checks that the file opens, and the base OnSaveDocument
 * only clears the modified flag.
 */
#include "CDocument.h"

#include "AfxRes.h"
#include "CDialogSeam.h"
#include "CFileDialog.h"
#include "CMDIChildWnd.h"
#include "CMultiDocTemplate.h"
#include "CResources.h"
#include "CView.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

UINT OpenFailureMessage(const QString& path)
{
    const QFileInfo info(path);
    // Checked in this order, so a missing file reports not-found before any access check.
    if (!info.exists())
        return AFX_IDP_FILE_NOT_FOUND;
    if (!info.isReadable())
        return AFX_IDP_FILE_ACCESS_DENIED;
    return AFX_IDP_FILE_GENERIC;
}

// A file marked read-only counts as such even for a user whom the system
// would let write it anyway (root).
bool IsWritableFile(const QString& path)
{
    const QFileInfo info(path);
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // An empty path, a folder or a file with no write bit fails, which sends Save to the dialog.
    return !path.isEmpty() && info.isFile() && info.isWritable() && (info.permissions() & writeBits);
}

} // namespace

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Unlinks the document from its template so it leaves the list of open documents.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

const CMessageMap* CDocument::GetMessageMap() const
{
    static const CMessageMap map{CCmdTarget::GetMessageMap(), {
        ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose),
        ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave),
        ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
    }};
    return &map;
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        // arg puts the path into the message's lowest-numbered placeholder.
        AfxMessageBox(CResources::String(OpenFailureMessage(path)).arg(path), MB_OK);
        return false;
    }
    file.close();
    // Contents are cleared only once the file has proved readable, so a failed open leaves the
    // document as it was.
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString&)
{
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    // Windows first, while the document they show still exists.
    const std::vector<CView*> views = m_views;
    // A copy is iterated because RemoveView erases from m_views.
    for (CView* view : views) {
        RemoveView(view);
        if (CMDIChildWnd* frame = view->GetParentFrame())
            frame->DestroyFrame();
    }
    DeleteContents();
    // The object is gone after this, and callers must not touch it again.
    delete this;
}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    // An untitled document is named by its title, a saved one by its file name without the folder.
    const QString name = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    switch (AfxMessageBox(CResources::String(AFX_IDP_ASK_TO_SAVE).arg(name), MB_YESNOCANCEL)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return true;
    default:
        // Cancel, or any other answer, keeps the document open.
        return false;
    }
}

void CDocument::DeleteContents()
{
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    // Frames show the title, so each view's frame is retitled at once.
    UpdateFrameTitles();
}

void CDocument::SetPathName(const QString& path)
{
    // The path is stored absolute even when it is given relative; the title is only its last part.
    m_strPathName = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::AddView(CView* pView)
{
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::UpdateAllViews(CView* pSender)
{
    for (CView* view : m_views) {
        if (view != pSender)
            view->OnUpdate(pSender);
    }
}

void CDocument::RemoveView(CView* pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
    pView->m_pDocument = nullptr;
}

bool CDocument::DoSave(const QString& path, bool replace)
{
    QString target = path;
    if (target.isEmpty()) {
        // Proposes the full path if there is one, otherwise the title, as the file name.
        CFileDialog dialog(false, m_strPathName.isEmpty() ? m_strTitle : m_strPathName,
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                           CResources::String(AFX_IDS_ALLFILTER) + "|*.*||");
        dialog.m_strTitle = CResources::String(AFX_IDS_SAVEFILE);
        if (dialog.DoModal() != IDOK)
            return false;
        target = dialog.GetPathName();
    }
    if (!OnSaveDocument(target))
        return false;
    // The path is set only after a successful write, so a failed save keeps the old name.
    if (replace)
        SetPathName(target);
    return true;
}

bool CDocument::DoFileSave()
{
    // A read-only or missing file routes to the Save As dialog.
    return DoSave(IsWritableFile(m_strPathName) ? m_strPathName : QString());
}

void CDocument::OnFileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(QString());
}

void CDocument::UpdateFrameTitles()
{
    for (CView* view : m_views) {
        if (CMDIChildWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle();
    }
}
