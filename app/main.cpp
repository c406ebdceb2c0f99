// Varnelo: gradient-domain blending of image regions in an MDI editor.

#include "CMDIFrameWnd.h"
#include "CVarneloApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    theApp.m_arguments = QApplication::arguments().mid(1);
    const bool started = theApp.InitInstance();
    const int status = started ? QApplication::exec() : 1;
    // The main window goes before Qt does, taking the open documents with it.
    delete theApp.m_pMainWnd;
    return status;
}
