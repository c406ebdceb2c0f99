#pragma once
// A pixel surface of 32-bit pixels 0x00RRGGBB, rows top-down, no padding:
// the layout of QImage::Format_RGB32, so a widget can show it without conversion.

#include "WinTypes.h"

#include <cstdint>
#include <vector>

class CBitmap {
public:
    // A new surface is black. Fails, keeping what the bitmap held, for an
    // empty size or when the pixels cannot be allocated.
    bool CreateBitmap(int width, int height);
    bool DeleteObject();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t* Bits() { return m_bits.data(); }
    const std::uint32_t* Bits() const { return m_bits.data(); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_bits;
};
