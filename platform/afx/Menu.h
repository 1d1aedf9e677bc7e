// Menus over QMenu: HMENU values are table entries, every item is a QAction
// carrying its command identifier, a popup is a QMenu inside its parent.
//
// A menu knows the window that owns it (a frame's menu bar, a tracked popup):
// before a popup opens the owner gets WM_INITMENUPOPUP, which updates the
// items' states through the command route; an item that is chosen reaches
// the owner as WM_COMMAND; hovering an item shows its prompt through the
// owner (WM_SETMESSAGESTRING).
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>

class CWnd;
class QAction;
class QMenu;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

class CMenu
{
public:
    CMenu() = default;
    // Destroys the menu this object created, loaded or attached.
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The table's object for a handle: it does not own the menu and lives as
    // long as the menu does. Null for no menu.
    static CMenu* FromHandle(HMENU menu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // A menu template of the program (platform/afx/ResourceTables.h).
    BOOL LoadMenu(UINT id);
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    int GetMenuItemCount() const;
    // The command identifier at a position; 0xFFFFFFFF for a popup or a
    // position outside the menu, 0 for a separator.
    UINT GetMenuItemID(int position) const;
    CMenu* GetSubMenu(int position) const;
    // The item's text (with its "&" and "\t" parts); its length, 0 when there
    // is no such item.
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    // The MF_* state of an item; 0xFFFFFFFF when there is none.
    UINT GetMenuState(UINT item, UINT flags) const;

    // `idOrPopup` is a command identifier, or with MF_POPUP the HMENU of a
    // popup, which then belongs to this menu.
    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    // Removes the item; a popup there is destroyed with it.
    BOOL DeleteMenu(UINT position, UINT flags);
    // Removes the item; a popup there is kept and no longer belongs here.
    BOOL RemoveMenu(UINT position, UINT flags);
    // The previous state (MF_GRAYED/MF_DISABLED or MF_CHECKED); 0xFFFFFFFF
    // when there is no such item.
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT CheckMenuItem(UINT item, UINT check);

    // Opens the popup at the screen point. The owner is asked to update the
    // items first (WM_INITMENUPOPUP). With TPM_RETURNCMD the chosen command
    // is returned and nothing is sent; otherwise the choice is posted to the
    // owner as WM_COMMAND and the result is nonzero when something was
    // chosen. 0 when the popup is closed without a choice.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    QMenu* GetQMenu() const;
    // The item at a position or with a command identifier; null for none.
    QAction* FindItem(UINT item, UINT flags) const;

    HMENU m_hMenu = nullptr;

private:
    bool m_owned = false;
};

BOOL IsMenu(HMENU menu);
QMenu* MenuFromHandle(HMENU menu);
// The menu's handle, given on first use.
HMENU HandleFromMenu(QMenu* menu);
// The command identifier an action carries; 0 for none (separators, popups).
UINT GetActionCommandId(const QAction* action);
void SetActionCommandId(QAction* action, UINT id);
// The window that receives a menu's WM_INITMENUPOPUP and WM_COMMAND: a popup
// inherits it from the menu it sits in.
void SetMenuOwner(HMENU menu, HWND owner);
HWND GetMenuOwner(HMENU menu);

// While a hook is set, TrackPopupMenu asks it instead of opening the popup:
// it gets the updated popup and the point and returns the chosen command (0
// for none). A disabled item cannot be chosen. An empty hook restores real
// popups; returns the hook it replaces.
using PopupMenuHook = std::function<UINT(CMenu& popup, POINT at)>;
PopupMenuHook SetPopupMenuHook(PopupMenuHook hook);
