// The check list box ("ListBox" with a check box before each item) on
// QListWidget: texts with item data and a check mark each, one selected
// item. A click on an item's check box, or the space bar, turns its mark.
// A selection changed by the user sends WM_COMMAND with LBN_SELCHANGE to the
// parent window, as the control does on Windows; a change made by the
// program sends nothing.
#pragma once

#include "platform/afx/AfxRes.h"
#include "platform/text/CString.h"
#include "platform/window/Wnd.h"

#include <QListWidget>

constexpr int LB_ERR = -1;
constexpr int LBN_SELCHANGE = 1;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

class CCheckListBox : public QListWidget, public CWnd
{
public:
    CCheckListBox();
    ~CCheckListBox() override;
    QWidget* GetWindowWidget() const override { return const_cast<CCheckListBox*>(this); }

    // A child of `parent` at `rect` with the identifier `id`; FALSE when the
    // control exists or the parent has no widget.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The new item's index, unchecked; LB_ERR for an index past the end
    // (-1 appends).
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    // The number of items left; LB_ERR outside the list.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    // The text's length; LB_ERR (and an empty text) outside the list.
    int GetText(int index, CString& text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    void SetCheck(int index, int check);
    // BST_CHECKED or BST_UNCHECKED; LB_ERR outside the list.
    int GetCheck(int index) const;
    // LB_ERR when nothing is selected.
    int GetCurSel() const;
    // -1 clears the selection; LB_ERR outside the list.
    int SetCurSel(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidgetItem* Item(int index) const;
    // The check box of the item under the point, if the point is on it.
    QListWidgetItem* CheckBoxAt(const QPoint& point) const;
    void Toggle(QListWidgetItem* item);

    bool m_programChange = false;
};
