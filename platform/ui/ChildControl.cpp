/*
 * Attaches a control's widget under the parent's widget after giving the control a window handle
 * of its class, then sets its identifier, its geometry from the RECT (width right − left) and its
 * visibility.
 */
#include "platform/ui/ChildControl.h"

#include "platform/afx/AfxRes.h"

#include <QWidget>

BOOL CreateChildControl(QWidget& control, CWnd& window, const char* className, DWORD style,
    const RECT& rect, CWnd* parent, UINT id)
{
    QWidget* parentWidget = parent ? parent->GetWindowWidget() : nullptr;
    if (!parentWidget || window.GetSafeHwnd() || !window.CreateWindowHandle(className))
        return FALSE;
    control.setParent(parentWidget);
    window.SetDlgCtrlID(static_cast<int>(id));
    control.setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    control.setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}
