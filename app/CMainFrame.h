#pragma once
// Varnelo's main window: the MDI frame with its fixed toolbar along the top
// and the status bar with the message pane and the lock-key indicators.

#include "CMDIFrameWnd.h"
#include "CStatusBar.h"
#include "CToolBar.h"

class CMainFrame : public CMDIFrameWnd {
public:
    CMainFrame();

    int OnCreate() override;

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
};
