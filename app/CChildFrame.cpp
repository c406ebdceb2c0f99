#include "CChildFrame.h"

#include <new>

CChildFrame::CChildFrame()
{
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

CMDIChildWnd* CChildFrame::CreateObject()
{
    return new (std::nothrow) CChildFrame;
}
