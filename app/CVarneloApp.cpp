/*
 * The global theApp starts the program: InitInstance registers the resources and the image
 * document template, loads the main frame, opens the image named among the arguments and shows the
 * window. The message map routes the commands that need no view to this object. The preview and
 * blend-mode handlers write fields of the shared g_pasteLayer, and their update handlers read
 * those fields back as radio marks, so every window sees one setting. Only a preview change goes
 * through CVarneloView::ChangeFloatingPaste, which repaints the views.
 */
#include "CVarneloApp.h"

#include "CAboutDlg.h"
#include "CChildFrame.h"
#include "CFileDialog.h"
#include "CMainFrame.h"
#include "CMultiDocTemplate.h"
#include "CPasteLayer.h"
#include "CVarneloDoc.h"
#include "CVarneloView.h"
#include "VarneloResources.h"
#include "resource.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <new>

CVarneloApp theApp;

namespace {

// Description and pattern pairs are separated by '|', and "||" ends the list; the first entry
// offers every type at once.
const char kOpenFilter[] =
    "All Supported Types|*.bmp; *.gif; *.jpg; *.jpeg; *.png; *.tif; *.tiff|Bitmap (*.bmp)|*.bmp|"
    "GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg)|*.jpg; *.jpeg|PNG (*.png)|*.png|TIFF (*.tif;*.tiff)|*.tif; *.tiff||";

// "/p" or "/Embedding" is a switch, but "/home/me/a.png" is a path: here a
// slash also starts every absolute path, so only a bare word counts.
bool IsSwitch(const QString& argument)
{
    // Any argument beginning with '-' counts, even a lone "-".
    if (argument.startsWith('-'))
        return true;
    static const QRegularExpression bareWord(QStringLiteral("^/[A-Za-z]+$"));
    // "/p" matches and is a switch unless a file of that name exists; "/home/me/a.png" fails the
    // pattern, since it has a second slash and a dot.
    return bareWord.match(argument).hasMatch() && !QFileInfo::exists(argument);
}

} // namespace

const CMessageMap* CVarneloApp::GetMessageMap() const
{
    // The map is built once, on the first call, and chained to CWinApp's map.
    static const CMessageMap map{CWinApp::GetMessageMap(), {
        ON_COMMAND(ID_APP_ABOUT, &CVarneloApp::OnAppAbout),
        ON_COMMAND(ID_FILE_OPEN, &CVarneloApp::OnFileOpen),
        ON_COMMAND(ID_PREVIEW_ENABLE, &CVarneloApp::OnPreviewEnable),
        ON_COMMAND(ID_PREVIEW_DISABLE, &CVarneloApp::OnPreviewDisable),
        ON_UPDATE_COMMAND_UI(ID_PREVIEW_ENABLE, &CVarneloApp::OnUpdatePreviewEnable),
        ON_UPDATE_COMMAND_UI(ID_PREVIEW_DISABLE, &CVarneloApp::OnUpdatePreviewDisable),
        ON_COMMAND(ID_MODE_NORMAL, &CVarneloApp::OnModeNormal),
        ON_UPDATE_COMMAND_UI(ID_MODE_NORMAL, &CVarneloApp::OnUpdateModeNormal),
        ON_COMMAND(ID_MODE_ENGRAVE, &CVarneloApp::OnModeEngrave),
        ON_UPDATE_COMMAND_UI(ID_MODE_ENGRAVE, &CVarneloApp::OnUpdateModeEngrave),
        ON_COMMAND(ID_MODE_SEAMLESS, &CVarneloApp::OnModeSeamless),
        ON_UPDATE_COMMAND_UI(ID_MODE_SEAMLESS, &CVarneloApp::OnUpdateModeSeamless),
        ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew),
    }};
    return &map;
}

bool CVarneloApp::InitInstance()
{
    RegisterVarneloResources();
    AddDocTemplate(new CMultiDocTemplate(IDR_IMAGETYPE, &CVarneloDoc::CreateObject,
                                         &CChildFrame::CreateObject, &CVarneloView::CreateObject));

    auto* frame = new (std::nothrow) CMainFrame;
    if (!frame)
        return false;
    // The frame is not the main window yet, so it is deleted here when loading fails.
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;

    // Without an image named, the program starts with no document at all.
    const QString image = ImageArgument(m_arguments);
    // A named image that cannot be opened ends the program before any window is shown.
    if (!image.isEmpty() && !OpenDocumentFile(image))
        return false;

    frame->showMaximized();
    return true;
}

QString CVarneloApp::ImageArgument(const QStringList& arguments)
{
    // The first argument that is not a switch wins, and later ones are ignored: {"-x", "a.png",
    // "b.png"} gives "a.png".
    for (const QString& argument : arguments) {
        if (!IsSwitch(argument))
            return argument;
    }
    return {};
}

void CVarneloApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}

void CVarneloApp::OnFileOpen()
{
    // The first argument true makes this an Open dialog. On cancel, nothing is opened.
    CFileDialog dialog(true, {}, OFN_FILEMUSTEXIST | OFN_ENABLESIZING, kOpenFilter);
    if (dialog.DoModal() == IDOK)
        OpenDocumentFile(dialog.GetPathName());
}

// Each option writes its one setting of the paste layer and nothing else:
// a floating paste picks it up at its next compose. The preview also
// decides what a floating paste shows, so the windows show it afresh.
void CVarneloApp::OnPreviewEnable() { SetPreview(true); }
void CVarneloApp::OnPreviewDisable() { SetPreview(false); }
void CVarneloApp::OnUpdatePreviewEnable(CCmdUI* pCmdUI) { pCmdUI->SetRadio(g_pasteLayer.m_bPreview); }
void CVarneloApp::OnUpdatePreviewDisable(CCmdUI* pCmdUI) { pCmdUI->SetRadio(!g_pasteLayer.m_bPreview); }

void CVarneloApp::SetPreview(bool preview)
{
    CVarneloView::ChangeFloatingPaste([preview] {
        g_pasteLayer.m_bPreview = preview;
        // ChangeFloatingPaste repaints only when this returns true, so the views redraw only while
        // a paste is floating.
        return g_pasteLayer.m_bArmed;
    });
}

// Unlike the preview, a mode change does not go through ChangeFloatingPaste, so nothing is
// repainted when it is chosen.
void CVarneloApp::OnModeNormal() { g_pasteLayer.m_nMode = BLEND_NORMAL; }
void CVarneloApp::OnModeSeamless() { g_pasteLayer.m_nMode = BLEND_SEAMLESS; }
void CVarneloApp::OnModeEngrave() { g_pasteLayer.m_nMode = BLEND_ENGRAVE; }
void CVarneloApp::OnUpdateModeNormal(CCmdUI* pCmdUI) { pCmdUI->SetRadio(g_pasteLayer.m_nMode == BLEND_NORMAL); }
void CVarneloApp::OnUpdateModeSeamless(CCmdUI* pCmdUI) { pCmdUI->SetRadio(g_pasteLayer.m_nMode == BLEND_SEAMLESS); }
void CVarneloApp::OnUpdateModeEngrave(CCmdUI* pCmdUI) { pCmdUI->SetRadio(g_pasteLayer.m_nMode == BLEND_ENGRAVE); }
