#pragma once
// The frame of one image window: caption, system menu, minimise and close,
// but no maximise and no sizing border; its view decides its size.

#include "CMDIChildWnd.h"

class CChildFrame : public CMDIChildWnd {
public:
    CChildFrame();

    static CMDIChildWnd* CreateObject();
};
