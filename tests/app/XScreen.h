#pragma once
// A test's own connection to the X server that the program under test shows
// on: what the screen shows and which window has the keyboard, read without
// starting a process, so that a test can ask as often as it polls.

#include <QImage>
#include <QString>

struct _XDisplay;

class XScreen {
public:
    XScreen() = default;
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    // Connects to display (":N"); false when the server does not answer.
    bool Open(const QString& display);
    void Close();

    // The whole screen as it shows now; a null image when it cannot be read.
    QImage Grab() const;
    // The id of the window that has the input focus, as xdotool prints
    // window ids; empty while no window has it.
    QString FocusedWindow() const;

private:
    _XDisplay* m_display = nullptr;
};
