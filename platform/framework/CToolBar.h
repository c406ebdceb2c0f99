#pragma once
// The toolbar fixed along the top of the main window. Its buttons are the
// commands' own actions, enabled and marked by their update handlers
// whenever the program goes idle.

#include "CControlBar.h"
#include "WinTypes.h"

#include <QToolBar>

class CToolBar : public QToolBar, public CControlBar {
public:
    CToolBar() = default;

    bool CreateEx(CMDIFrameWnd* pParent, UINT id);
    // The buttons and images of toolbar resource idResource; false when it is missing.
    bool LoadToolBar(UINT idResource);
    void OnUpdateCmdUI(CMDIFrameWnd* pFrame) override;

private:
    CMDIFrameWnd* m_pFrame = nullptr;
};
