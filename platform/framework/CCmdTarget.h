#pragma once
// Everything that takes commands: a table of command and update entries,
// searched from the most derived class's map to its bases. Frames pass a
// command along a chain of such targets until one of them has an entry.

#include "CCmdUI.h"
#include "WinTypes.h"

#include <functional>
#include <vector>

class CCmdTarget;

struct CMessageMapEntry {
    enum Kind { Command, Update };
    UINT id;
    Kind kind;
    std::function<void(CCmdTarget&, CCmdUI*)> handler;
};

struct CMessageMap {
    const CMessageMap* base;  // null at the root
    std::vector<CMessageMapEntry> entries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    virtual const CMessageMap* GetMessageMap() const;

    // With pCmdUI null runs the command's handler, otherwise its update
    // handler; false when this object's maps have no such entry.
    bool OnCmdMsg(UINT id, CCmdUI* pCmdUI);
    bool HasCommandHandler(UINT id) const;

private:
    const CMessageMapEntry* FindEntry(UINT id, CMessageMapEntry::Kind kind) const;
};

// Entries for a class's map: ON_COMMAND(id, &T::OnX) and ON_UPDATE_COMMAND_UI(id, &T::OnUpdateX).
template <class T>
CMessageMapEntry ON_COMMAND(UINT id, void (T::*fn)())
{
    return {id, CMessageMapEntry::Command,
            [fn](CCmdTarget& target, CCmdUI*) { (static_cast<T&>(target).*fn)(); }};
}

template <class T>
CMessageMapEntry ON_UPDATE_COMMAND_UI(UINT id, void (T::*fn)(CCmdUI*))
{
    return {id, CMessageMapEntry::Update,
            [fn](CCmdTarget& target, CCmdUI* ui) { (static_cast<T&>(target).*fn)(ui); }};
}
