/*
 * Keeps every resource in maps by number inside one function-local static, built on first use, so
 * registering works whatever order static initialisation runs in. Adding a resource under a number
 * already used replaces the earlier entry. Lookups return pointers into the maps. These stay valid
 * because std::map never moves its elements, and they show any later replacement made under the
 * same number.
 */
#include "CResources.h"

#include "AfxRes.h"

#include <map>

namespace {

struct Tables {
    // The standard strings are present from the start. Their %1 is filled in with QString::arg,
    // and AddString can override them.
    std::map<UINT, QString> strings{
        {AFX_IDS_SAVEFILE, "Save As"},
        {AFX_IDS_ALLFILTER, "All Files (*.*)"},
        {AFX_IDS_UNTITLED, "Untitled"},
        {AFX_IDP_ASK_TO_SAVE, "Save changes to %1?"},
        {AFX_IDP_FILE_NOT_FOUND, "%1 was not found."},
        {AFX_IDP_FILE_ACCESS_DENIED, "%1 could not be opened: access was denied."},
        {AFX_IDP_FILE_GENERIC, "%1 could not be opened."},
    };
    std::map<UINT, std::vector<MenuItemResource>> menus;
    std::map<UINT, std::vector<AcceleratorResource>> accelerators;
    std::map<UINT, ToolBarResource> toolBars;
    std::map<UINT, QStringList> icons;
};

Tables& TheTables()
{
    static Tables tables;
    return tables;
}

// Gives null for a missing number, otherwise the address of the stored value.
template <class Map>
const typename Map::mapped_type* Find(const Map& map, UINT id)
{
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

void CResources::AddString(UINT id, const QString& text) { TheTables().strings[id] = text; }
void CResources::AddMenu(UINT id, std::vector<MenuItemResource> items) { TheTables().menus[id] = std::move(items); }
void CResources::AddAccelerators(UINT id, std::vector<AcceleratorResource> table) { TheTables().accelerators[id] = std::move(table); }
void CResources::AddToolBar(UINT id, ToolBarResource toolBar) { TheTables().toolBars[id] = std::move(toolBar); }
void CResources::AddIcon(UINT id, const QStringList& files) { TheTables().icons[id] = files; }

QString CResources::String(UINT id)
{
    const QString* text = Find(TheTables().strings, id);
    return text ? *text : QString();
}

const std::vector<MenuItemResource>* CResources::Menu(UINT id) { return Find(TheTables().menus, id); }
const std::vector<AcceleratorResource>* CResources::Accelerators(UINT id) { return Find(TheTables().accelerators, id); }
const ToolBarResource* CResources::ToolBar(UINT id) { return Find(TheTables().toolBars, id); }

QIcon CResources::Icon(UINT id)
{
    QIcon icon;
    // A missing number gives a null QIcon. Otherwise each file is added as one size of the same
    // icon.
    if (const QStringList* files = Find(TheTables().icons, id)) {
        for (const QString& file : *files)
            icon.addFile(file);
    }
    return icon;
}
