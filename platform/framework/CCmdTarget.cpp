/*
 * Looks up and runs command handlers. FindEntry walks the maps from the most derived class to the
 * root, and the first entry matching both id and kind wins, so a derived class's entry shadows a
 * base entry with the same id.
 */
#include "CCmdTarget.h"

const CMessageMap* CCmdTarget::GetMessageMap() const
{
    // An empty root map whose null base ends every lookup.
    static const CMessageMap map{nullptr, {}};
    return &map;
}

const CMessageMapEntry* CCmdTarget::FindEntry(UINT id, CMessageMapEntry::Kind kind) const
{
    for (const CMessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const CMessageMapEntry& entry : map->entries) {
            if (entry.id == id && entry.kind == kind)
                return &entry;
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, CCmdUI* pCmdUI)
{
    const auto kind = pCmdUI ? CMessageMapEntry::Update : CMessageMapEntry::Command;
    const CMessageMapEntry* entry = FindEntry(id, kind);
    if (!entry)
        return false;
    entry->handler(*this, pCmdUI);
    return true;
}

bool CCmdTarget::HasCommandHandler(UINT id) const
{
    return FindEntry(id, CMessageMapEntry::Command) != nullptr;
}
