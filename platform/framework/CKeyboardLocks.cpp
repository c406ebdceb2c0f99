/*
 * Reads a lock indicator by looking up the X server's atom for the indicator's name and asking XKB
 * for its state. An unknown id, no X11 display, no atom or a failed query all report off.
 */
#include "CKeyboardLocks.h"

#include "AfxRes.h"

#include <QGuiApplication>

#if VARNELO_HAVE_X11
#include <X11/XKBlib.h>
#endif

bool CKeyboardLocks::IsOn(UINT indicatorId)
{
#if VARNELO_HAVE_X11
    const char* name = indicatorId == ID_INDICATOR_CAPS ? "Caps Lock"
                       : indicatorId == ID_INDICATOR_NUM ? "Num Lock"
                       : indicatorId == ID_INDICATOR_SCRL ? "Scroll Lock"
                                                          : nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!name || !x11 || !x11->display())
        return false;
    Display* display = x11->display();
    Bool on = False;
    // True asks only for an existing atom, so an unknown name gives None rather than creating one.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    return on;
#else
    (void)indicatorId;
    return false;
#endif
}
