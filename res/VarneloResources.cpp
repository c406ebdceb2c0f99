/*
 * Registers the program's resources with CResources under their ids: two menu bars built as nested
 * MenuItemResource trees, accelerator keys, the toolbar layout with its image strip, icons, and
 * strings. Small helpers return submenus so that both bars get the same Options, View bars and
 * Help entries. RegisterVarneloResources first makes the compiled-in Qt resource file reachable
 * and then registers the strings and the rest.
 */
#include "VarneloResources.h"

#include "CResources.h"
#include "resource.h"

namespace {

using Item = MenuItemResource;
// An item with every field defaulted, placed between groups of entries.
const Item kSeparator{};

// Builds a submenu item from its text and children, moving the children into it.
Item Popup(const char* text, std::vector<Item> items)
{
    return {text, std::move(items)};
}

// Each call builds a fresh copy, so the two menu bars share no items.
Item Options()
{
    return Popup("&Options", {
        Popup("&Preview", {{"&Enable", ID_PREVIEW_ENABLE}, {"&Disable", ID_PREVIEW_DISABLE}}),
        Popup("&Mode", {{"&Normal", ID_MODE_NORMAL}, {"&Seamless", ID_MODE_SEAMLESS}, {"&Engrave", ID_MODE_ENGRAVE}}),
    });
}

Item Bars()
{
    return Popup("&Bars", {{"&Toolbar", ID_VIEW_TOOLBAR}, {"&Status Bar", ID_VIEW_STATUS_BAR}});
}

Item Help()
{
    return Popup("&Help", {{"&About Varnelo...", ID_APP_ABOUT}});
}

void RegisterMenus()
{
    // IDR_MAINFRAME's bar has only File with Open and Exit, Options, View and Help.
    // IDR_IMAGETYPE's bar adds Save, Save As and Close, an Edit menu, and a Window submenu under
    // View.
    CResources::AddMenu(IDR_MAINFRAME, {
        Popup("&File", {{"&Open...\tCtrl+O", ID_FILE_OPEN}, kSeparator, {"E&xit", ID_APP_EXIT}}),
        Options(),
        Popup("&View", {Bars()}),
        Help(),
    });
    CResources::AddMenu(IDR_IMAGETYPE, {
        Popup("&File", {
            {"&Open...\tCtrl+O", ID_FILE_OPEN},
            {"&Save\tCtrl+S", ID_FILE_SAVE},
            {"Save As...", ID_FILE_SAVE_AS},
            {"&Close", ID_FILE_CLOSE},
            kSeparator,
            {"E&xit", ID_APP_EXIT},
        }),
        Popup("&Edit", {
            Popup("&Selectors", {
                {"&Rectangle", ID_SELECTOR_RECTANGLE},
                {"&Polygon", ID_SELECTOR_POLYGON},
                {"&Free Area", ID_SELECTOR_FREE},
            }),
            kSeparator,
            {"&Copy\tCtrl+C", ID_EDIT_COPY},
            {"&Paste\tCtrl+V", ID_EDIT_PASTE},
            {"&Undo\tCtrl+Z", ID_EDIT_UNDO},
        }),
        Options(),
        // The Window submenu sits under View, so no menu lists the open windows.
        Popup("&View", {Bars(), Popup("&Window", {
            {"&Cascade", ID_WINDOW_CASCADE},
            {"&Tile", ID_WINDOW_TILE_HORZ},
            {"&Arrange Icons", ID_WINDOW_ARRANGE},
        })}),
        Help(),
    });
}

void RegisterAccelerators()
{
    // Several commands get two keys, such as undo on Ctrl+Z and Alt+Backspace, and copy on Ctrl+C
    // and Ctrl+Insert.
    CResources::AddAccelerators(IDR_MAINFRAME, {
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
    });
}

void RegisterToolBar()
{
    // ID_SEPARATOR marks a gap, and 16x15 is each button image's size. CToolBar slices the strip
    // by button index, so the eight buttons here need a strip at least 128 pixels wide.
    CResources::AddToolBar(IDR_MAINFRAME, {
        QSize(16, 15),
        {ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_UNDO,
         ID_SEPARATOR, ID_SELECTOR_RECTANGLE, ID_SELECTOR_POLYGON, ID_SELECTOR_FREE},
        ":/res/toolbar.xpm",
    });
    CResources::AddIcon(IDR_MAINFRAME, {":/res/varnelo-32.xpm", ":/res/varnelo-16.xpm"});
    // Each icon is given as two image files.
    CResources::AddIcon(IDR_IMAGETYPE, {":/res/image-32.xpm", ":/res/image-16.xpm"});
}

void RegisterStrings()
{
    // A local table keeps ids and texts together. AFX_IDS_IDLEMESSAGE is the status bar's idle
    // text. The indicator strings size and fill its panes, and a missing one makes SetIndicators
    // fail. AFX_IDS_APP_TITLE is what AfxGetAppTitle returns.
    const struct {
        UINT id;
        const char* text;
    } strings[] = {
        {IDR_MAINFRAME, "Varnelo"},
        {IDR_IMAGETYPE, "\nImage\nImage\n\n\nVarneloFile\nVarneloFile"},
        {AFX_IDS_APP_TITLE, "Varnelo"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
        {ID_FILE_CLOSE, "Close the active document\nClose"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_SELECTOR_RECTANGLE, "Select a rectangular region\nRectangle Selector"},
        {ID_SELECTOR_POLYGON, "Select a polygonal region\nPolygon Selector"},
        {ID_SELECTOR_FREE, "Select a arbitrary region\nFree Selector"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_UNDO, "Delete the pasted layer\nDelete the pasted layer"},
        {ID_PREVIEW_ENABLE, "Enable preview\nEnable preview"},
        {ID_PREVIEW_DISABLE, "Disable preview\nDisable preview"},
        {ID_MODE_NORMAL, "Normal mode\nNormal mode"},
        {ID_MODE_SEAMLESS, "Seamless mode\nSeamless mode"},
        {ID_MODE_ENGRAVE, "Engrave mode\nEngrave mode"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
        {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
        {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {AFX_IDS_SCSIZE, "Change the window size"},
        {AFX_IDS_SCMOVE, "Change the window position"},
        {AFX_IDS_SCMINIMIZE, "Reduce the window to an icon"},
        {AFX_IDS_SCMAXIMIZE, "Enlarge the window to full size"},
        {AFX_IDS_SCNEXTWINDOW, "Switch to the next document window"},
        {AFX_IDS_SCPREVWINDOW, "Switch to the previous document window"},
        {AFX_IDS_SCCLOSE, "Close the active window and prompts to save the documents"},
        {AFX_IDS_SCRESTORE, "Restore the window to normal size"},
        {AFX_IDS_SCTASKLIST, "Activate Task List"},
    };
    for (const auto& entry : strings)
        CResources::AddString(entry.id, entry.text);
}

} // namespace

void RegisterVarneloResources()
{
    // Makes the compiled-in varnelo resource file available, so the ":/res/" paths below resolve.
    Q_INIT_RESOURCE(varnelo);
    RegisterStrings();
    RegisterMenus();
    RegisterAccelerators();
    RegisterToolBar();
}
