#include "CView.h"

#include "CBitmap.h"
#include "CDC.h"
#include "CDialogSeam.h"
#include "CMDIChildWnd.h"

#include <QImage>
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

void CView::paintEvent(QPaintEvent*)
{
    CBitmap surface;
    if (!surface.CreateBitmap(width(), height()))
        return;
    CDC dc;
    dc.SelectObject(&surface);
    OnDraw(&dc);
    const QImage image(reinterpret_cast<const uchar*>(surface.Bits()), surface.Width(),
                       surface.Height(), surface.Width() * 4, QImage::Format_RGB32);
    QPainter(this).drawImage(0, 0, image);
}
