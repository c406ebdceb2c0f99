#pragma once
// The common Open and Save dialogs, run through the dialog seam. The filter
// is written "Text|patterns|Text|patterns||", patterns separated by ';'.

#include "CDialogSeam.h"

class CFileDialog {
public:
    // owner null: the main window owns the dialog.
    CFileDialog(bool openFileDialog, const QString& fileName = {}, DWORD flags = 0,
                const QString& filter = {}, QWidget* owner = nullptr);

    int DoModal();  // IDOK or IDCANCEL

    QString GetPathName() const;
    QString GetFileName() const;    // without the folder
    QString GetFileExt() const;     // after the name's last dot; empty without one
    QString GetFolderPath() const;
    int GetFilterIndex() const;     // the filter entry in force, from 1

    QString m_strTitle;             // empty: the dialog's own title

private:
    FileDialogRequest m_request;
};
