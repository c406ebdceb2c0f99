/*
 * Places a toolbar in the frame's top area and fills it from a toolbar resource. CreateEx must run
 * first: LoadToolBar takes each button's action from the stored frame and returns false without
 * one. OnUpdateCmdUI passes every non-separator action back to the frame to be updated.
 */
#include "CToolBar.h"

#include "AfxRes.h"
#include "CMDIFrameWnd.h"
#include "CResources.h"

#include <QPixmap>

bool CToolBar::CreateEx(CMDIFrameWnd* pParent, UINT id)
{
    if (!pParent)
        return false;
    m_pFrame = pParent;
    // A distinct object name for each id lets QMainWindow tell the bars apart when it saves and
    // restores its state.
    setObjectName(QStringLiteral("toolbar%1").arg(id));
    // The handle shows as the gripper; the bar can go nowhere but the top.
    setMovable(true);
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);  // shown and hidden from the View menu only
    pParent->addToolBar(Qt::TopToolBarArea, this);
    pParent->RegisterBar(id, this, this);
    return true;
}

bool CToolBar::LoadToolBar(UINT idResource)
{
    const ToolBarResource* resource = CResources::ToolBar(idResource);
    if (!m_pFrame || !resource)
        return false;
    const QPixmap strip(resource->bitmap);
    if (strip.isNull())
        return false;
    setIconSize(resource->buttonSize);
    int image = 0;
    for (UINT id : resource->buttons) {
        if (id == ID_SEPARATOR) {
            addSeparator();
            continue;
        }
        QAction* action = m_pFrame->CommandAction(id);
        // The images lie side by side in one strip, and the n-th non-separator button takes the
        // n-th slice; with 16x15 buttons the third one takes x 32 to 47.
        action->setIcon(QIcon(strip.copy(image * resource->buttonSize.width(), 0,
                                         resource->buttonSize.width(), resource->buttonSize.height())));
        addAction(action);
        ++image;
    }
    return true;
}

void CToolBar::OnUpdateCmdUI(CMDIFrameWnd* pFrame)
{
    for (QAction* action : actions()) {
        if (!action->isSeparator())
            pFrame->UpdateAction(action);
    }
}
