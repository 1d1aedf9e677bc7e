/*
 * Runs the column dialog: a check list of catalogue columns beside a column of buttons that move,
 * show, hide or reset them. The constructor binds each button id to a lambda through AddCommand.
 * OnInitDialog builds the list and the buttons. Fill loads the rows, each carrying its column id
 * as item data and its visibility as the check. After every change UpdateButtons recomputes which
 * buttons apply to the selected row, and list clicks and selection changes first run
 * KeepTitleChecked. OnOK reads the checked rows back into m_visibleIds and notifies the listeners
 * before closing.
 */
#include "ui/ColumnDlg.h"

#include "model/ColumnIDs.h"
#include "platform/text/QtText.h"
#include "resources/Resource.h"
#include "ui/CheckListBoxEx.h"
#include "ui/ColumnManager.h"

#include <QGridLayout>
#include <QPushButton>

CColumnDlg::CColumnDlg(
    const IntVector& visibleIds, const IntVector& defaultIds, BOOL keepTitle, CWnd* parent)
    : CDialog(IDD_COLUMNS, parent)
    , m_visibleIds(visibleIds)
    , m_defaultIds(defaultIds)
    , m_keepTitle(keepTitle)
{
    // The commands are bound before the buttons exist; OnInitDialog later ties each button to its
    // id with ConnectCommandButton.
    AddCommand(IDC_COLUMN_UP, [this] { MoveSelection(-1); });
    AddCommand(IDC_COLUMN_DOWN, [this] { MoveSelection(1); });
    AddCommand(IDC_COLUMN_SHOW, [this] { CheckSelection(BST_CHECKED); });
    AddCommand(IDC_COLUMN_HIDE, [this] { CheckSelection(BST_UNCHECKED); });
    // Reset restores the default order and visibility, then refreshes the buttons for the new
    // selection on row 0.
    AddCommand(IDC_COLUMN_DEFAULT, [this] {
        Fill(m_defaultIds);
        UpdateButtons();
    });
}

BOOL CColumnDlg::OnInitDialog()
{
    setWindowTitle(ToQString("列の設定"));
    auto* layout = new QGridLayout(this);
    m_list = new CCheckListBoxEx;
    RECT place {0, 0, 200, 240};
    m_list->Create(WS_VISIBLE, place, this, IDC_COLUMN_LIST);
    // The list spans the seven rows that the buttons fill in column 1.
    layout->addWidget(m_list, 0, 0, 7, 1);
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {{IDC_COLUMN_DEFAULT, "デフォルト"}, {IDC_COLUMN_UP, "上ヘ(&U)"},
        {IDC_COLUMN_DOWN, "下へ(&D)"}, {IDC_COLUMN_SHOW, "表示(&S)"},
        {IDC_COLUMN_HIDE, "非表示(&H)"}, {IDOK, "OK"}, {IDCANCEL, "キャンセル"}};
    int row = 0;
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(ToQString(entry.text), this);
        // Auto-default is off on every button so that focus on another button does not make it the
        // target of Enter; only OK is the default.
        button->setAutoDefault(false);
        button->setDefault(entry.id == IDOK);
        ConnectCommandButton(button, entry.id);
        layout->addWidget(button, row++, 1);
    }
    Fill(m_visibleIds);
    UpdateButtons();
    return TRUE;
}

void CColumnDlg::Fill(const IntVector& ids)
{
    // Before OnInitDialog has built the list, the pointer is null and a call does nothing.
    if (!m_list)
        return;
    m_list->ResetContent();
    auto add = [this](int id, int check) {
        const int row = m_list->AddString(GetColumnManager().GetColumnTitle(id));
        // The item data holds the column id, so a row keeps its column when moved and OnOK can
        // read it back without the title.
        m_list->SetItemData(row, static_cast<DWORD_PTR>(id));
        m_list->SetCheck(row, check);
    };
    for (int id : ids)
        add(id, BST_CHECKED);
    // Every id not shown follows, unchecked.
    for (int id : GetAbsentColumnIDs(ids))
        add(id, BST_UNCHECKED);
    m_list->SetCurSel(0);
}

void CColumnDlg::EnableButton(int id, bool enable)
{
    if (QWidget* button = GetDlgItem(id))
        button->setEnabled(enable);
}

void CColumnDlg::UpdateButtons()
{
    // LB_ERR covers both a missing list and no selection; either disables the four row buttons and
    // leaves Default, OK and Cancel alone.
    const int selected = m_list ? m_list->GetCurSel() : LB_ERR;
    if (selected < 0) {
        for (int id : {IDC_COLUMN_UP, IDC_COLUMN_DOWN, IDC_COLUMN_SHOW, IDC_COLUMN_HIDE})
            EnableButton(id, false);
        return;
    }
    const bool checked = m_list->GetCheck(selected) == BST_CHECKED;
    EnableButton(IDC_COLUMN_UP, selected > 0);
    // With 27 rows, selecting row 26 disables Down and row 0 disables Up.
    EnableButton(IDC_COLUMN_DOWN, selected < m_list->GetCount() - 1);
    EnableButton(IDC_COLUMN_SHOW, !checked);
    // Hide stays disabled on the title row (item data 0) whether or not m_keepTitle is set.
    EnableButton(IDC_COLUMN_HIDE, checked && m_list->GetItemData(selected) != 0);
}

void CColumnDlg::MoveSelection(int step)
{
    const int selected = m_list ? m_list->GetCurSel() : LB_ERR;
    const int target = selected + step;
    // A null list gives LB_ERR, so the || stops before GetCount dereferences it.
    if (selected < 0 || target < 0 || target >= m_list->GetCount())
        return;
    CString title;
    // Title, item data and check must be read before the delete, because the row is moved by
    // deleting it and reinserting it at target.
    m_list->GetText(selected, title);
    const DWORD_PTR id = m_list->GetItemData(selected);
    const int check = m_list->GetCheck(selected);
    m_list->DeleteString(selected);
    // With selected 2 and step -1, row 2 goes to 1 and the old row 1 slides to 2. With step +1,
    // the old row 3 first slides up to 2, then the row lands at 3.
    m_list->InsertString(target, title);
    m_list->SetItemData(target, id);
    m_list->SetCheck(target, check);
    m_list->SetCurSel(target);
    // Focus goes back to the list after a button press.
    m_list->setFocus();
    UpdateButtons();
}

void CColumnDlg::CheckSelection(int check)
{
    const int selected = m_list ? m_list->GetCurSel() : LB_ERR;
    if (selected < 0)
        return;
    m_list->SetCheck(selected, check);
    m_list->setFocus();
    UpdateButtons();
}

void CColumnDlg::KeepTitleChecked()
{
    if (!m_keepTitle || !m_list)
        return;
    for (int row = 0; row < m_list->GetCount(); ++row) {
        // Rows whose item data is 0 (the title column) are forced back to checked; because this
        // runs after each click and selection change, unchecking the title does not stick.
        if (m_list->GetItemData(row) == 0)
            m_list->SetCheck(row, BST_CHECKED);
    }
}

BOOL CColumnDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // WM_COMMAND packing: the low word of wParam is the control id and the high word is the
    // notification code.
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int code = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (id == IDC_COLUMN_LIST && code == LBN_SELCHANGE) {
        KeepTitleChecked();
        UpdateButtons();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CColumnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A check-box click gets the same handling as a selection change, so the title row is
    // re-checked and Show and Hide follow the new check.
    if (message == WM_CHECKLISTCLICK) {
        KeepTitleChecked();
        UpdateButtons();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CColumnDlg::OnOK()
{
    if (m_list) {
        // Without a list, the ids passed in are notified unchanged.
        m_visibleIds.clear();
        for (int row = 0; row < m_list->GetCount(); ++row) {
            if (m_list->GetCheck(row) == BST_CHECKED)
                m_visibleIds.push_back(static_cast<int>(m_list->GetItemData(row)));
        }
    }
    // The listeners hear of the new set before the dialog closes.
    NotifyColumnsChanged(m_visibleIds);
    CDialog::OnOK();
}
