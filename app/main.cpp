// Varnelo: gradient-domain blending of image regions in an MDI editor.

#include "CMDIFrameWnd.h"
#include "CPaintThreads.h"
#include "CVarneloApp.h"

#include <QAccessible>
#include <QApplication>
#include <QThreadPool>

#include <malloc.h>

int main(int argc, char* argv[])
{
    // Each thread that allocates would reserve 64 MB of address space of
    // its own for its allocations; under a limit on the address space that
    // is room taken from the images. All threads share one arena instead:
    // none of them allocates often enough to wait for another.
    mallopt(M_ARENA_MAX, 1);
    QApplication application(argc, argv);
    // Qt waits without end for a thread of its own that the system refused
    // to start, as it may once images have taken the address space under a
    // limit. So its threads are had now, while the program is small: the
    // D-Bus thread that the accessibility bridge starts when first asked,
    // and the threads that drawing hands its work to.
    QAccessible::isActive();
    CPaintThreads::Prepare(QThreadPool::globalInstance());
    theApp.m_arguments = QApplication::arguments().mid(1);
    const bool started = theApp.InitInstance();
    const int status = started ? QApplication::exec() : 1;
    // The main window goes before Qt does, taking the open documents with it.
    delete theApp.m_pMainWnd;
    return status;
}
