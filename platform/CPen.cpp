#include "CPen.h"

bool CPen::CreatePen(int style, int width, COLORREF colour)
{
    // Only cosmetic pens exist here; width 0 means one pixel, as in GDI.
    if ((style != PS_SOLID && style != PS_DOT) || width < 0 || width > 1)
        return false;
    m_style = style;
    m_colour = colour;
    return true;
}

bool CPen::DeleteObject()
{
    *this = CPen();
    return true;
}
