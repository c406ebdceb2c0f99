/*
 * Implements the view's painting and its small helpers. paintEvent keeps m_surface at the client
 * size and lets OnDraw paint into it once for each exposed rectangle. It then copies only the
 * exposed part to the screen. OnUpdate merely schedules such a repaint, and GetParentFrame climbs
 * the widget parents to the nearest child frame.
 */
#include "CView.h"

#include "CBitmap.h"
#include "CDC.h"
#include "CDialogSeam.h"
#include "CMDIChildWnd.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

CView::CView()
{
    // The view covers every pixel it paints; Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMDIChildWnd* CView::GetParentFrame() const
{
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* frame = dynamic_cast<CMDIChildWnd*>(parent))
            return frame;
    }
    return nullptr;
}

void CView::OnInitialUpdate()
{
}

void CView::OnUpdate(CView*)
{
    Invalidate();
}

void CView::OnDraw(CDC*)
{
}

int CView::MessageBox(const QString& text, const QString& caption, UINT type)
{
    return AfxWndMessageBox(this, text, caption, type);
}

void CView::Invalidate()
{
    update();
}

bool CView::SizeToClient(CBitmap& bitmap) const
{
    const bool sized = bitmap.Width() == width() && bitmap.Height() == height();
    return sized || bitmap.CreateBitmap(width(), height());
}

void CView::paintEvent(QPaintEvent* event)
{
    // When the surface cannot be sized, nothing is painted this time.
    if (!SizeToClient(m_surface))
        return;
    CDC dc;
    dc.SelectObject(&m_surface);
    const QRegion& exposed = event->region();
    for (const QRect& rect : exposed) {
        // Saving and restoring around each call keeps one rectangle's clip from narrowing the next
        // one.
        const int saved = dc.SaveDC();
        // QRect's right and bottom are inclusive, hence the +1; a rect at x 0 with width 10 has
        // right() 9 and clips to 10.
        dc.IntersectClipRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        OnDraw(&dc);
        dc.RestoreDC(saved);
    }
    // Wraps the surface's pixels without copying them, 4 bytes per pixel with no row padding.
    const QImage image(reinterpret_cast<const uchar*>(m_surface.Bits()), m_surface.Width(),
                       m_surface.Height(), m_surface.Width() * 4, QImage::Format_RGB32);
    // The painter keeps to the exposed region, where the surface is current.
    const QRect bounds = exposed.boundingRect();
    QPainter(this).drawImage(bounds.topLeft(), image, bounds);
}
