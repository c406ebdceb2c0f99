#pragma once
// A device context that draws on a CBitmap selected into it. Coordinates
// are logical: the viewport origin is added to them. Every primitive clips
// to the bitmap and to the clip box, however far outside its coordinates
// lie. A device context without a bitmap draws nothing, and GetPixel
// answers CLR_INVALID there.
//
// A new or reset device context has a black solid pen, a white solid brush,
// R2_COPYPEN, OPAQUE background mode with a white background colour, the
// viewport origin at (0, 0) and no clip box of its own. The pen and brush are remembered by value
// when selected, so drawing never reads an object that was destroyed after
// its selection; SelectObject still answers the previous object's address.

#include "CBitmap.h"
#include "CBrush.h"
#include "CPen.h"
#include "GdiConstants.h"
#include "PixelRaster.h"

#include <vector>

class CDC {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = this;

    // Both put the device context back to its defaults with no bitmap.
    bool CreateCompatibleDC(CDC* other);
    bool DeleteDC();

    CBitmap* SelectObject(CBitmap* bitmap);   // null deselects the bitmap
    CPen* SelectObject(CPen* pen);             // null: nothing changes, null returned
    CBrush* SelectObject(CBrush* brush);       // null: nothing changes, null returned
    CBrush* SelectStockObject(int which);

    // Saves the bitmap, pen, brush, raster operation, background mode and
    // colour, viewport origin, clip box and current position; returns the
    // save's level.
    int SaveDC();
    // Restores the state saved at that level (-1: the last, -2 the one before)
    // and drops it and every later save.
    bool RestoreDC(int saved);

    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const;
    int SetROP2(int mode);          // 0 for an unknown mode, which is ignored
    int GetROP2() const;
    int SetBkMode(int mode);        // 0 for an unknown mode, which is ignored
    int GetBkMode() const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;

    // Narrows drawing to the part of the clip box inside the rectangle, taken
    // in logical coordinates where it is set; RestoreDC widens it again.
    // Both answer NULLREGION when nothing can be drawn any more, else SIMPLEREGION.
    int IntersectClipRect(int left, int top, int right, int bottom);
    // What can be drawn on, in logical coordinates: the clip box within the bitmap.
    int GetClipBox(RECT* rect) const;

    // Each segment leaves out its last pixel, so joints are drawn once; the
    // dots run on along the whole polyline.
    bool Polyline(const POINT* points, int count);
    bool MoveTo(int x, int y);
    bool LineTo(int x, int y);
    // Filled with the brush under the even-odd rule, then outlined with the
    // pen, closing edge included.
    bool Polygon(const POINT* points, int count);
    // Covers left to right - 1 and top to bottom - 1, filled and outlined;
    // the corners may come in either order.
    bool Rectangle(int left, int top, int right, int bottom);
    // Fills in the colour regardless of the raster operation.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FillSolidRect(const RECT* rect, COLORREF colour);

    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF colour);   // CLR_INVALID outside

    // Copies what exists in both surfaces, into this one's clip box only;
    // only SRCCOPY is known.
    bool BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);

    CBitmap* GetBitmap() { return m_state.bitmap; }
    const CBitmap* GetBitmap() const { return m_state.bitmap; }

private:
    struct State {
        CBitmap* bitmap;
        CPen* pen;
        CBrush* brush;
        CPen penValue;
        CBrush brushValue;
        POINT origin;
        POINT current;          // current position of MoveTo and LineTo
        DeviceBox clip;         // in device pixels; the whole plane when none is set
        int rop;
        int bkMode;
        COLORREF bkColour;
    };

    static State DefaultState();
    bool HasSurface() const;
    // The clip box within the bitmap, in device pixels; empty without a bitmap.
    DeviceBox DrawableBox() const;
    PixelRaster Raster();
    DevicePoint ToDevice(int x, int y) const;
    LinePaint PenPaint() const;
    void DrawClosedOutline(const DevicePoint* points, int count);

    State m_state;
    std::vector<State> m_saved;
};
