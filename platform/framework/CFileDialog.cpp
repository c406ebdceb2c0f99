/*
 * Wraps a FileDialogRequest. The constructor fills in its inputs, DoModal hands it to the current
 * seam, and the getters read back the path and filter index that the seam wrote. The path is only
 * set when DoModal returned IDOK.
 */
#include "CFileDialog.h"

#include "AfxRes.h"
#include "CMDIFrameWnd.h"
#include "CWinApp.h"

#include <QFileInfo>

CFileDialog::CFileDialog(bool openFileDialog, const QString& fileName, DWORD flags,
                         const QString& filter, QWidget* owner)
{
    m_request.open = openFileDialog;
    m_request.fileName = fileName;
    m_request.flags = flags;
    m_request.filter = filter;
    m_request.owner = owner;
}

int CFileDialog::DoModal()
{
    // The owner is resolved when the dialog is shown, so it is the main window current at that
    // moment.
    if (!m_request.owner)
        m_request.owner = AfxGetMainWnd();
    m_request.title = m_strTitle;
    return CDialogSeam::Current().FileDialog(m_request) ? IDOK : IDCANCEL;
}

QString CFileDialog::GetPathName() const
{
    return m_request.path;
}

QString CFileDialog::GetFileName() const
{
    return QFileInfo(m_request.path).fileName();
}

QString CFileDialog::GetFileExt() const
{
    const QString name = GetFileName();
    const qsizetype dot = name.lastIndexOf('.');
    // For example, 'a.tar.gz' gives 'gz'.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString CFileDialog::GetFolderPath() const
{
    return QFileInfo(m_request.path).absolutePath();
}

int CFileDialog::GetFilterIndex() const
{
    return m_request.filterIndex;
}
