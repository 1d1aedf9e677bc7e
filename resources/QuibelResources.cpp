/*
 * Builds the accelerator, toolbar and bitmap tables and the program's icon from images compiled in
 * with Qt's resource compiler, and registers them, together with the string table and menus, for
 * module nullptr. RegisterQuibelResources first initialises the compiled-in images, then registers
 * the strings, each menu, the main accelerator table, each toolbar and each bitmap path under its
 * number. The tables are built anew on each call and moved into registration.
 */
#include "resources/QuibelResources.h"

#include "platform/process/StringResources.h"
#include "platform/ui/VirtualKeys.h"
#include "resources/Resource.h"

#include <QtGlobal>

// Outside any namespace, as Qt's resource initialiser wants.
static void InitialiseImages()
{
    Q_INIT_RESOURCE(QuibelResources);
}

std::vector<ACCEL> QuibelAccelerators()
{
    // Each flag set includes FVIRTKEY, so letters too are read as virtual-key codes; several
    // commands have two keys, e.g. copy on Ctrl+C and Ctrl+Insert, paste on Ctrl+V and
    // Shift+Insert, undo on Ctrl+Z and Alt+Backspace.
    constexpr BYTE kControl = FVIRTKEY | FCONTROL;
    constexpr BYTE kShift = FVIRTKEY | FSHIFT;
    constexpr BYTE kAlt = FVIRTKEY | FALT;
    return {
        {kControl, 'C', ID_EDIT_COPY},
        {kControl, VK_INSERT, ID_EDIT_COPY},
        {kControl, 'F', ID_EDIT_SEARCH},
        {kControl, 'N', ID_FILE_NEW},
        {kControl, 'O', ID_FILE_OPEN},
        {kControl, 'P', ID_FILE_PRINT},
        {kControl, 'S', ID_FILE_SAVE},
        {kControl, 'V', ID_EDIT_PASTE},
        {kShift, VK_INSERT, ID_EDIT_PASTE},
        {kAlt, VK_BACK, ID_EDIT_UNDO},
        // The keys the menus show beside their items.
        {kControl, 'Z', ID_EDIT_UNDO},
        {kControl, 'A', ID_LIST_SELECT_ALL},
        {FVIRTKEY, VK_DELETE, ID_EDIT_DELETE},
        {kShift, VK_DELETE, ID_EDIT_CUT},
        {kControl, 'X', ID_EDIT_CUT},
        {FVIRTKEY, VK_F5, ID_VIEW_REFRESH},
        {FVIRTKEY, VK_F6, ID_NEXT_PANE},
        {kShift, VK_F6, ID_PREV_PANE},
        {kAlt, VK_RETURN, ID_PROPERTIES},
        {kControl, 'Y', ID_EDIT_REDO},
    };
}

std::map<UINT, ToolBarTemplate> QuibelToolBars()
{
    ToolBarTemplate main;
    main.imagePath = ":/quibel/images/toolbar128.png";
    // The images follow the catalogue of the main toolbar.
    main.buttons = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_GO_BACK, ID_GO_FORWARD, ID_GO_UP,
        ID_NEW_URL_FROM_BROWSER, ID_BUTTON_CUT, ID_BUTTON_COPY, ID_BUTTON_PASTE, ID_EDIT_SEARCH,
        ID_BUTTON_PROPERTIES, ID_BUTTON_RESET_STATE, ID_BUTTON_CHANGE_STATE, ID_BUTTON_CHECK_TREE,
        ID_BUTTON_CHECK_FOLDER, ID_BUTTON_CHECK, ID_BUTTON_SAVE_PAGES, ID_CHECK_STOP,
        ID_BUTTON_NEXT_UPDATED};
    ToolBarTemplate browser;
    browser.imagePath = ":/quibel/images/toolbar215.png";
    // The sixth button's place holds the address box.
    browser.buttons = {ID_BROWSER_BACK, ID_BROWSER_FORWARD, ID_BROWSER_STOP, ID_BROWSER_REFRESH,
        ID_BROWSER_EXPLORER, ID_BROWSER_URL};
    return {{IDR_MAINFRAME, main}, {IDR_BROWSER_TOOLBAR, browser}};
}

std::map<UINT, CString> QuibelBitmaps()
{
    std::map<UINT, CString> bitmaps;
    // The node images (white is transparent) and the state overlays (magenta).
    for (UINT id : {135u, 205u, 146u, 206u, 171u, 172u, 203u, 173u, 174u, 175u})
        bitmaps[id].Format(":/quibel/images/bitmap%u.png", id);
    // The list headers' sort marks and the check result dialog's picture.
    for (UINT id : {142u, 143u, 182u})
        bitmaps[id].Format(":/quibel/images/bitmap%u.png", id);
    return bitmaps;
}

QIcon LoadProgramIcon()
{
    // Qt registers the images once however often this asks.
    InitialiseImages();
    QIcon icon;
    // Three files join one icon, e.g. 32 gives ":/quibel/images/icon128-32.png" at 32×32, so Qt
    // can pick the closest size for each use.
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/quibel/images/icon128-%1.png").arg(size), QSize(size, size));
    return icon;
}

void RegisterQuibelResources()
{
    InitialiseImages();
    RegisterStringTable(nullptr, QuibelStringTable());
    for (auto& menu : QuibelMenus())
        RegisterMenuResource(nullptr, menu.first, std::move(menu.second));
    RegisterAcceleratorResource(nullptr, IDR_MAINFRAME, QuibelAccelerators());
    for (auto& toolBar : QuibelToolBars())
        RegisterToolBarResource(nullptr, toolBar.first, std::move(toolBar.second));
    for (auto& bitmap : QuibelBitmaps())
        RegisterBitmapResource(nullptr, bitmap.first, std::move(bitmap.second));
}
