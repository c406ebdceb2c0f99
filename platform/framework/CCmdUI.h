#pragma once
// The state an update handler gives one command: whether it can run, and
// the check or radio mark its menu item and toolbar button show. A handled
// command runs unless its update handler disables it; a mark the handler
// leaves alone keeps the state it had.

#include "WinTypes.h"

#include <optional>

class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}

    void Enable(bool on = true);
    // 0 clears the mark; any other value sets it.
    void SetCheck(int check = 1);
    void SetRadio(bool on = true);

    UINT m_nID;
    bool m_bEnabled = true;
    std::optional<bool> m_checked;  // unset while no handler touched the mark
    bool m_bRadio = false;          // the mark is a radio dot, not a tick
};
