// The combo box control ("ComboBox") on QComboBox: a list of texts with an
// edit field (CBS_DROPDOWN) or without one (CBS_DROPDOWNLIST), sorted or in
// the order the texts came, with the control's own rules: AddString keeps a
// sorted list in order (without ASCII case) while InsertString puts the text
// where it is told, FindStringExact ignores ASCII case, and the window text
// is the edit field's text (or the selected item's without a field).
#pragma once

#include "platform/afx/AfxRes.h"
#include "platform/text/CString.h"
#include "platform/window/Wnd.h"

#include <QComboBox>

constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr int CB_ERR = -1;

class CComboBox : public QComboBox, public CWnd
{
public:
    CComboBox();
    QWidget* GetWindowWidget() const override { return const_cast<CComboBox*>(this); }

    // A child of `parent` at `rect` with the identifier `id`; FALSE when the
    // control exists or the parent has no widget.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    DWORD GetStyle() const { return m_style; }
    BOOL HasEditField() const { return (m_style & 0x3) == CBS_DROPDOWN; }

    // The index of the new item; CB_ERR for an index past the end.
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    // The number of items left; CB_ERR for an index outside the list.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    // The item's length; CB_ERR (and an empty text) outside the list.
    int GetLBText(int index, CString& text) const;
    // The first item from `start` + 1 on (round to the start) equal to the
    // text without ASCII case; -1 searches the whole list. CB_ERR for none.
    int FindStringExact(int start, LPCSTR text) const;
    int GetCurSel() const;
    // Selects the item and shows its text in the edit field; -1 clears the
    // selection and the field. CB_ERR outside the list.
    int SetCurSel(int index);

    // The edit field's text, or the selected item's without a field. They
    // stand for the window text of the control: CWnd's versions would give
    // the widget's title.
    void GetWindowText(CString& text) const;
    void SetWindowText(LPCSTR text);

private:
    DWORD m_style = CBS_DROPDOWN;
};
