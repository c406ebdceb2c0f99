#pragma once
// Varnelo's application object: start-up, the commands that need no
// document (Open, About, File New) and the preview and blend-mode options,
// which every window shares through the one paste layer.

#include "CWinApp.h"

#include <QStringList>

class CVarneloApp : public CWinApp {
public:
    const CMessageMap* GetMessageMap() const override;
    // Registers the image documents, creates the main window, opens the image
    // named by the arguments and shows the window maximised. False ends the
    // program: the main window could not be made, or the image not opened.
    bool InitInstance() override;

    // The program's arguments without its own name; the first one that is
    // not a switch names the image to open at start.
    QStringList m_arguments;

    void OnAppAbout();
    void OnFileOpen();
    void OnPreviewEnable();
    void OnPreviewDisable();
    void OnUpdatePreviewEnable(CCmdUI* pCmdUI);
    void OnUpdatePreviewDisable(CCmdUI* pCmdUI);
    void OnModeNormal();
    void OnUpdateModeNormal(CCmdUI* pCmdUI);
    void OnModeEngrave();
    void OnUpdateModeEngrave(CCmdUI* pCmdUI);
    void OnModeSeamless();
    void OnUpdateModeSeamless(CCmdUI* pCmdUI);

    // The image named by arguments: the first that is not a switch ("-x", or
    // "/x" as long as that is no path); empty when there is none.
    static QString ImageArgument(const QStringList& arguments);

private:
    static void SetPreview(bool preview);
};

extern CVarneloApp theApp;
