#include "CVarneloDoc.h"

#include "CDialogSeam.h"
#include "CPasteLayer.h"
#include "CVarneloView.h"
#include "resource.h"

#include <QFile>

#include <new>

namespace {

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

CVarneloDoc::CVarneloDoc() = default;

CVarneloDoc::~CVarneloDoc()
{
    // The floating paste may still point at these images; if it stops
    // floating, the other windows stop showing it.
    CVarneloView::ChangeFloatingPaste([this] {
        const bool wasArmed = g_pasteLayer.m_bArmed;
        g_pasteLayer.ForgetTarget(&m_current, &m_backup);
        return wasArmed && !g_pasteLayer.m_bArmed;
    });
}

CDocument* CVarneloDoc::CreateObject()
{
    return new (std::nothrow) CVarneloDoc;
}

const CMessageMap* CVarneloDoc::GetMessageMap() const
{
    static const CMessageMap map{CDocument::GetMessageMap(), {
        ON_COMMAND(ID_EDIT_UNDO, &CVarneloDoc::OnEditUndo),
        ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CVarneloDoc::OnUpdateEditUndo),
        ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CVarneloDoc::OnUpdateFileSave),
    }};
    return &map;
}

bool CVarneloDoc::OnOpenDocument(const QString& path)
{
    if (!CDocument::OnOpenDocument(path))
        return false;
    if (!m_current.Load(NativePath(path).constData())) {
        // A damaged or oversized image file says why; any other file gets the plain message.
        QString message = "Unexpected error occurred!\nOpen image FAILED!!!";
        const QString reason = QString::fromUtf8(m_current.m_image.GetLastError());
        if (!reason.isEmpty())
            message += "\n\n" + reason;
        AfxMessageBox(message, MB_OK);
        return false;
    }
    return true;
}

bool CVarneloDoc::OnSaveDocument(const QString& path)
{
    if (!m_current.Save(NativePath(path).constData(), IMAGE_FORMAT_OWN)) {
        AfxMessageBox("An error occurred! Failed to save image!", MB_OK);
        return false;
    }
    SetModifiedFlag(false);
    // The file now holds the placement that Undo would take back.
    m_bBackupModified = true;
    return true;
}

bool CVarneloDoc::SaveImage(const QString& path, DWORD type)
{
    return m_current.Save(NativePath(path).constData(), type);
}

void CVarneloDoc::NotePlacement()
{
    m_bBackupModified = IsModified();
    SetModifiedFlag(true);
}

void CVarneloDoc::OnEditUndo()
{
    // Commands are gated by their update handler, but an empty backup must
    // never replace the image however the command arrives.
    if (m_backup.m_bEmpty)
        return;
    m_current.Assign(m_backup);
    m_backup.m_image.Destroy();
    m_backup.m_bEmpty = true;
    SetModifiedFlag(m_bBackupModified);
    UpdateAllViews(nullptr);
}

void CVarneloDoc::OnUpdateEditUndo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_backup.m_bEmpty);
}

void CVarneloDoc::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsModified());
}
