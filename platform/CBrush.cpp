#include "CBrush.h"

namespace {

CBrush& WhiteBrush()
{
    static CBrush brush(RGB(255, 255, 255));
    return brush;
}

CBrush& NullBrush()
{
    static CBrush brush;
    return brush;
}

}  // namespace

bool CBrush::CreateSolidBrush(COLORREF colour)
{
    m_null = false;
    m_colour = colour;
    return true;
}

bool CBrush::DeleteObject()
{
    // Stock brushes are shared by every device context and outlive them all.
    if (this == &WhiteBrush() || this == &NullBrush())
        return false;
    *this = CBrush();
    return true;
}

CBrush* CBrush::Stock(int which)
{
    switch (which) {
    case WHITE_BRUSH: return &WhiteBrush();
    case NULL_BRUSH: return &NullBrush();
    default: return nullptr;
    }
}
