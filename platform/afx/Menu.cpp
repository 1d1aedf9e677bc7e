/*
 * Gives Qt menus Win32-style integer handles and wraps them in CMenu. A process-wide table maps
 * each handle to its QMenu and to a lazily made CMenu that does not own it; a handle is issued on
 * first request, cached on the QMenu as a property and dropped when that QMenu is destroyed. Menus
 * are built from resource templates or by item calls, and each plain item carries its command id
 * as a property. A menu whose top level has an owner window reports to that owner:
 * WM_INITMENUPOPUP when opened, WM_SETMESSAGESTRING while hovered or hidden, and a posted
 * WM_COMMAND when an item is chosen. TrackPopupMenu runs a popup modally, or through an installed
 * hook, and delivers the choice itself.
 */
#include "platform/afx/Menu.h"

#include "platform/afx/AfxRes.h"
#include "platform/afx/ResourceTables.h"
#include "platform/errors/WinError.h"
#include "platform/process/HookSlot.h"
#include "platform/text/QtText.h"
#include "platform/window/Wnd.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Dynamic property names: the handle cached on a QMenu, the owner window stored on a menu level,
// and the command id stored on a QAction.
const char* const kHandleProperty = "quibelMenuHandle";
const char* const kOwnerProperty = "quibelMenuOwner";
const char* const kCommandProperty = "quibelCommandId";
// Set on a popup while TrackPopupMenu decides what a choice does.
const char* const kTrackingProperty = "quibelMenuTracking";

// The QPointer turns null once the QMenu is deleted, so a lookup of that handle yields null even
// before Forget has erased the record.
struct MenuRecord
{
    QPointer<QMenu> menu;
    std::unique_ptr<CMenu> object; // the table's non-owning object
};

struct MenuTable
{
    std::mutex mutex;
    std::map<std::uintptr_t, MenuRecord> menus;
    // Handles come from this counter in steps of 2 and are never reused, so a stale handle can
    // never name a newer menu.
    std::uintptr_t next = 0x30010;
};

MenuTable& Menus()
{
    // Allocated once and never deleted, so the table outlives every static destructor.
    static auto* table = new MenuTable;
    return *table;
}

CHookSlot<PopupMenuHook> g_popupHook;

// Runs when a registered QMenu is destroyed; an already forgotten value is ignored. The CMenu is
// moved out under the lock and destroyed after the lock is released, with its handle cleared first
// so anyone holding that pointer sees no menu.
void Forget(std::uintptr_t value)
{
    std::unique_ptr<CMenu> object;
    {
        MenuTable& table = Menus();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.menus.find(value);
        if (found == table.menus.end())
            return;
        object = std::move(found->second.object);
        table.menus.erase(found);
    }
    if (object)
        object->m_hMenu = nullptr;
}

// TrackPopupMenu delivers the choices of the popup it tracks itself. That
// popup may be a sub-menu of a loaded menu, and a choice may lie in a
// sub-menu of it, so every level from the item's popup up is asked.
bool InsideTrackedPopup(QMenu* menu)
{
    // The walk stops at the first parent that is not a QMenu, such as a menu bar or window, so
    // only menu levels are asked.
    for (QWidget* level = menu; level; level = level->parentWidget()) {
        auto* popup = qobject_cast<QMenu*>(level);
        if (!popup)
            return false;
        if (popup->property(kTrackingProperty).toBool())
            return true;
    }
    return false;
}

HWND OwnerOf(QMenu* menu)
{
    // The nearest level carrying an owner wins, so a sub-menu reports to the window that
    // SetMenuOwner gave its top menu.
    for (QWidget* current = menu; current; current = current->parentWidget()) {
        auto* level = qobject_cast<QMenu*>(current);
        if (!level)
            break;
        QVariant owner = level->property(kOwnerProperty);
        if (owner.isValid())
            return reinterpret_cast<HWND>(owner.value<qulonglong>());
    }
    return nullptr;
}

// Runs when a plain item is triggered. Items with id 0 and items inside a tracked popup are
// skipped, the latter because TrackPopupMenu delivers them. The command is posted, so it is
// handled from the message queue rather than inside Qt's signal.
void Dispatch(QAction* action)
{
    auto* menu = qobject_cast<QMenu*>(action->parent());
    UINT id = GetActionCommandId(action);
    if (!menu || id == 0 || InsideTrackedPopup(menu))
        return;
    if (HWND owner = OwnerOf(menu))
        PostMessage(owner, WM_COMMAND, id, 0);
}

QMenu* NewMenu();

// Builds the action but does not add it; the caller places it. For MF_POPUP the handle must name a
// live menu or null is returned; the popup is reparented with its own window flags so it stays a
// popup window instead of becoming an embedded child, and its menu action stands for it.
QAction* NewItem(QMenu* menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    QAction* action = nullptr;
    if (flags & MF_SEPARATOR) {
        action = new QAction(menu);
        action->setSeparator(true);
    } else if (flags & MF_POPUP) {
        QMenu* popup = MenuFromHandle(reinterpret_cast<HMENU>(idOrPopup));
        if (!popup)
            return nullptr;
        popup->setParent(menu, popup->windowFlags());
        popup->setTitle(ToQString(text));
        action = popup->menuAction();
    } else {
        action = new QAction(ToQString(text), menu);
        SetActionCommandId(action, static_cast<UINT>(idOrPopup));
        // The action is the connection's context, so the connection ends with the action.
        QObject::connect(action, &QAction::triggered, action, [action] { Dispatch(action); });
    }
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

// Every menu made here reports to its owner. The WM_INITMENUPOPUP index is the menu's position
// among its parent's items, 0 for a top-level menu; the high word FALSE marks it as no system
// menu.
QMenu* NewMenu()
{
    auto* menu = new QMenu;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        HWND owner = OwnerOf(menu);
        if (!owner)
            return;
        int index = 0;
        if (auto* parent = qobject_cast<QMenu*>(menu->parentWidget()))
            index = static_cast<int>(parent->actions().indexOf(menu->menuAction()));
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(HandleFromMenu(menu)),
            MAKELONG(static_cast<WORD>(index), FALSE));
    });
    QObject::connect(menu, &QMenu::hovered, menu, [menu](QAction* action) {
        UINT id = GetActionCommandId(action);
        HWND owner = OwnerOf(menu);
        // Separators and sub-menus have id 0, so hovering them sends no prompt.
        if (owner && id)
            SendMessage(owner, WM_SETMESSAGESTRING, id, 0);
    });
    // Closing the menu puts the idle prompt back.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        if (HWND owner = OwnerOf(menu))
            SendMessage(owner, WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    });
    return menu;
}

// The popup that a menu template's entries starting at `index` describe, up
// to the End of the popup (or the end of the entries).
void Build(QMenu* menu, const std::vector<MenuTemplateEntry>& entries, std::size_t& index)
{
    // `index` is shared by reference so a nested Build leaves it past its End. Example: [Popup
    // "File", Item 1, End, Item 2] reads Popup at 0, the nested call adds Item 1 and stops at End
    // with index 3, then Item 2 joins the outer menu.
    while (index < entries.size()) {
        const MenuTemplateEntry& entry = entries[index++];
        switch (entry.kind) {
        case MenuTemplateEntry::End:
            return;
        case MenuTemplateEntry::Separator:
            menu->addAction(NewItem(menu, MF_SEPARATOR, 0, nullptr));
            break;
        case MenuTemplateEntry::Item:
            menu->addAction(NewItem(menu, MF_STRING, entry.id, entry.text));
            break;
        case MenuTemplateEntry::Popup: {
            QMenu* popup = NewMenu();
            Build(popup, entries, index);
            menu->addAction(NewItem(
                menu, MF_POPUP, reinterpret_cast<UINT_PTR>(HandleFromMenu(popup)), entry.text));
            break;
        }
        }
    }
}

} // namespace

// 0 for a null action or one with no id set (an invalid QVariant converts to 0), which is also
// what separators and sub-menu actions report.
UINT GetActionCommandId(const QAction* action)
{
    if (!action)
        return 0;
    return action->property(kCommandProperty).toUInt();
}

void SetActionCommandId(QAction* action, UINT id)
{
    action->setProperty(kCommandProperty, id);
}

// Null for an unknown handle and for one whose QMenu has already been deleted.
QMenu* MenuFromHandle(HMENU handle)
{
    MenuTable& table = Menus();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.menus.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.menus.end() ? nullptr : found->second.menu.data();
}

HMENU HandleFromMenu(QMenu* menu)
{
    if (!menu)
        return nullptr;
    // A QMenu keeps the same handle for its whole life.
    QVariant known = menu->property(kHandleProperty);
    if (known.isValid())
        return reinterpret_cast<HMENU>(known.value<qulonglong>());
    std::uintptr_t value;
    {
        MenuTable& table = Menus();
        std::lock_guard<std::mutex> lock(table.mutex);
        value = table.next;
        table.next += 2;
        table.menus[value].menu = menu;
    }
    menu->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(value));
    // No context object, so the connection lasts as long as the menu.
    QObject::connect(menu, &QObject::destroyed, [value] { Forget(value); });
    return reinterpret_cast<HMENU>(value);
}

BOOL IsMenu(HMENU menu)
{
    return MenuFromHandle(menu) ? TRUE : FALSE;
}

// The owner is stored on this level only; its sub-menus find it by walking up. An unknown handle
// is ignored.
void SetMenuOwner(HMENU handle, HWND owner)
{
    if (QMenu* menu = MenuFromHandle(handle))
        menu->setProperty(kOwnerProperty,
            QVariant::fromValue<qulonglong>(reinterpret_cast<std::uintptr_t>(owner)));
}

// For a sub-menu this is the owner of its nearest ancestor that has one.
HWND GetMenuOwner(HMENU handle)
{
    QMenu* menu = MenuFromHandle(handle);
    return menu ? OwnerOf(menu) : nullptr;
}

PopupMenuHook SetPopupMenuHook(PopupMenuHook hook)
{
    return g_popupHook.Set(std::move(hook));
}

// Only menus taken on by Attach, CreateMenu or LoadMenu are destroyed; table objects and detached
// wrappers leave the QMenu alone.
CMenu::~CMenu()
{
    if (m_owned)
        DestroyMenu();
}

// One object per handle, made on first request and kept until the QMenu is destroyed. Its handle
// is set without Attach, so it is not marked owned; the table's unique_ptr owns it, so callers
// must not delete it.
CMenu* CMenu::FromHandle(HMENU handle)
{
    MenuTable& table = Menus();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.menus.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.menus.end() || !found->second.menu)
        return nullptr;
    if (!found->second.object) {
        found->second.object = std::make_unique<CMenu>();
        found->second.object->m_hMenu = handle;
    }
    return found->second.object.get();
}

BOOL CMenu::CreateMenu()
{
    return Attach(HandleFromMenu(NewMenu()));
}

// There is no separate popup type; a menu bar and a popup are the same kind of QMenu.
BOOL CMenu::CreatePopupMenu()
{
    return CreateMenu();
}

BOOL CMenu::LoadMenu(UINT id)
{
    std::vector<MenuTemplateEntry> entries;
    // Fails when this object already holds a menu or the resource is not found.
    if (m_hMenu || !FindMenuResource(AfxGetResourceHandle(), id, entries))
        return FALSE;
    QMenu* menu = NewMenu();
    std::size_t index = 0;
    Build(menu, entries, index);
    return Attach(HandleFromMenu(menu));
}

BOOL CMenu::Attach(HMENU menu)
{
    // Fails while a menu is held or when the handle names no live menu; a successful attach owns
    // the menu.
    if (m_hMenu || !IsMenu(menu))
        return FALSE;
    m_hMenu = menu;
    m_owned = true;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    return menu;
}

// Deleting the QMenu deletes its child popups too, and each one's destroyed signal forgets its
// handle. The object is reset even when the handle was already dead.
BOOL CMenu::DestroyMenu()
{
    QMenu* menu = MenuFromHandle(m_hMenu);
    m_hMenu = nullptr;
    m_owned = false;
    if (!menu)
        return FALSE;
    delete menu;
    return TRUE;
}

QMenu* CMenu::GetQMenu() const
{
    return MenuFromHandle(m_hMenu);
}

QAction* CMenu::FindItem(UINT item, UINT flags) const
{
    QMenu* menu = GetQMenu();
    if (!menu)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    // By position only this menu's own items count; out of range gives null.
    if (flags & MF_BYPOSITION)
        return item < static_cast<UINT>(actions.size()) ? actions[static_cast<int>(item)] : nullptr;
    // By command the search goes depth first into sub-menus in order and the first match wins, so
    // an id in an earlier sub-menu hides the same id further down this menu.
    for (QAction* action : actions) {
        if (action->menu()) {
            if (QAction* inner
                = CMenu::FromHandle(HandleFromMenu(action->menu()))->FindItem(item, flags))
                return inner;
        } else if (!action->isSeparator() && GetActionCommandId(action) == item) {
            return action;
        }
    }
    return nullptr;
}

int CMenu::GetMenuItemCount() const
{
    QMenu* menu = GetQMenu();
    // -1 when no live menu is held; separators and sub-menus count as items.
    return menu ? static_cast<int>(menu->actions().size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const
{
    QAction* action = position < 0 ? nullptr : FindItem(static_cast<UINT>(position), MF_BYPOSITION);
    // 0xFFFFFFFF for an out-of-range position or a sub-menu, 0 for a separator.
    if (!action || action->menu())
        return 0xFFFFFFFF;
    return action->isSeparator() ? 0 : GetActionCommandId(action);
}

CMenu* CMenu::GetSubMenu(int position) const
{
    QAction* action = position < 0 ? nullptr : FindItem(static_cast<UINT>(position), MF_BYPOSITION);
    if (!action || !action->menu())
        return nullptr;
    // The returned object belongs to the table.
    return FromHandle(HandleFromMenu(action->menu()));
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // Not found gives empty text and 0.
    QAction* action = FindItem(item, flags);
    text = action ? FromQString(action->text()) : CString();
    return text.GetLength();
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    QAction* action = FindItem(item, flags);
    if (!action)
        return 0xFFFFFFFF;
    // The flags are rebuilt from the action's Qt state.
    UINT state = 0;
    if (!action->isEnabled())
        state |= MF_GRAYED;
    if (action->isChecked())
        state |= MF_CHECKED;
    if (action->isSeparator())
        state |= MF_SEPARATOR;
    if (action->menu())
        state |= MF_POPUP;
    return state;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    QMenu* menu = GetQMenu();
    // With MF_POPUP the given popup is reparented into this menu.
    QAction* action = menu ? NewItem(menu, flags, idOrPopup, text) : nullptr;
    if (!action)
        return FALSE;
    menu->addAction(action);
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    QMenu* menu = GetQMenu();
    if (!menu)
        return FALSE;
    // An item that is not found makes the new item the last, as on Windows.
    QAction* before = FindItem(position, flags & MF_BYPOSITION);
    // By command the found item may sit in a sub-menu; the call is repeated on that sub-menu so
    // the new item lands before it there.
    if (before && !(flags & MF_BYPOSITION) && before->parent() != menu)
        return CMenu::FromHandle(HandleFromMenu(qobject_cast<QMenu*>(before->parent())))
            ->InsertMenu(position, flags, idOrPopup, text);
    // MF_BYPOSITION only concerns the lookup, so it is stripped before the item is built.
    QAction* action = NewItem(menu, flags & ~MF_BYPOSITION, idOrPopup, text);
    if (!action)
        return FALSE;
    // A null `before` appends.
    menu->insertAction(before, action);
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    QAction* old = FindItem(position, flags & MF_BYPOSITION);
    if (!old)
        return FALSE;
    auto* menu = qobject_cast<QMenu*>(old->parent());
    // A plain item becomes another plain item in place. Otherwise a new item is inserted at the
    // old one's index and the old one, pushed one place down, is deleted: old at 2, new inserted
    // at 2, old now at 3 is deleted.
    if (old->menu() || (flags & (MF_POPUP | MF_SEPARATOR)) || !menu) {
        CMenu* owner = CMenu::FromHandle(HandleFromMenu(menu ? menu : GetQMenu()));
        int index = static_cast<int>(owner->GetQMenu()->actions().indexOf(old));
        if (!owner->InsertMenu(static_cast<UINT>(index), (flags & ~MF_BYPOSITION) | MF_BYPOSITION,
                idOrPopup, text))
            return FALSE;
        return owner->DeleteMenu(static_cast<UINT>(index + 1), MF_BYPOSITION);
    }
    old->setText(ToQString(text));
    SetActionCommandId(old, static_cast<UINT>(idOrPopup));
    old->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    old->setChecked((flags & MF_CHECKED) != 0);
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags)
{
    QAction* action = FindItem(position, flags);
    if (!action)
        return FALSE;
    // Deleting the popup removes its entry and its items and forgets its handle.
    if (QMenu* popup = action->menu()) {
        delete popup;
        return TRUE;
    }
    delete action;
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags)
{
    QAction* action = FindItem(position, flags);
    if (!action)
        return FALSE;
    // The popup is kept alive without a parent, so its handle stays valid for reuse elsewhere.
    if (QMenu* popup = action->menu()) {
        if (auto* menu = qobject_cast<QMenu*>(popup->parentWidget()))
            menu->removeAction(action);
        popup->setParent(nullptr, popup->windowFlags());
        return TRUE;
    }
    delete action;
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    QAction* action = FindItem(item, enable & MF_BYPOSITION);
    if (!action)
        return 0xFFFFFFFF;
    // The previous state is returned; not found gives 0xFFFFFFFF.
    UINT previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
    action->setEnabled((enable & (MF_GRAYED | MF_DISABLED)) == 0);
    return previous;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    QAction* action = FindItem(item, check & MF_BYPOSITION);
    if (!action)
        return 0xFFFFFFFF;
    UINT previous = action->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    // QAction ignores setChecked on an action that is not checkable, so it is made checkable
    // first.
    action->setCheckable(true);
    action->setChecked((check & MF_CHECKED) != 0);
    return previous;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT)
{
    QMenu* menu = GetQMenu();
    if (!menu)
        return FALSE;
    // The owner is set for the duration so the init and prompt messages reach it; the tracking
    // flag makes Dispatch ignore the trigger so the choice is delivered once below.
    HWND ownerWindow = owner ? owner->GetSafeHwnd() : nullptr;
    SetMenuOwner(m_hMenu, ownerWindow);
    menu->setProperty(kTrackingProperty, true);
    const PopupMenuHook hook = g_popupHook.Get();
    UINT chosen = 0;
    // The hook stands in for exec, so aboutToShow never fires and WM_INITMENUPOPUP is sent here.
    // The hook's answer is kept only if it names an enabled item somewhere in this menu's tree.
    if (hook) {
        if (ownerWindow)
            SendMessage(ownerWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu), 0);
        chosen = hook(*this, POINT {x, y});
        QAction* item = chosen ? FindItem(chosen, MF_BYCOMMAND) : nullptr;
        if (!item || !item->isEnabled())
            chosen = 0;
    } else {
        // If the menu is deleted during exec there is nothing left to reset, and FALSE is returned
        // at once.
        QPointer<QMenu> guard(menu);
        QAction* action = menu->exec(QPoint(x, y));
        if (!guard)
            return FALSE;
        // A cancelled menu gives a null action and so 0.
        chosen = GetActionCommandId(action);
    }
    menu->setProperty(kTrackingProperty, false);
    SetMenuOwner(m_hMenu, nullptr);
    if (chosen == 0)
        return FALSE;
    // With TPM_RETURNCMD the id is returned instead of being posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (ownerWindow)
        PostMessage(ownerWindow, WM_COMMAND, chosen, 0);
    return TRUE;
}
