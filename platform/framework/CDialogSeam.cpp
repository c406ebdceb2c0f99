/*
 * Turns the framework's message-box and file-dialog requests into Qt dialogs, and routes every
 * request through the current seam. The MB_ style bits are split into a Qt icon and a button set,
 * and the pressed button is mapped back to an ID answer. The '|'-separated filter string is
 * rebuilt into Qt name filters. Current returns the installed seam when one is set, otherwise the
 * built-in Qt one, so Install redirects all later boxes and dialogs.
 */
#include "CDialogSeam.h"

#include "AfxRes.h"
#include "CMDIFrameWnd.h"
#include "CWinApp.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>

namespace {

// Only the icon bits count; zero or unlisted icon bits give no icon.
QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// MB_OK and any unlisted button style fall back to a single OK button.
QMessageBox::StandardButtons ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

// Anything other than Yes, No or Cancel, Ok included, becomes IDOK.
int AnswerOf(int button)
{
    switch (button) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

// "Bitmap (*.bmp)|*.bmp|JPEG|*.jpg; *.jpeg||" -> {"Bitmap (*.bmp) (*.bmp)", "JPEG (*.jpg *.jpeg)"}:
// Qt reads the patterns from the last parentheses. With the details hidden
// the dialog shows, and reports as chosen, only each entry's own text.
struct QtFilters {
    QStringList texts;
    QStringList filters;
};

QtFilters QtFiltersOf(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QtFilters result;
    // Stops at the first empty text, which the trailing '||' produces, or at a text with no
    // pattern part after it. For example, 'A|*.a||' splits into 'A', '*.a', '', '' and yields one
    // entry.
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        // Empty pieces from ';;' or a trailing ';' are dropped, and the spaces around each pattern
        // are trimmed.
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        result.texts << parts[i];
        result.filters << parts[i] + " (" + patterns.join(' ') + ')';
    }
    return result;
}

class CQtDialogs : public CDialogSeam {
public:
    int MessageBox(const MessageBoxRequest& request) override
    {
        // A wait cursor from a load in progress must not hide the arrow over the box.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        QMessageBox box(IconOf(request.type), request.caption, request.text,
                        ButtonsOf(request.type), request.owner);
        const int answer = AnswerOf(box.exec());
        QGuiApplication::restoreOverrideCursor();
        return answer;
    }

    bool FileDialog(FileDialogRequest& request) override
    {
        QFileDialog dialog(request.owner, request.title);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        const QtFilters filters = QtFiltersOf(request.filter);
        dialog.setNameFilters(filters.filters);
        // An index outside 1 to the entry count selects no filter explicitly.
        if (request.filterIndex >= 1 && request.filterIndex <= filters.filters.size())
            dialog.selectNameFilter(filters.filters[request.filterIndex - 1]);
        if (request.open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(request.flags & OFN_FILEMUSTEXIST ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // Qt asks before overwriting unless told not to, so this option is set exactly when
            // OFN_OVERWRITEPROMPT is absent.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & OFN_OVERWRITEPROMPT));
        }
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        request.path = dialog.selectedFiles().first();
        // Converted back to an index counted from 1. A filter text that is not in the list gives
        // indexOf -1, and so 0.
        request.filterIndex = int(filters.texts.indexOf(dialog.selectedNameFilter())) + 1;
        return true;
    }
};

CQtDialogs g_qtDialogs;
CDialogSeam* g_installed = nullptr;

// For example, MB_YESNO becomes MB_YESNO | MB_ICONQUESTION, and MB_OKCANCEL gains
// MB_ICONEXCLAMATION; a type that already has icon bits is returned unchanged.
UINT WithDefaultIcon(UINT type)
{
    if (type & MB_ICONMASK)
        return type;
    const UINT buttons = type & MB_TYPEMASK;
    return type | (buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? MB_ICONQUESTION : MB_ICONEXCLAMATION);
}

} // namespace

CDialogSeam& CDialogSeam::Current()
{
    return g_installed ? *g_installed : g_qtDialogs;
}

void CDialogSeam::Install(CDialogSeam* seam)
{
    g_installed = seam;
}

int AfxMessageBox(const QString& text, UINT type)
{
    return CDialogSeam::Current().MessageBox(
        {AfxGetMainWnd(), AfxGetAppTitle(), text, WithDefaultIcon(type)});
}

// Unlike AfxMessageBox, this passes the type on unchanged, so no icon is added.
int AfxWndMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type)
{
    const QString title = caption.isEmpty() ? AfxGetAppTitle() : caption;
    return CDialogSeam::Current().MessageBox({owner, title, text, type});
}
