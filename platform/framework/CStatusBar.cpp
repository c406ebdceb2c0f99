/*
 * Builds the status bar's panes from a list of ids and refreshes them at each idle update. Create
 * hands the bar to the frame. SetIndicators then adds one stretching message label and a
 * fixed-width label for each other id, kept in m_indicators. OnUpdateCmdUI shows or blanks every
 * indicator through CKeyboardLocks, and the getters read back what is on screen.
 */
#include "CStatusBar.h"

#include "AfxRes.h"
#include "CKeyboardLocks.h"
#include "CMDIFrameWnd.h"
#include "CResources.h"

#include <QLabel>

bool CStatusBar::Create(CMDIFrameWnd* pParent, UINT id)
{
    if (!pParent)
        return false;
    pParent->setStatusBar(this);
    pParent->RegisterBar(id, this, this);
    return true;
}

bool CStatusBar::SetIndicators(const UINT* ids, int count)
{
    for (int i = 0; i < count; ++i) {
        if (ids[i] == ID_SEPARATOR) {
            // Prompts are shown over this label, which reappears when they end.
            m_pMessage = new QLabel(CResources::String(AFX_IDS_IDLEMESSAGE));
            addWidget(m_pMessage, 1);
            continue;
        }
        const QString text = CResources::String(ids[i]);
        if (text.isEmpty())
            return false;
        auto* pane = new QLabel;
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // The width fits the full text plus 12 pixels, so a blanked pane keeps its size; text 24
        // pixels wide gives a minimum of 36.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
        // The text is kept on the label because OnUpdateCmdUI clears the visible text while the
        // lock is off.
        pane->setProperty("indicatorText", text);
        addPermanentWidget(pane);
        m_indicators[ids[i]] = pane;
    }
    return true;
}

void CStatusBar::OnUpdateCmdUI(CMDIFrameWnd*)
{
    for (const auto& [id, pane] : m_indicators)
        pane->setText(CKeyboardLocks::IsOn(id) ? pane->property("indicatorText").toString() : QString());
}

QString CStatusBar::GetMessageText() const
{
    const QString prompt = currentMessage();
    if (!prompt.isEmpty() || !m_pMessage)
        return prompt;
    return m_pMessage->text();
}

QString CStatusBar::GetIndicatorText(UINT id) const
{
    const auto found = m_indicators.find(id);
    return found == m_indicators.end() ? QString() : found->second->text();
}
