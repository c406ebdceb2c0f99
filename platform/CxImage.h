#pragma once
// A 24-bit colour image with an optional 8-bit alpha plane, stored in one
// contiguous buffer of its own. Rows run bottom-up: row 0 is the bottom row
// of the picture. Files are read and written only in Load and Save.

#include "WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

enum : DWORD {
    IMAGE_FORMAT_OWN = 0,   // load: recognise by content; no format on save
    IMAGE_FORMAT_BMP = 1,
    IMAGE_FORMAT_GIF = 2,
    IMAGE_FORMAT_JPEG = 3,
    IMAGE_FORMAT_PNG = 4,
    IMAGE_FORMAT_TIFF = 6,
};

class CxImage {
public:
    // The largest image the editor takes on, from a file or from Create:
    // comfortably above a 100-megapixel photo, far below what a corrupt or
    // hostile header may claim.
    static constexpr std::int32_t kMaxSide = 65535;
    static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;
    static bool IsManageableSize(std::int64_t width, std::int64_t height)
    {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide
            && width * height <= kMaxPixels;
    }

    explicit CxImage(DWORD type = IMAGE_FORMAT_OWN);

    CxImage(const CxImage&) = default;
    // Throws std::bad_alloc when the copy's memory cannot be had, leaving
    // this image as it was.
    CxImage& operator=(const CxImage& other);
    CxImage(CxImage&&) noexcept = default;
    CxImage& operator=(CxImage&&) noexcept = default;
    ~CxImage() = default;

    // True when the file holds a BMP, GIF, JPEG, PNG or TIFF image and was read.
    // The format is recognised from the file's leading bytes; type must be 0.
    // Whatever the file's depth, the image holds 24-bit colour, plus an alpha
    // plane when the file has transparency. After a failed load the image is
    // as a new one: no pixels, width, height and type 0.
    bool Load(const char* path, DWORD type);
    // Why the last Load failed, in a sentence for the user: a size beyond
    // what the editor opens, or a damaged or incomplete file. Empty after a
    // successful load and for a file that is no image of the five formats.
    const char* GetLastError() const { return m_lastError.c_str(); }
    // True when the image was written in the format that type names (BMP,
    // GIF, JPEG, PNG or TIFF; never 0). Writes beside the target and renames
    // over it, so a failure leaves any file as it was. PNG and TIFF keep the
    // alpha plane, GIF keeps alpha 0 as its transparent colour, BMP and JPEG
    // drop it.
    bool Save(const char* path, DWORD type) const;

    // Frees the pixels and the alpha plane; width and height become 0.
    void Destroy();
    // A new black image without alpha, stored as 24-bit colour whatever bpp
    // asks for. Returns the pixels, or null (and no pixels) for a zero or
    // unmanageably large size.
    void* Create(DWORD width, DWORD height, DWORD bpp, DWORD type = IMAGE_FORMAT_OWN);

    // Draws the image with its top-left corner at (x, y) of the device
    // context, in its own size whatever cx, cy and clip say, clipped to the
    // device context's bitmap and clip box. Alpha 0 leaves the destination; any other
    // alpha covers it. Returns 1 when there was something to draw, else 0.
    long Draw2(HDC hdc, long x, long y, long cx = -1, long cy = -1) const;
    long Draw(HDC hdc, long x, long y, long cx = -1, long cy = -1, RECT* clip = nullptr) const;

    // A new alpha plane is opaque; an existing one is kept. False without pixels.
    bool AlphaCreate();
    void AlphaSet(BYTE level);
    void AlphaSet(long x, long y, BYTE level);
    BYTE AlphaGet(long x, long y) const;
    void AlphaDelete();
    bool AlphaIsValid() const { return !m_alpha.empty(); }

    // Outside the image a read gives black (alpha 0) and a write does nothing.
    // An image without an alpha plane is opaque: its alpha reads as 255.
    // The colour's rgbReserved carries the alpha when getAlpha is set, else 0.
    RGBQUAD GetPixelColor(long x, long y, bool getAlpha = true) const;
    void SetPixelColor(long x, long y, COLORREF colour);
    void SetPixelColor(long x, long y, RGBQUAD colour, bool setAlpha = false);

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    DWORD GetType() const { return m_type; }
    bool IsValid() const { return !m_pixels.empty(); }

    // Row `row` (bottom-up) as width blue, green, red triples; for loops
    // that touch every pixel.
    BYTE* GetRow(long row) { return m_pixels.data() + std::size_t(row) * RowBytes(); }
    const BYTE* GetRow(long row) const { return m_pixels.data() + std::size_t(row) * RowBytes(); }
    // Row `row` of the alpha plane; only while AlphaIsValid().
    BYTE* GetAlphaRow(long row) { return m_alpha.data() + std::size_t(row) * m_width; }
    const BYTE* GetAlphaRow(long row) const { return m_alpha.data() + std::size_t(row) * m_width; }

private:
    bool Contains(long x, long y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    std::size_t RowBytes() const { return std::size_t(m_width) * 3; }
    std::size_t Offset(long x, long y) const { return std::size_t(y) * RowBytes() + std::size_t(x) * 3; }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    DWORD m_type = IMAGE_FORMAT_OWN;
    std::vector<BYTE> m_pixels;  // blue, green, red per pixel, rows bottom-up
    std::vector<BYTE> m_alpha;   // one byte per pixel, or empty
    std::string m_lastError;
};
