#pragma once
// The busy cursor over the whole program for as long as this object lives,
// for work that holds up the one GUI thread. Message boxes shown meanwhile
// still get an arrow (the dialog seam sees to that).

#include <QGuiApplication>

class CWaitCursor {
public:
    explicit CWaitCursor(bool show = true) : m_bShown(show)
    {
        if (m_bShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor()
    {
        if (m_bShown)
            QGuiApplication::restoreOverrideCursor();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_bShown;
};
