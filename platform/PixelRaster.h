#pragma once
// The pixel work under a device context: lines, spans, rectangles and
// even-odd polygon fills on one 0x00RRGGBB surface. Coordinates are device
// pixels held in 64 bits, so a logical coordinate plus a viewport origin
// never overflows; everything is clipped to the surface, and to a clip box
// within it, before it is written.

#include "WinTypes.h"

#include <cstdint>

// How a line colours its pixels: solid, or dotted one on and one off with the
// gaps either painted in the background colour or left alone.
struct LinePaint {
    std::uint32_t on = 0;        // surface pixel value of the pen
    std::uint32_t off = 0;       // surface pixel value of the background
    bool dotted = false;
    bool paintGaps = false;
    bool exclusiveOr = false;    // XOR into the surface instead of copying
};

struct DevicePoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Device pixels from (left, top) up to but excluding (right, bottom).
struct DeviceBox {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    bool IsEmpty() const { return left >= right || top >= bottom; }
    DeviceBox Intersect(const DeviceBox& other) const;
};

class PixelRaster {
public:
    // Draws only inside clip, which lies within the width by height surface.
    PixelRaster(std::uint32_t* bits, int width, const DeviceBox& clip)
        : m_bits(bits), m_width(width), m_clip(clip) {}

    static std::uint32_t ToPixel(COLORREF colour);
    static COLORREF ToColour(std::uint32_t pixel);

    // Draws from a to b, 8-connected, taking at every step along the major
    // axis the pixel nearest the exact segment (ties go to the larger minor
    // coordinate, so a segment covers the same pixels in either direction).
    // Pixel k of the segment uses dot position phase + k; the end pixel is
    // drawn only when withEnd is set. Returns the segment's pixel count
    // without its end, for the phase of the next segment.
    std::int64_t Line(DevicePoint a, DevicePoint b, const LinePaint& paint,
                      std::int64_t phase, bool withEnd);

    // Pixels from (left, top) up to but excluding (right, bottom).
    void FillRect(std::int64_t left, std::int64_t top, std::int64_t right,
                  std::int64_t bottom, std::uint32_t pixel, bool exclusiveOr);

    // Every pixel whose centre lies inside the polygon under the even-odd
    // rule; a centre exactly on an edge counts as right of it. Throws
    // std::bad_alloc when its edge table cannot be allocated.
    void FillEvenOdd(const DevicePoint* points, int count, std::uint32_t pixel,
                     bool exclusiveOr);

private:
    void Plot(std::int64_t x, std::int64_t y, std::int64_t index, const LinePaint& paint);
    void Span(std::int64_t y, std::int64_t left, std::int64_t right,
              std::uint32_t pixel, bool exclusiveOr);

    std::uint32_t* m_bits;
    int m_width;        // pixels per row
    DeviceBox m_clip;
};
