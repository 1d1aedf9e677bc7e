/*
 * Helpers for recurring window chores. Theme calls go through the shared UxTheme binding, so they
 * quietly do nothing where the library is absent. Hot-key bits are translated through the
 * constants below, and accelerator tables are turned into plain entry lists and back.
 */
#include "foundation/WindowUtils.h"

#include "foundation/UxThemeApi.h"
#include "platform/afx/Document.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/afx/View.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/SystemMetrics.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace {

// RegisterHotKey's modifier bits and the hot-key control's flag bits.
constexpr UINT kModAlt = 0x1;
constexpr UINT kModControl = 0x2;
constexpr UINT kModShift = 0x4;
constexpr UINT kFlagShift = 0x1;
constexpr UINT kFlagControl = 0x2;
constexpr UINT kFlagAlt = 0x4;

} // namespace

void DisableWindowTheme(HWND window)
{
    // IsWindow keeps null or destroyed handles away from the theme call; with no library the call
    // returns its E_FAIL fallback, which is dropped.
    if (IsWindow(window))
        GetThemeApi().SetWindowTheme(window, u" ", u" ");
}

HRESULT EnableDialogThemeTexture(HWND window)
{
    // 0 is S_OK, so a skipped window and a successful call look the same to the caller; only a
    // failing or missing export returns an error.
    if (!IsWindow(window) || !GetThemeApi().IsThemingActive())
        return 0;
    return GetThemeApi().EnableThemeDialogTexture(window, ETDT_ENABLETAB);
}

CString GetWindowClassName(HWND window)
{
    if (!window)
        return CString("NULL");
    // Zero-filled so that a failing GetClassNameA leaves an empty name.
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return CString(name);
}

UINT HotKeyModifiersToControlFlags(UINT modifiers)
{
    // Alt and Shift trade places while Control stays at 2. Alt|Shift (5) gives 4|1, again 5, and
    // Alt alone (1) gives 4.
    return ((modifiers & kModAlt) ? kFlagAlt : 0) | ((modifiers & kModControl) ? kFlagControl : 0)
        | ((modifiers & kModShift) ? kFlagShift : 0);
}

UINT HotKeyControlFlagsToModifiers(UINT flags)
{
    return ((flags & kFlagAlt) ? kModAlt : 0) | ((flags & kFlagControl) ? kModControl : 0)
        | ((flags & kFlagShift) ? kModShift : 0);
}

CRect GetScreenRect()
{
    return CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

bool IsZeroOrMinusOne(int code)
{
    return code == 0 || code == -1;
}

void CenterWindowOver(QWidget* window, QWidget* other)
{
    if (!window)
        return;
    // A window with no screen and no other window is left where it is.
    QRect over;
    if (other)
        over = other->frameGeometry();
    else if (QScreen* screen = window->screen())
        over = screen->geometry();
    else
        return;
    const QRect frame = window->frameGeometry();
    // Right and bottom are left + width and top + height, one past QRect's own right() and
    // bottom(), so CenterPoint finds the true middle. A 1920 by 1080 screen at the origin centres
    // at (960, 540), and a 400 by 300 frame moves to (760, 390).
    const CRect target(
        over.left(), over.top(), over.left() + over.width(), over.top() + over.height());
    const CRect moved(
        frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height());
    POINT centre = target.CenterPoint();
    window->move(centre.x - moved.Width() / 2, centre.y - moved.Height() / 2);
    window->update();
}

std::vector<ACCEL> LoadAcceleratorList(HINSTANCE instance, UINT resourceId)
{
    std::vector<ACCEL> list;
    HACCEL table = LoadAcceleratorsA(instance, MAKEINTRESOURCE(resourceId));
    if (!table)
        return list;
    // The first call, with no buffer, returns the entry count; the second resize keeps only as
    // many entries as were copied.
    list.resize(static_cast<std::size_t>(CopyAcceleratorTableA(table, nullptr, 0)));
    list.resize(static_cast<std::size_t>(
        CopyAcceleratorTableA(table, list.data(), static_cast<int>(list.size()))));
    // The table is destroyed once copied, so only the vector leaves the function.
    DestroyAcceleratorTable(table);
    return list;
}

HACCEL CreateAcceleratorTableFromList(const std::vector<ACCEL>& list)
{
    return CreateAcceleratorTableA(list.data(), static_cast<int>(list.size()));
}

HWND SetFocusAcrossThreads(HWND, HWND focus)
{
    return ::SetFocus(focus);
}

CFrameWnd* FindVisibleViewFrame(CDocument* document)
{
    if (!document)
        return nullptr;
    for (CView* view : document->GetViews()) {
        // A visible view without a parent frame is passed over and the search goes on.
        if (!view->isVisible())
            continue;
        if (CFrameWnd* frame = view->GetParentFrame())
            return frame;
    }
    return nullptr;
}

bool IsMenuItemAt(CMenu* menu, int position, UINT commandId)
{
    // The range check comes first, so GetMenuItemID is never asked for a position outside the
    // menu.
    if (!menu || position < 0 || position >= menu->GetMenuItemCount())
        return false;
    return menu->GetMenuItemID(position) == commandId;
}
