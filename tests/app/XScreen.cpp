#include "XScreen.h"

#include <QByteArray>

// After Qt's headers: Xlib defines names (None, Bool, Status) that they use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

XScreen::~XScreen()
{
    Close();
}

bool XScreen::Open(const QString& display)
{
    Close();
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    return m_display != nullptr;
}

void XScreen::Close()
{
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
}

QImage XScreen::Grab() const
{
    if (!m_display)
        return {};
    const Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, root, &attributes))
        return {};
    XImage* shown = XGetImage(m_display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!shown)
        return {};
    // Xvfb's 24-bit true colour keeps red, green and blue in the bytes that
    // QImage's RGB32 keeps them in.
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < attributes.width; ++x)
            line[x] = 0xff000000u | QRgb(XGetPixel(shown, x, y) & 0xffffffu);
    }
    XDestroyImage(shown);
    return image;
}

QString XScreen::FocusedWindow() const
{
    if (!m_display)
        return {};
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return {};
    return QString::number(focus);
}
