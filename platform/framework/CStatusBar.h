#pragma once
// The status bar: a message pane with the idle text or the prompt of the
// item under the mouse, and indicator panes lit while their state holds.

#include "CControlBar.h"
#include "WinTypes.h"

#include <QStatusBar>

#include <map>

class QLabel;

class CStatusBar : public QStatusBar, public CControlBar {
public:
    CStatusBar() = default;

    bool Create(CMDIFrameWnd* pParent, UINT id);
    // ID_SEPARATOR is the message pane; every other id names an indicator
    // whose string is its text. False when an indicator has no string.
    bool SetIndicators(const UINT* ids, int count);
    void OnUpdateCmdUI(CMDIFrameWnd* pFrame) override;

    // What the message pane shows now.
    QString GetMessageText() const;
    // The indicator's text while lit, else empty.
    QString GetIndicatorText(UINT id) const;

private:
    QLabel* m_pMessage = nullptr;
    std::map<UINT, QLabel*> m_indicators;
};
