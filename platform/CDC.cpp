/*
 * Keeps the whole drawing state in one State value plus a stack of saved copies: setters exchange
 * a field of m_state and return the old value, SaveDC pushes a copy and RestoreDC truncates the
 * stack. Drawing converts logical coordinates to 64-bit device coordinates by adding the viewport
 * origin. It then asks DrawableBox for the bitmap cut to the clip box and hands the work to a
 * PixelRaster over that box, with a LinePaint built from pen, background and raster operation.
 * Drawing reads the pen and brush from their copies in penValue and brushValue, not through the
 * stored pointers.
 */
#include "CDC.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

CPen& DefaultPen()
{
    // Built on first use and shared by every CDC; DefaultState points at it and copies its value.
    static CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    return pen;
}

// No clip box of one's own: every device pixel may be drawn on.
constexpr DeviceBox kWholePlane{std::numeric_limits<std::int64_t>::min() / 4,
                                std::numeric_limits<std::int64_t>::min() / 4,
                                std::numeric_limits<std::int64_t>::max() / 4,
                                std::numeric_limits<std::int64_t>::max() / 4};

int RegionKind(const DeviceBox& box)
{
    return box.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

std::int32_t ToLogical(std::int64_t device, std::int32_t origin)
{
    // Clamps so a large origin cannot wrap: device 100 with origin -2147483648 gives 2147483748,
    // held at 2147483647.
    return std::int32_t(std::clamp<std::int64_t>(device - origin, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CDC::State CDC::DefaultState()
{
    CBrush* white = CBrush::Stock(WHITE_BRUSH);
    // Fields in State order: no bitmap, pen and brush pointers, their copied values, origin,
    // current position, clip, rop, background mode and colour.
    return State{nullptr, &DefaultPen(), white, DefaultPen(), *white,
                 POINT{}, POINT{}, kWholePlane, R2_COPYPEN, OPAQUE, RGB(255, 255, 255)};
}

CDC::CDC()
    : m_state(DefaultState())
{
}

bool CDC::CreateCompatibleDC(CDC*)
{
    // The other device context is not used.
    return DeleteDC();
}

bool CDC::DeleteDC()
{
    // Saves are dropped as well, so every level SaveDC returned before becomes invalid.
    m_state = DefaultState();
    m_saved.clear();
    return true;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Unlike pens and brushes, a null bitmap is accepted and deselects.
    return std::exchange(m_state.bitmap, bitmap);
}

CPen* CDC::SelectObject(CPen* pen)
{
    if (!pen)
        return nullptr;
    // The value is copied first, so later drawing does not depend on the pen object staying alive.
    m_state.penValue = *pen;
    return std::exchange(m_state.pen, pen);
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!brush)
        return nullptr;
    m_state.brushValue = *brush;
    return std::exchange(m_state.brush, brush);
}

CBrush* CDC::SelectStockObject(int which)
{
    return SelectObject(CBrush::Stock(which));
}

int CDC::SaveDC()
{
    try {
        // A failed push_back leaves the stack as it was; the 0 returned is a level RestoreDC
        // always rejects.
        m_saved.push_back(m_state);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return int(m_saved.size());
}

bool CDC::RestoreDC(int saved)
{
    const int depth = int(m_saved.size());
    // With depth 3, -1 means level 3 and -2 level 2; -4 and 0 both give levels below 1 and fail.
    const int level = saved < 0 ? depth + 1 + saved : saved;
    if (level < 1 || level > depth)
        return false;
    m_state = m_saved[std::size_t(level - 1)];
    // Restoring level 2 of 3 leaves one save: the restored one is popped too.
    m_saved.resize(std::size_t(level - 1));
    return true;
}

POINT CDC::SetViewportOrg(int x, int y)
{
    return std::exchange(m_state.origin, POINT{x, y});
}

POINT CDC::GetViewportOrg() const { return m_state.origin; }

int CDC::SetROP2(int mode)
{
    if (mode != R2_COPYPEN && mode != R2_XORPEN)
        return 0;
    return std::exchange(m_state.rop, mode);
}

int CDC::GetROP2() const { return m_state.rop; }

int CDC::SetBkMode(int mode)
{
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    return std::exchange(m_state.bkMode, mode);
}

int CDC::GetBkMode() const { return m_state.bkMode; }

COLORREF CDC::SetBkColor(COLORREF colour)
{
    return std::exchange(m_state.bkColour, colour);
}

COLORREF CDC::GetBkColor() const { return m_state.bkColour; }

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    // Corners are ordered, then fixed in device pixels, so a later viewport change does not move
    // the clip box.
    const DevicePoint a = ToDevice(std::min(left, right), std::min(top, bottom));
    const DevicePoint b = ToDevice(std::max(left, right), std::max(top, bottom));
    m_state.clip = m_state.clip.Intersect(DeviceBox{a.x, a.y, b.x, b.y});
    // Measured within the bitmap, so without one the answer is NULLREGION.
    return RegionKind(DrawableBox());
}

int CDC::GetClipBox(RECT* rect) const
{
    const DeviceBox box = DrawableBox();
    if (rect) {
        const POINT o = m_state.origin;
        *rect = box.IsEmpty() ? RECT{}
                              : RECT{ToLogical(box.left, o.x), ToLogical(box.top, o.y),
                                     ToLogical(box.right, o.x), ToLogical(box.bottom, o.y)};
    }
    return RegionKind(box);
}

bool CDC::HasSurface() const
{
    // Height is not checked here; DrawableBox's intersection yields an empty box for a zero
    // height.
    return m_state.bitmap && m_state.bitmap->Bits() && m_state.bitmap->Width() > 0;
}

DeviceBox CDC::DrawableBox() const
{
    if (!HasSurface())
        return {};
    // Right and bottom are exclusive, as SetPixel's bounds test shows.
    const DeviceBox surface{0, 0, m_state.bitmap->Width(), m_state.bitmap->Height()};
    return surface.Intersect(m_state.clip);
}

PixelRaster CDC::Raster()
{
    const DeviceBox box = DrawableBox();
    if (box.IsEmpty())
        return PixelRaster(nullptr, 0, {});
    return PixelRaster(m_state.bitmap->Bits(), m_state.bitmap->Width(), box);
}

DevicePoint CDC::ToDevice(int x, int y) const
{
    // Added in 64 bits so 2147483647 plus an origin of 10 does not overflow.
    return {std::int64_t(x) + m_state.origin.x, std::int64_t(y) + m_state.origin.y};
}

LinePaint CDC::PenPaint() const
{
    LinePaint paint;
    paint.on = PixelRaster::ToPixel(m_state.penValue.Colour());
    paint.off = PixelRaster::ToPixel(m_state.bkColour);
    paint.dotted = m_state.penValue.Style() == PS_DOT;
    paint.paintGaps = m_state.bkMode == OPAQUE;
    paint.exclusiveOr = m_state.rop == R2_XORPEN;
    return paint;
}

bool CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return false;
    PixelRaster raster = Raster();
    const LinePaint paint = PenPaint();
    // Each segment's returned value is added to phase, carrying the dot pattern from one segment
    // into the next.
    std::int64_t phase = 0;
    for (int i = 0; i + 1 < count; ++i) {
        phase += raster.Line(ToDevice(points[i].x, points[i].y),
                             ToDevice(points[i + 1].x, points[i + 1].y), paint, phase, false);
    }
    return true;
}

bool CDC::MoveTo(int x, int y)
{
    m_state.current = POINT{x, y};
    return true;
}

bool CDC::LineTo(int x, int y)
{
    const POINT from = std::exchange(m_state.current, POINT{x, y});
    // Phase 0: the dot pattern restarts at every LineTo.
    Raster().Line(ToDevice(from.x, from.y), ToDevice(x, y), PenPaint(), 0, false);
    return true;
}

void CDC::DrawClosedOutline(const DevicePoint* points, int count)
{
    PixelRaster raster = Raster();
    const LinePaint paint = PenPaint();
    std::int64_t phase = 0;
    // The closing segment ends at points[0], which the first segment already drew, so no pixel is
    // drawn twice, which under R2_XORPEN would erase it.
    for (int i = 0; i < count; ++i)
        phase += raster.Line(points[i], points[(i + 1) % count], paint, phase, false);
    // Every segment starts at a vertex, so only a figure whose points all
    // coincide has drawn nothing yet; it still owns that one pixel.
    if (phase == 0)
        raster.Line(points[0], points[0], paint, 0, true);
}

bool CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return false;
    std::vector<DevicePoint> device;
    try {
        // Reserve and the fill may throw; the catch makes Polygon fail without drawing the
        // outline.
        device.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            device.push_back(ToDevice(points[i].x, points[i].y));
        if (!m_state.brushValue.IsNull()) {
            // Filled before the outline so the pen covers the edge pixels.
            Raster().FillEvenOdd(device.data(), count,
                                 PixelRaster::ToPixel(m_state.brushValue.Colour()),
                                 m_state.rop == R2_XORPEN);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    DrawClosedOutline(device.data(), count);
    return true;
}

bool CDC::Rectangle(int left, int top, int right, int bottom)
{
    DevicePoint a = ToDevice(std::min(left, right), std::min(top, bottom));
    DevicePoint b = ToDevice(std::max(left, right), std::max(top, bottom));
    // A zero-width or zero-height rectangle draws nothing yet reports success.
    if (a.x == b.x || a.y == b.y)
        return true;
    --b.x;
    --b.y;   // now the last column and row that the rectangle covers
    if (!m_state.brushValue.IsNull()) {
        // The fill covers only the interior: for Rectangle(0, 0, 4, 3), b is (3, 2), the fill
        // covers columns 1 to 2 of row 1, and the outline takes columns 0 and 3 and rows 0 and 2.
        Raster().FillRect(a.x + 1, a.y + 1, b.x, b.y,
                          PixelRaster::ToPixel(m_state.brushValue.Colour()),
                          m_state.rop == R2_XORPEN);
    }
    // Tracing the four corners would walk the line out and back, drawing pixels twice; the final
    // true takes in the last pixel, so Rectangle(0, 0, 1, 5) covers rows 0 to 4.
    if (a.x == b.x || a.y == b.y) {
        // One column or row thick: its outline is a single line, drawn once.
        Raster().Line(a, b, PenPaint(), 0, true);
        return true;
    }
    const DevicePoint corners[] = {a, {b.x, a.y}, b, {a.x, b.y}};
    DrawClosedOutline(corners, 4);
    return true;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    const DevicePoint a = ToDevice(x, y);
    // The end is exclusive and the raster operation is always copy.
    Raster().FillRect(a.x, a.y, a.x + cx, a.y + cy, PixelRaster::ToPixel(colour), false);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour)
{
    if (!rect)
        return;
    const DevicePoint a = ToDevice(rect->left, rect->top);
    const DevicePoint b = ToDevice(rect->right, rect->bottom);
    Raster().FillRect(a.x, a.y, b.x, b.y, PixelRaster::ToPixel(colour), false);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    const DevicePoint p = ToDevice(x, y);
    // Only the bitmap bounds matter here; the clip box does not limit reading.
    if (!HasSurface() || p.x < 0 || p.y < 0 || p.x >= m_state.bitmap->Width()
        || p.y >= m_state.bitmap->Height())
        return CLR_INVALID;
    // Pixels are stored row after row, Width pixels a row, from device row 0.
    return PixelRaster::ToColour(m_state.bitmap->Bits()[p.y * m_state.bitmap->Width() + p.x]);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour)
{
    const DevicePoint p = ToDevice(x, y);
    const DeviceBox box = DrawableBox();
    if (p.x < box.left || p.y < box.top || p.x >= box.right || p.y >= box.bottom)
        return CLR_INVALID;
    const std::uint32_t pixel = PixelRaster::ToPixel(colour);
    m_state.bitmap->Bits()[p.y * m_state.bitmap->Width() + p.x] = pixel;
    // Answers the colour as it reads back from the stored pixel.
    return PixelRaster::ToColour(pixel);
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop)
{
    if (rop != SRCCOPY || !source || !HasSurface() || !source->HasSurface())
        return false;
    const CBitmap& from = *source->m_state.bitmap;
    CBitmap& to = *m_state.bitmap;
    const DeviceBox target = DrawableBox();
    DevicePoint d = ToDevice(x, y);
    DevicePoint s = source->ToDevice(sx, sy);
    std::int64_t w = width;
    std::int64_t h = height;

    // Move both corners in step until the source lies on its surface and
    // the destination in this one's clip box.
    const std::int64_t skipX = std::max({std::int64_t(0), target.left - d.x, -s.x});
    const std::int64_t skipY = std::max({std::int64_t(0), target.top - d.y, -s.y});
    d.x += skipX; s.x += skipX; w -= skipX;
    d.y += skipY; s.y += skipY; h -= skipY;
    // Then the width is cut to whichever ends first, the clip box or the source bitmap.
    w = std::min({w, target.right - d.x, from.Width() - s.x});
    h = std::min({h, target.bottom - d.y, from.Height() - s.y});
    if (w <= 0 || h <= 0)
        return true;

    // A copy within one surface runs against the direction of the shift.
    const bool upward = &from == &to && d.y > s.y;
    for (std::int64_t k = 0; k < h; ++k) {
        const std::int64_t row = upward ? h - 1 - k : k;
        std::memmove(to.Bits() + (d.y + row) * to.Width() + d.x,
                     from.Bits() + (s.y + row) * from.Width() + s.x,
                     std::size_t(w) * sizeof(std::uint32_t));
    }
    return true;
}
