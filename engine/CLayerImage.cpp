#include "CLayerImage.h"

#include "CDC.h"
#include "CImageBuffer.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The half-open range [first, last) of layer positions 0..size-1 whose
// target position origin + i lies in 0..limit-1. Computed in 64 bits so a
// centre near the ends of the int range cannot overflow.
struct Span {
    std::int64_t first;
    std::int64_t last;
};

Span ClipSpan(std::int64_t origin, std::int64_t size, std::int64_t limit)
{
    return {std::max<std::int64_t>(0, -origin), std::min(size, limit - origin)};
}

} // namespace

CLayerImage::CLayerImage()
    : m_image(IMAGE_FORMAT_OWN)
{
}

CLayerImage::~CLayerImage()
{
    Reset();
    m_image.Destroy();
}

bool CLayerImage::Create(DWORD width, DWORD height)
{
    Reset();
    // A region of no cells has no pixels to hold; any other size must get them.
    const bool sized = width == 0 || height == 0
                       || (m_image.Create(width, height, 24, IMAGE_FORMAT_OWN) && m_image.AlphaCreate());
    if (!sized) {
        Reset();
        throw std::bad_alloc();
    }
    m_image.AlphaSet(255);
    m_bEmpty = false;
    return true;
}

void CLayerImage::SetPixel(int x, int y, BYTE opaque, BYTE red, BYTE green, BYTE blue)
{
    // A layer built for an earlier, smaller region may be asked for cells it
    // does not have; those writes must go nowhere.
    if (x < 0 || y < 0 || x >= m_image.GetWidth() || y >= m_image.GetHeight())
        return;
    const long row = m_image.GetHeight() - 1 - y;
    if (opaque)
        m_image.SetPixelColor(x, row, RGB(red, green, blue));
    m_image.AlphaSet(x, row, opaque ? 255 : 0);
}

void CLayerImage::Reset()
{
    m_image.AlphaDelete();
    m_image.Destroy();
    m_bEmpty = true;
}

bool CLayerImage::DrawCentred(CDC* pDC) const
{
    if (m_bEmpty)
        return false;
    const long left = long(m_x) - m_image.GetWidth() / 2;
    const long top = long(m_y) - m_image.GetHeight() / 2;
    m_image.Draw(pDC->m_hDC, left, top, -1, -1, nullptr);
    return true;
}

bool CLayerImage::CompositeInto(CImageBuffer* target, int cx, int cy) const
{
    if (!target || !m_image.AlphaIsValid())
        return true;
    const std::int64_t width = m_image.GetWidth();
    const std::int64_t height = m_image.GetHeight();
    CxImage& image = target->m_image;
    const std::int64_t left = std::int64_t(cx) - width / 2;
    const std::int64_t top = std::int64_t(cy) - height / 2;
    const Span columns = ClipSpan(left, width, image.GetWidth());
    const Span rows = ClipSpan(top, height, image.GetHeight());
    const std::int64_t targetHeight = image.GetHeight();

    for (std::int64_t i = columns.first; i < columns.last; ++i) {
        for (std::int64_t j = rows.first; j < rows.last; ++j) {
            const long row = long(height - 1 - j);
            if (m_image.AlphaGet(long(i), row) == 0)
                continue;
            const RGBQUAD colour = m_image.GetPixelColor(long(i), row, true);
            image.SetPixelColor(long(left + i), long(targetHeight - 1 - (top + j)), colour, false);
        }
    }
    return true;
}
