// The column dialog ("列の設定"): which catalogue columns the entry list
// shows, in which order. On OK every registered header listener hears of
// the new column set.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/afx/Dialog.h"
#include "ui/HeaderControls.h"

#include <QPointer>

class CCheckListBoxEx;

constexpr int IDC_COLUMN_LIST = 1040;
constexpr int IDC_COLUMN_DEFAULT = 1034;
constexpr int IDC_COLUMN_UP = 1032;
constexpr int IDC_COLUMN_DOWN = 1033;
constexpr int IDC_COLUMN_SHOW = 1038;
constexpr int IDC_COLUMN_HIDE = 1039;

class CColumnDlg : public CDialog, public CHeaderListenerSubject
{
public:
    // With `keepTitle` the title column (id 0) can never be hidden.
    CColumnDlg(const IntVector& visibleIds, const IntVector& defaultIds, BOOL keepTitle,
        CWnd* parent = nullptr);

    // The visible ids: as given, or after OK the checked rows in row order.
    const IntVector& GetColumnIDs() const { return m_visibleIds; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The given ids checked, then every other id unchecked, ascending; row 0
    // selected.
    void Fill(const IntVector& ids);
    void UpdateButtons();
    CCheckListBoxEx* GetList() const { return m_list; }

private:
    void MoveSelection(int step);
    void CheckSelection(int check);
    void KeepTitleChecked();
    void EnableButton(int id, bool enable);

    QPointer<CCheckListBoxEx> m_list;
    IntVector m_visibleIds;
    IntVector m_defaultIds;
    BOOL m_keepTitle;
};
