#pragma once
// A device context that draws on a CBitmap selected into it. Coordinates
// are logical: the viewport origin is added to them. Every primitive clips
// to the bitmap, however far outside its coordinates lie. A device context
// without a bitmap draws nothing and reads black.

#include "CBitmap.h"
#include "CBrush.h"
#include "CPen.h"
#include "GdiConstants.h"

#include <vector>

class CDC {
public:
    CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = this;

    bool CreateCompatibleDC(CDC* other);
    bool DeleteDC();

    CBitmap* SelectObject(CBitmap* bitmap);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CBrush* SelectStockObject(int which);

    int SaveDC();
    bool RestoreDC(int saved);   // -1: the last saved state

    POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const;
    int SetROP2(int mode);
    int GetROP2() const;
    int SetBkMode(int mode);
    COLORREF SetBkColor(COLORREF colour);

    // Each segment leaves out its last pixel, so joints are drawn once.
    bool Polyline(const POINT* points, int count);
    bool MoveTo(int x, int y);
    bool LineTo(int x, int y);
    // Filled with the brush under the even-odd rule, outlined with the pen.
    bool Polygon(const POINT* points, int count);
    // Covers left to right - 1 and top to bottom - 1, filled and outlined.
    bool Rectangle(int left, int top, int right, int bottom);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FillSolidRect(const RECT* rect, COLORREF colour);

    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF colour);

    bool BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);

    CBitmap* GetBitmap() { return m_bitmap; }
    const CBitmap* GetBitmap() const { return m_bitmap; }

private:
    struct State {
        CPen* pen;
        CBrush* brush;
        POINT origin;
        int rop;
        int bkMode;
        COLORREF bkColour;
    };

    CBitmap* m_bitmap = nullptr;
    State m_state;
    POINT m_current{};          // current position of MoveTo and LineTo
    std::vector<State> m_saved;
};
