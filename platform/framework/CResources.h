#pragma once
// The program's resources by number: strings, menus, accelerator tables,
// toolbars and icons. The program registers its own at start-up; the
// framework's standard strings are always present.

#include "WinTypes.h"

#include <QIcon>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// A menu item, a popup (its items in popup) or, with no text, a separator.
struct MenuItemResource {
    MenuItemResource() = default;
    MenuItemResource(const char* itemText, UINT command) : text(itemText), id(command) {}
    MenuItemResource(const char* itemText, std::vector<MenuItemResource> items)
        : text(itemText), popup(std::move(items)) {}

    QString text;
    UINT id = 0;
    std::vector<MenuItemResource> popup;

    bool IsSeparator() const { return text.isEmpty(); }
    bool IsPopup() const { return !popup.empty(); }
};

struct AcceleratorResource {
    QKeySequence keys;
    UINT id;
};

struct ToolBarResource {
    QSize buttonSize;
    std::vector<UINT> buttons;  // ID_SEPARATOR (0) for a separator
    QString bitmap;             // the button images side by side, in button order
};

class CResources {
public:
    static void AddString(UINT id, const QString& text);
    static void AddMenu(UINT id, std::vector<MenuItemResource> items);
    static void AddAccelerators(UINT id, std::vector<AcceleratorResource> table);
    static void AddToolBar(UINT id, ToolBarResource toolBar);
    // One file per size of the same picture.
    static void AddIcon(UINT id, const QStringList& files);

    // Empty when the number has no string.
    static QString String(UINT id);
    // Null when the number has no such resource.
    static const std::vector<MenuItemResource>* Menu(UINT id);
    static const std::vector<AcceleratorResource>* Accelerators(UINT id);
    static const ToolBarResource* ToolBar(UINT id);
    static QIcon Icon(UINT id);
};
