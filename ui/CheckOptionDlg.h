// The option dialog's page "チェック": how a new favorite is checked by
// default ("CheckMethod"). Update detection by expression belongs to each
// node, so the default never asks for it.
#pragma once

#include "ui/CheckMethodControls.h"
#include "ui/TabPage.h"

constexpr UINT IDD_CHECK_OPTION = 162;

class CCheckOptionDlg : public CTabPageDialog
{
public:
    CCheckOptionDlg();

    CString GetTitle() override;
    BOOL OnInitDialog() override;
    // Never refuses; the expression flag is always cleared.
    BOOL Apply() override;

private:
    CCheckMethodControls m_controls;
};
