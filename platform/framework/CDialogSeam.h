#pragma once
// Every message box and file dialog of the program passes through here, so
// a test can answer them instead of a user. The installed seam is asked;
// without one, real Qt dialogs run.

#include "WinTypes.h"

#include <QString>

class QWidget;

struct MessageBoxRequest {
    QWidget* owner = nullptr;  // the main window, or the view that asks
    QString caption;
    QString text;
    UINT type = 0;             // MB_ buttons | MB_ICON
};

struct FileDialogRequest {
    QWidget* owner = nullptr;
    bool open = true;          // false: a save dialog
    QString title;             // empty: the dialog's own
    QString filter;            // "Text|patterns|...||", patterns separated by ';'
    QString fileName;          // proposed name or path
    DWORD flags = 0;           // OFN_ flags
    int filterIndex = 1;       // in: the entry chosen first; out: the entry in force (from 1)
    QString path;              // out: the full path chosen
};

class CDialogSeam {
public:
    virtual ~CDialogSeam() = default;

    // Returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    // True when the user confirmed a file; the request's out fields are set.
    virtual bool FileDialog(FileDialogRequest& request) = 0;

    static CDialogSeam& Current();
    // Null restores the real dialogs.
    static void Install(CDialogSeam* seam);
};

// A box owned by the main window; without an icon in type, OK boxes show
// the exclamation mark and question boxes the question mark.
int AfxMessageBox(const QString& text, UINT type = 0);
// A box owned by owner; captioned with the application title when caption is empty.
int AfxWndMessageBox(QWidget* owner, const QString& text, const QString& caption = {}, UINT type = 0);
