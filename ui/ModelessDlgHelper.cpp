/*
 * Manages the window of a modeless dialog whose object is the derived class itself: Show makes the
 * window when there is none, IsVisible and Destroy look at the window only, and DestroyAndDelete
 * also ends the object.
 */
#include "ui/ModelessDlgHelper.h"

#include "platform/afx/AfxRes.h"
#include "platform/afx/Dialog.h"
#include "platform/ui/WindowFunctions.h"

CModelessDlgHelper::CModelessDlgHelper(UINT resourceId, CWnd* parent)
    : m_resourceId(resourceId)
    , m_parent(parent ? parent->GetSafeHwnd() : nullptr)
{
}

BOOL CModelessDlgHelper::Show()
{
    CDialog* dialog = GetDialog();
    // A window already visible is left as it is; it is not brought to the front.
    if (dialog->GetSafeHwnd() && dialog->IsWindowVisible())
        return TRUE;
    // With m_show off, a window made here is not shown by this call.
    if (!dialog->GetSafeHwnd() && !dialog->Create(m_resourceId, CWnd::FromHandle(m_parent)))
        return FALSE;
    if (m_show) {
        // A window shown by a command takes the keyboard, so that the user
        // types into it at once.
        dialog->ShowWindow(SW_SHOW);
        SetForegroundWindow(dialog->GetSafeHwnd());
        // Schedules a repaint of the dialog.
        dialog->update();
    }
    return TRUE;
}

BOOL CModelessDlgHelper::IsVisible()
{
    CDialog* dialog = GetDialog();
    return dialog->GetSafeHwnd() && dialog->IsWindowVisible();
}

void CModelessDlgHelper::Destroy()
{
    CDialog* dialog = GetDialog();
    // With no window there is nothing to destroy.
    if (dialog->GetSafeHwnd())
        dialog->DestroyDialogWindow();
}

void CModelessDlgHelper::DestroyAndDelete(CModelessDlgHelper* object)
{
    if (!object)
        return;
    object->Destroy();
    delete object;
}
