#pragma once
// A bar of the main window that refreshes what it shows whenever the
// program goes idle: toolbar buttons, status-bar indicators.

class CMDIFrameWnd;

class CControlBar {
public:
    virtual ~CControlBar() = default;
    virtual void OnUpdateCmdUI(CMDIFrameWnd* pFrame) = 0;
};
