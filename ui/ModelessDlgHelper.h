// The base of every modeless dialog: the dialog object lives as long as its
// owner, while its window is made by the first Show, made again after each
// destruction, and destroyed alone when the dialog is closed.
#pragma once

#include "platform/WinTypes.h"

class CDialog;
class CWnd;

class CModelessDlgHelper
{
public:
    // The parent is kept by its handle: a parent that is gone by the time
    // the window is made leaves the dialog without one.
    CModelessDlgHelper(UINT resourceId, CWnd* parent);
    virtual ~CModelessDlgHelper() = default;
    CModelessDlgHelper(const CModelessDlgHelper&) = delete;
    CModelessDlgHelper& operator=(const CModelessDlgHelper&) = delete;

    // The dialog managed: the derived dialog itself.
    virtual CDialog* GetDialog() = 0;

    // TRUE at once for a visible window. Otherwise makes the window when
    // there is none (FALSE when that fails) and, with the show flag, shows
    // it.
    BOOL Show();
    BOOL IsVisible();
    // Destroys the window; the dialog object stays.
    void Destroy();
    // For a non-null object: Destroy, then delete the object.
    static void DestroyAndDelete(CModelessDlgHelper* object);

    UINT m_resourceId;
    HWND m_parent;
    // Whether Show shows a window it made or found hidden.
    BOOL m_show = TRUE;
};
