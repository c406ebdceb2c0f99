#pragma once
// A cosmetic pen of width 1: solid, or dotted (one pixel on, one off).

#include "GdiConstants.h"

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }

    bool CreatePen(int style, int width, COLORREF colour);
    bool DeleteObject();

    int Style() const { return m_style; }
    COLORREF Colour() const { return m_colour; }

private:
    int m_style = PS_SOLID;
    COLORREF m_colour = RGB(0, 0, 0);
};
