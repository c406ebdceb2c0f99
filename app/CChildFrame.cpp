#include "CChildFrame.h"

#include <new>

CChildFrame::CChildFrame()
{
    // No maximise box, and (the fixed-size hint) no border that resizes it.
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
}

CMDIChildWnd* CChildFrame::CreateObject()
{
    return new (std::nothrow) CChildFrame;
}
