/*
 * Holds a picture as one bottom-up blue-green-red buffer plus an optional alpha plane. Load hands
 * the file to CImageFileReader and empties the image when that fails, and Save passes straight to
 * CImageFileWriter. Create and Destroy size or empty both buffers together. Draw copies the buffer
 * into a device context's 32-bit bitmap, turning the rows top-down. The per-pixel accessors share
 * the Contains bounds test, so out-of-range coordinates never reach the buffers.
 */
#include "CxImage.h"

#include "CDC.h"
#include "CImageFileReader.h"
#include "CImageFileWriter.h"

#include <algorithm>
#include <new>

CxImage::CxImage(DWORD type)
    : m_type(type)
{
}

CxImage& CxImage::operator=(const CxImage& other)
{
    // Copied whole before anything of this image changes: a member-wise
    // copy that ran out of memory half-way would leave a size that its
    // pixels do not have.
    if (this != &other)
        *this = CxImage(other);
    return *this;
}

bool CxImage::Load(const char* path, DWORD type)
{
    CImageFileReader reader;
    // Any type other than IMAGE_FORMAT_OWN fails without opening the file; on success Read has
    // filled this image itself, so only the old error text is cleared here.
    if (type == IMAGE_FORMAT_OWN && reader.Open(path) && reader.Read(*this)) {
        m_lastError.clear();
        return true;
    }
    // Keep no half-decoded pixels, nor an earlier image that would pass for the file's.
    Destroy();
    // Destroy leaves the type alone, so it is reset here.
    m_type = IMAGE_FORMAT_OWN;
    m_lastError = reader.Explanation();
    return false;
}

bool CxImage::Save(const char* path, DWORD type) const
{
    return CImageFileWriter::Write(*this, path, type);
}

void CxImage::Destroy()
{
    // swap with empty vectors so the memory is really returned
    std::vector<BYTE>().swap(m_pixels);
    std::vector<BYTE>().swap(m_alpha);
    // m_type and m_lastError are kept; Load and Create set them themselves.
    m_width = 0;
    m_height = 0;
}

void* CxImage::Create(DWORD width, DWORD height, DWORD /*bpp*/, DWORD type)
{
    // Destroy runs first, so a refused size or a failed allocation still leaves an empty image
    // without an alpha plane.
    Destroy();
    m_type = type;
    if (!IsManageableSize(width, height))
        return nullptr;
    try {
        // IsManageableSize caps width times height at 2^28, so this product cannot overflow; 100
        // by 50 gives 15000 zero bytes, a black image.
        m_pixels.assign(std::size_t(width) * height * 3, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    m_width = std::int32_t(width);
    m_height = std::int32_t(height);
    return m_pixels.data();
}

long CxImage::Draw2(HDC hdc, long x, long y, long cx, long cy) const
{
    return Draw(hdc, x, y, cx, cy, nullptr);
}

long CxImage::Draw(HDC hdc, long x, long y, long /*cx*/, long /*cy*/, RECT* /*clip*/) const
{
    if (!hdc || !IsValid())
        return 0;
    CBitmap* bitmap = hdc->GetBitmap();
    RECT clip;
    if (!bitmap || hdc->GetClipBox(&clip) == NULLREGION)
        return 0;

    // 64-bit so that far-off positions clip instead of wrapping around
    const POINT origin = hdc->GetViewportOrg();
    const std::int64_t left = std::int64_t(x) + origin.x;
    const std::int64_t top = std::int64_t(y) + origin.y;
    // The clip box is moved by the viewport origin just like the image. x0..x1 and y0..y1 are
    // where bitmap, clip box and image overlap, and they may be empty.
    const std::int64_t x0 = std::max<std::int64_t>({0, std::int64_t(clip.left) + origin.x, left});
    const std::int64_t x1 = std::min<std::int64_t>({bitmap->Width(), std::int64_t(clip.right) + origin.x, left + m_width});
    const std::int64_t y0 = std::max<std::int64_t>({0, std::int64_t(clip.top) + origin.y, top});
    const std::int64_t y1 = std::min<std::int64_t>({bitmap->Height(), std::int64_t(clip.bottom) + origin.y, top + m_height});

    for (std::int64_t dy = y0; dy < y1; ++dy) {
        // Device rows run top-down and stored rows bottom-up: with height 10 and top 5, device row
        // 5 reads stored row 9, the picture's top row.
        const long row = long(m_height - 1 - (dy - top));
        const BYTE* src = GetRow(row);
        const BYTE* alpha = AlphaIsValid() ? GetAlphaRow(row) : nullptr;
        std::uint32_t* dst = bitmap->Bits() + std::size_t(dy) * bitmap->Width();
        for (std::int64_t dx = x0; dx < x1; ++dx) {
            const std::size_t i = std::size_t(dx - left);
            // Alpha acts as a mask, not a blend: 0 skips the pixel and any other value overwrites
            // it.
            if (alpha && alpha[i] == 0)
                continue;
            const BYTE* p = src + i * 3;
            dst[dx] = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
    }
    return 1;
}

bool CxImage::AlphaCreate()
{
    if (!IsValid())
        return false;
    if (AlphaIsValid())
        return true;
    try {
        m_alpha.assign(std::size_t(m_width) * m_height, 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CxImage::AlphaSet(BYTE level)
{
    // Without an alpha plane the vector is empty, so this does nothing and never creates one.
    std::fill(m_alpha.begin(), m_alpha.end(), level);
}

void CxImage::AlphaSet(long x, long y, BYTE level)
{
    if (AlphaIsValid() && Contains(x, y))
        m_alpha[std::size_t(y) * m_width + x] = level;
}

BYTE CxImage::AlphaGet(long x, long y) const
{
    if (!Contains(x, y))
        return 0;
    return AlphaIsValid() ? m_alpha[std::size_t(y) * m_width + x] : 255;
}

void CxImage::AlphaDelete()
{
    std::vector<BYTE>().swap(m_alpha);
}

RGBQUAD CxImage::GetPixelColor(long x, long y, bool getAlpha) const
{
    RGBQUAD colour;
    if (!Contains(x, y))
        return colour;
    const BYTE* p = m_pixels.data() + Offset(x, y);
    colour.rgbBlue = p[0];
    colour.rgbGreen = p[1];
    colour.rgbRed = p[2];
    if (getAlpha)
        colour.rgbReserved = AlphaGet(x, y);
    return colour;
}

void CxImage::SetPixelColor(long x, long y, COLORREF colour)
{
    RGBQUAD quad;
    quad.rgbRed = GetRValue(colour);
    quad.rgbGreen = GetGValue(colour);
    quad.rgbBlue = GetBValue(colour);
    // Because setAlpha is false, the alpha plane keeps its value and quad's rgbReserved, never
    // assigned here, is not read.
    SetPixelColor(x, y, quad, false);
}

void CxImage::SetPixelColor(long x, long y, RGBQUAD colour, bool setAlpha)
{
    if (!Contains(x, y))
        return;
    BYTE* p = m_pixels.data() + Offset(x, y);
    p[0] = colour.rgbBlue;
    p[1] = colour.rgbGreen;
    p[2] = colour.rgbRed;
    if (setAlpha)
        AlphaSet(x, y, colour.rgbReserved);
}
