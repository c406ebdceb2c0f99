#pragma once
// The whole program's shell with Varnelo's own application object, for
// tests that drive views with real mouse input and commands. The engine's
// globals are put back to their start-up state around every test.

#include "ShellFixture.h"

#include "CBlendSolver.h"
#include "CPasteLayer.h"
#include "CSelector.h"
#include "CVarneloApp.h"
#include "EngineReference.h"

#include <QImage>
#include <QScreen>
#include <QMdiSubWindow>

namespace viewtest {

inline void ResetEngineGlobals()
{
    g_pasteLayer.m_bArmed = false;
    g_pasteLayer.m_bPreview = false;
    g_pasteLayer.m_nMode = BLEND_SEAMLESS;
    g_pasteLayer.m_layerImage.Reset();
    g_pasteLayer.m_layerImage.m_x = 0;
    g_pasteLayer.m_layerImage.m_y = 0;
    g_pasteLayer.m_pTarget = nullptr;
    g_pasteLayer.m_pBackup = nullptr;
    g_blendSolver.ResizeGrid(0, 0);
}

// A picture with detail in every channel, so that blends of different
// modes give different pixels; seed varies it between source and target.
inline QImage PatternImage(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb((x * 7 + y * 3 + seed * 40) % 256, (x * x + y * 5 + seed * 17) % 256,
                                      (y * y / 3 + x * 2 + seed * 90) % 256));
        }
    }
    return image;
}

// The image as top-down RGB32, for comparing buffers and files.
inline QImage ToQImage(const CImageBuffer& buffer)
{
    const int width = buffer.m_image.GetWidth();
    const int height = buffer.m_image.GetHeight();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, PixelOf(buffer, x, y).rgb());
    return image;
}

class ViewFixture : public shelltest::ShellFixtureT<CVarneloApp> {
protected:
    void SetUp() override
    {
        ResetEngineGlobals();
        ShellFixtureT::SetUp();
    }

    void TearDown() override
    {
        ShellFixtureT::TearDown();
        ResetEngineGlobals();
    }

    QString MakePatternFile(const QString& name, int width, int height, int seed)
    {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(PatternImage(width, height, seed).save(path, "PNG"));
        return path;
    }

    // The part of the view that the document's image covers, as shown.
    static QImage ShownImage(const CVarneloDoc* document)
    {
        const CxImage& image = document->m_current.m_image;
        return Shown(ViewOf(document)).copy(0, 0, image.GetWidth(), image.GetHeight());
    }

    static CVarneloView* ViewOf(const CVarneloDoc* document)
    {
        return static_cast<CVarneloView*>(document->GetViews().front());
    }

    // Runs a command as its menu item or key would, then lets the program go idle.
    bool Command(UINT id)
    {
        const bool ran = frame->ExecuteCommand(id);
        Idle();
        return ran;
    }

    void Activate(const CVarneloDoc* document)
    {
        ViewOf(document)->GetParentFrame()->ActivateFrame();
        Idle();
    }

    static void Idle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    static void Press(QWidget* view, int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(view, button, {}, QPoint(x, y));
        Idle();
    }

    static void Release(QWidget* view, int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(view, button, {}, QPoint(x, y));
        Idle();
    }

    static void Move(QWidget* view, int x, int y)
    {
        QTest::mouseMove(view, QPoint(x, y));
        Idle();
    }

    static void Click(QWidget* view, int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(view, x, y, button);
        Release(view, x, y, button);
    }

    // A drag with the left button from one point to another.
    static void Drag(QWidget* view, QPoint from, QPoint to)
    {
        Move(view, from.x(), from.y());
        Press(view, from.x(), from.y());
        Move(view, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        Move(view, to.x(), to.y());
        Release(view, to.x(), to.y());
    }

    // What the window system shows of the view once pending repaints ran:
    // a view that was not invalidated still shows its last paint.
    static QImage Shown(QWidget* view)
    {
        Idle();
        const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
        return view->screen()
            ->grabWindow(view->window()->winId(), origin.x(), origin.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace viewtest
