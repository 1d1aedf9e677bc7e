// The choice among several running editors: their titles in a list, the one
// selected comes to the front, OK takes it.
#pragma once

#include "platform/afx/Dialog.h"

#include <vector>

class QListWidget;

class CSelectDlg : public CDialog
{
public:
    CSelectDlg(const std::vector<HWND>& candidates, CWnd* owner = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The window confirmed with OK; null after Cancel or OK without a choice.
    HWND GetSelectedWindow() const { return m_selected; }

private:
    QListWidget* List() const;
    void OnSelectionChange();

    std::vector<HWND> m_candidates;
    HWND m_selected = nullptr;
};
