// The notice window: a small captionless window above every other that shows
// an entry just added from outside (the browser's page capture or the
// automation server) for a moment, then goes by itself. Enter and Escape
// close it at once when the user has given it the keyboard.
#pragma once

#include "platform/afx/Dialog.h"
#include "platform/text/CString.h"
#include "ui/ModelessDlgHelper.h"

// The notice's two lines.
constexpr int IDC_INFO_FIRST_LINE = 1189;
constexpr int IDC_INFO_SECOND_LINE = 1188;

class CInfoDlg : public CDialog, public CModelessDlgHelper
{
public:
    explicit CInfoDlg(CWnd* parent);
    ~CInfoDlg() override;

    CDialog* GetDialog() override { return this; }

    // Only while the window is shown (the caller shows it first): puts the
    // lines in and lets the window go `milliseconds` from now, so that a
    // notice arriving while one shows replaces it and restarts its time.
    void ShowNotice(const CString& firstLine, const CString& secondLine, UINT milliseconds);
    // The line's text as it shows; empty without a window.
    CString GetLineText(int id) const;

    BOOL OnInitDialog() override;
    void OnOK() override { Destroy(); }
    void OnCancel() override { Destroy(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    static constexpr UINT_PTR kCloseTimer = 0;
};
