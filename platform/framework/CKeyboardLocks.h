#pragma once
// The Caps, Num and Scroll Lock states, as far as the window system tells
// them: on X11 from its keyboard indicators; elsewhere always reported off.

#include "WinTypes.h"

class CKeyboardLocks {
public:
    // indicatorId: ID_INDICATOR_CAPS, ID_INDICATOR_NUM or ID_INDICATOR_SCRL.
    static bool IsOn(UINT indicatorId);
};
