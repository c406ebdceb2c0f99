#pragma once
// A solid brush, or the null brush that fills nothing.

#include "GdiConstants.h"

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }

    bool CreateSolidBrush(COLORREF colour);
    bool DeleteObject();

    bool IsNull() const { return m_null; }
    COLORREF Colour() const { return m_colour; }

    static CBrush* Stock(int which);  // WHITE_BRUSH or NULL_BRUSH

private:
    bool m_null = true;
    COLORREF m_colour = RGB(255, 255, 255);
};
