/*
 * Implements the system's window calls over Qt widgets. A handle is first resolved to a widget of
 * this process through GetHandleWidget. Calls that accept other processes' windows then try
 * FindForeignWindow. Several calls fail through NoWindow, which sets ERROR_INVALID_WINDOW_HANDLE.
 * Showing, sizing, visibility and titles act through ShownWidget, so an MDI child works through
 * its sub-window. Enabling, focus and parents act on the widget itself. CWnd's own methods follow
 * the same split for the object's widget, and GetSysColor maps two colour indices to the
 * application palette.
 */
#include "platform/ui/WindowFunctions.h"

#include "platform/afx/AfxRes.h"
#include "platform/afx/FrameWnd.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/ForeignWindow.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/text/Mbcs.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "platform/window/Wnd.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPalette>
#include <QSplitter>
#include <QWidget>

using namespace quibel_platform;

namespace {

// An MDI child is shown, hidden and sized through its sub-window.
QWidget* ShownWidget(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // Only a sub-window that is the widget's direct parent counts.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget->parentWidget()))
        return sub;
    return widget;
}

QWidget* WidgetOf(HWND window)
{
    return ShownWidget(GetHandleWidget(window));
}

BOOL ShowWidget(QWidget* widget, int command)
{
    // The result is whether the widget was visible before the command, not whether it is now.
    BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_RESTORE:
        // A minimised window goes back to the state it had before, so one
        // minimised from maximised comes back maximised.
        if (widget->isMinimized()) {
            // Only the minimised bit is cleared, so a maximised bit set alongside it stays;
            // showNormal would clear both.
            widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
            widget->show();
        } else {
            widget->showNormal();
        }
        break;
    case SW_SHOWNORMAL:
        widget->showNormal();
        break;
    // Any other command, SW_SHOW among them, only shows the widget and leaves its state as it is.
    default:
        widget->show();
        break;
    }
    return wasVisible;
}

// The result says whether the widget was disabled before.
BOOL EnableWidget(QWidget* widget, BOOL enable)
{
    BOOL wasDisabled = widget->isEnabled() ? FALSE : TRUE;
    widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL NoWindow()
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

} // namespace

BOOL ShowWindow(HWND window, int showCommand)
{
    if (QWidget* widget = WidgetOf(window))
        return ShowWidget(widget, showCommand);
    // Another process's window is tried only when no widget of this process has the handle.
    if (auto foreign = FindForeignWindow(window))
        return foreign->Show(showCommand) ? TRUE : FALSE;
    return NoWindow();
}

BOOL IsIconic(HWND window)
{
    if (QWidget* widget = WidgetOf(window))
        return widget->isMinimized() ? TRUE : FALSE;
    if (auto foreign = FindForeignWindow(window))
        return foreign->IsIconic() ? TRUE : FALSE;
    // An unknown handle gives FALSE without setting the last error, unlike ShowWindow.
    return FALSE;
}

BOOL IsZoomed(HWND window)
{
    QWidget* widget = WidgetOf(window);
    return widget && widget->isMaximized() ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    QWidget* widget = WidgetOf(window);
    return widget && widget->isVisible() ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    // This acts on the widget itself, not on an MDI child's sub-window.
    QWidget* widget = GetHandleWidget(window);
    // An unknown handle gives FALSE, which reads as "was enabled before".
    return widget ? EnableWidget(widget, enable) : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    QWidget* widget = GetHandleWidget(window);
    return widget && widget->isEnabled() ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window)
{
    if (QWidget* widget = GetHandleWidget(window)) {
        // The widget's top-level window is raised and activated, even when the handle names a
        // child.
        QWidget* top = widget->window();
        top->raise();
        top->activateWindow();
        return TRUE;
    }
    if (auto foreign = FindForeignWindow(window))
        return foreign->SetForeground() ? TRUE : FALSE;
    return NoWindow();
}

HWND GetForegroundWindow()
{
    return GetWidgetHandle(QApplication::activeWindow());
}

HWND SetFocus(HWND window)
{
    // The previous focus is read before anything changes, and is returned on success.
    HWND previous = GetFocus();
    // A null handle takes the focus away from whichever widget of the application holds it.
    if (!window) {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        return previous;
    }
    if (QWidget* widget = GetHandleWidget(window)) {
        widget->setFocus(Qt::OtherFocusReason);
        return previous;
    }
    if (auto foreign = FindForeignWindow(window)) {
        if (foreign->SetFocus())
            return previous;
        // If the other process's window refuses focus, the result is null and no error is set.
        return nullptr;
    }
    NoWindow();
    return nullptr;
}

HWND GetFocus()
{
    return GetWidgetHandle(QApplication::focusWidget());
}

HWND GetParent(HWND window)
{
    QWidget* widget = GetHandleWidget(window);
    // A top-level widget reports no parent, even when Qt gives it a parent widget.
    if (!widget || widget->isWindow())
        return nullptr;
    QWidget* parent = widget->parentWidget();
    // The sub-window that carries an MDI child is no window of the system:
    // the child's parent is the MDI area.
    if (qobject_cast<QMdiSubWindow*>(parent))
        parent = parent->parentWidget();
    // This may create a handle for the parent on its first use.
    return GetWidgetHandle(parent);
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    if (QWidget* widget = WidgetOf(window)) {
        widget->setWindowTitle(ToQString(text));
        return TRUE;
    }
    return NoWindow();
}

int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize)
{
    // A null or empty buffer is left untouched. Otherwise the buffer starts as an empty string, so
    // a failed lookup leaves it empty.
    if (!buffer || bufferSize <= 0)
        return 0;
    buffer[0] = '\0';
    CString text;
    if (QWidget* widget = WidgetOf(window))
        text = FromQString(widget->windowTitle());
    else if (auto foreign = FindForeignWindow(window))
        text = foreign->GetText();
    else
        return NoWindow();
    return static_cast<int>(
        CopyWholeCharacters(text.Str(), buffer, static_cast<std::size_t>(bufferSize)));
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM parameter)
{
    // A null callback fails with the invalid-handle error.
    if (!callback)
        return NoWindow();
    for (HWND window : EnumerateWindowEndpoints()) {
        // A callback that returns FALSE stops the enumeration, but the result is still TRUE.
        if (!callback(window, parameter))
            break;
    }
    return TRUE;
}

BOOL MessageBeep(UINT)
{
    // The beep sounds only when the application is a QApplication. Without one nothing sounds, but
    // TRUE is still returned. The beep type is ignored.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    return TRUE;
}

// The window object's own operations: those of its handle, or of its widget
// while it has no handle yet.

namespace {

QWidget* ObjectWidget(const CWnd* window)
{
    return ShownWidget(window->GetWindowWidget());
}

} // namespace

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    // The search starts at the widget itself and climbs its parents, so a plain control resolves
    // to the nearest window object that contains it.
    for (auto* current = const_cast<QWidget*>(widget); current; current = current->parentWidget()) {
        if (auto* window = dynamic_cast<CWnd*>(current))
            return window;
    }
    return nullptr;
}

BOOL CWnd::ShowWindow(int showCommand)
{
    QWidget* widget = ObjectWidget(this);
    return widget ? ShowWidget(widget, showCommand) : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    QWidget* widget = ObjectWidget(this);
    return widget && widget->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const
{
    QWidget* widget = ObjectWidget(this);
    return widget && widget->isMinimized() ? TRUE : FALSE;
}

BOOL CWnd::IsZoomed() const
{
    QWidget* widget = ObjectWidget(this);
    return widget && widget->isMaximized() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    // Like ::EnableWindow, this acts on the widget itself rather than through ShownWidget.
    QWidget* widget = GetWindowWidget();
    return widget ? EnableWidget(widget, enable) : FALSE;
}

BOOL CWnd::IsWindowEnabled() const
{
    QWidget* widget = GetWindowWidget();
    return widget && widget->isEnabled() ? TRUE : FALSE;
}

void CWnd::SetWindowText(LPCSTR text)
{
    if (QWidget* widget = ObjectWidget(this))
        widget->setWindowTitle(ToQString(text));
}

void CWnd::GetWindowText(CString& text) const
{
    QWidget* widget = ObjectWidget(this);
    text = widget ? FromQString(widget->windowTitle()) : CString();
}

void CWnd::SetFocus()
{
    if (QWidget* widget = GetWindowWidget())
        widget->setFocus(Qt::OtherFocusReason);
}

CWnd* CWnd::GetParent() const
{
    QWidget* widget = GetWindowWidget();
    // The parent is the nearest window object above the widget. Plain widgets and sub-windows in
    // between are skipped.
    return widget ? FromWidget(widget->parentWidget()) : nullptr;
}

QWidget* CWnd::GetDlgItem(int id) const
{
    QWidget* widget = GetWindowWidget();
    // Controls without an identifier read as 0, so an id of 0 would match them all; it is refused.
    if (!widget || id == 0)
        return nullptr;
    // findChildren searches all descendants, not just direct children. When two controls share an
    // id, the first in Qt's order wins.
    const auto children = widget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (::GetDlgCtrlID(child) == id)
            return child;
    }
    return nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(GetWindowWidget());
}

void CWnd::SetDlgCtrlID(int id)
{
    ::SetDlgCtrlID(GetWindowWidget(), id);
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (CWnd* parent = GetParent(); parent; parent = parent->GetParent()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(parent))
            return frame;
    }
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    QWidget* widget = GetWindowWidget();
    // The top-level widget is tried first. FromWidget then climbs from there, so the result is
    // null unless that window, or something above it, is a window object.
    return widget ? FromWidget(widget->window()) : nullptr;
}

void CWnd::GetClientRect(LPRECT rect) const
{
    // The client rectangle starts at 0,0 and has the widget's size, without any frame. With no
    // widget it is empty.
    QWidget* widget = GetWindowWidget();
    *rect = RECT {0, 0, widget ? widget->width() : 0, widget ? widget->height() : 0};
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    QWidget* widget = ObjectWidget(this);
    if (!widget) {
        *rect = RECT {0, 0, 0, 0};
        return;
    }
    // frameGeometry includes the window frame. A child's position is relative to its parent, so it
    // is mapped to screen coordinates.
    QRect frame = widget->frameGeometry();
    if (!widget->isWindow())
        frame.moveTopLeft(widget->parentWidget()->mapToGlobal(frame.topLeft()));
    *rect = RECT {
        frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void CWnd::GetNormalWindowRect(LPRECT rect) const
{
    QWidget* widget = ObjectWidget(this);
    if (!widget) {
        *rect = RECT {0, 0, 0, 0};
        return;
    }
    // A maximised, minimised or full-screen widget reports its restored geometry. Otherwise its
    // current geometry is used. Both exclude the frame.
    const QRect normal = widget->isMaximized() || widget->isMinimized() || widget->isFullScreen()
        ? widget->normalGeometry()
        : widget->geometry();
    *rect = RECT {normal.left(), normal.top(), normal.left() + normal.width(),
        normal.top() + normal.height()};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    QWidget* widget = ObjectWidget(this);
    if (!widget)
        return;
    // For a child, x and y are relative to its parent. An MDI child's sub-window is the widget
    // that moves.
    widget->setGeometry(x, y, width, height);
    // With repaint FALSE no repaint is requested.
    if (repaint)
        widget->update();
}

COLORREF GetSysColor(int index)
{
    QPalette::ColorRole role;
    switch (index) {
    case COLOR_WINDOW:
        role = QPalette::Base;
        break;
    case COLOR_WINDOWTEXT:
        role = QPalette::Text;
        break;
    default:
        // Any other index gives black.
        return RGB(0, 0, 0);
    }
    // Colours are read from the Active group, whether or not the application is active.
    const QColor colour = QApplication::palette().color(QPalette::Active, role);
    return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
        static_cast<BYTE>(colour.blue()));
}
