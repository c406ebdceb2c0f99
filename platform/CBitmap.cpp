/*
 * Allocates and releases a CBitmap's pixels; DeleteObject reports whether any were held.
 */
#include "CBitmap.h"

#include <new>
#include <stdexcept>

bool CBitmap::CreateBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<std::uint32_t> bits;
    try {
        // A size too large for a vector throws length_error rather than bad_alloc, and either
        // failure returns false with the old surface untouched.
        bits.assign(std::size_t(width) * std::size_t(height), 0u);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    m_bits.swap(bits);
    m_width = width;
    m_height = height;
    return true;
}

bool CBitmap::DeleteObject()
{
    const bool held = !m_bits.empty();
    m_bits = {};
    m_width = 0;
    m_height = 0;
    return held;
}
