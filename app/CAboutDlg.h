#pragma once
// The About box: the program's icon, name and version, a credit line and
// OK. Modal over the main window; OK, Escape and the close box end it.

#include <QDialog>

class CAboutDlg : public QDialog {
public:
    CAboutDlg();

    int DoModal();  // IDOK or IDCANCEL

private:
    // Places a control given in dialog units, which scale with the font.
    void Place(QWidget* control, int x, int y, int width, int height) const;
};
