/*
 * Builds the About box by hand: each control is created as a child of the dialog and put in place
 * through Place, and the dialog's own size is also given in dialog units, so the whole layout
 * grows and shrinks with the dialog's font. DoModal runs it modally and turns Qt's result into
 * IDOK or IDCANCEL.
 */
#include "CAboutDlg.h"

#include "CResources.h"
#include "CMDIFrameWnd.h"
#include "CWinApp.h"
#include "resource.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg()
    : QDialog(AfxGetMainWnd(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                   | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Varnelo"));

    auto* icon = new QLabel(this);
    icon->setPixmap(CResources::Icon(IDR_MAINFRAME).pixmap(32, 32));
    Place(icon, 11, 17, 20, 20);

    auto* name = new QLabel(QStringLiteral("Varnelo Version 1.0"), this);
    name->setTextFormat(Qt::PlainText);
    Place(name, 40, 10, 119, 8);

    auto* credit = new QLabel(QStringLiteral("By the Varnelo developers"), this);
    credit->setTextFormat(Qt::PlainText);
    Place(credit, 40, 25, 119, 12);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    Place(ok, 178, 7, 50, 14);

    const QFontMetrics metrics(font());
    // The box is 235 by 55 dialog units; with an average character width of 8 and a line height of
    // 16 that is 470 by 110 pixels.
    setFixedSize(235 * metrics.averageCharWidth() / 4, 55 * metrics.height() / 8);
}

int CAboutDlg::DoModal()
{
    // Escape and the close box reject the dialog, so they answer IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAboutDlg::Place(QWidget* control, int x, int y, int width, int height) const
{
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the line height. With width 8 and height 16, x 40 and y 10 become 80 and 20 pixels; the
    // integer division rounds down.
    const QFontMetrics metrics(font());
    const int unitX = metrics.averageCharWidth();
    const int unitY = metrics.height();
    control->setGeometry(x * unitX / 4, y * unitY / 8, width * unitX / 4, height * unitY / 8);
}
