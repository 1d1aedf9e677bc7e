/*
 * Presents a QComboBox as a combo box. Create records the style and decides from it whether the
 * box keeps an edit field. InsertString and DeleteString keep the field's text, and InsertString
 * also keeps the selected item. AddString finds a sorted place by a linear case-insensitive scan
 * before calling InsertString.
 */
#include "platform/ui/ComboBox.h"

#include "platform/text/QtText.h"
#include "platform/ui/ChildControl.h"

#include <QLineEdit>

CComboBox::CComboBox()
{
    // Editable until Create, matching the default style member CBS_DROPDOWN.
    setEditable(true);
    // NoInsert keeps Enter in the field from adding the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateChildControl(*this, *this, "ComboBox", style, rect, parent, id))
        return FALSE;
    m_style = style;
    setEditable(HasEditField());
    return TRUE;
}

int CComboBox::AddString(LPCSTR text)
{
    int index = count();
    if (m_style & CBS_SORT) {
        const CString added(text ? text : "");
        index = 0;
        CString item;
        // Stops at the first item that sorts after the text, so equal texts go after the existing
        // ones: adding "C" to "b", "d" gives index 1.
        while (index < count() && GetLBText(index, item) >= 0 && item.CompareNoCase(added) <= 0)
            ++index;
    }
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, LPCSTR text)
{
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return CB_ERR;
    // The edit field keeps its text: inserting into an empty list would
    // otherwise select the new item.
    const QString edit = currentText();
    const int selected = currentIndex();
    insertItem(index, ToQString(text ? text : ""));
    // Moves the selection along with its item: with item 2 selected, inserting at 1 selects 3,
    // while inserting at 3 leaves 2.
    setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
    if (isEditable())
        setEditText(edit);
    return index;
}

int CComboBox::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return CB_ERR;
    const QString edit = currentText();
    removeItem(index);
    if (isEditable())
        setEditText(edit);
    return count();
}

void CComboBox::ResetContent()
{
    clear();
    if (isEditable())
        setEditText(QString());
}

int CComboBox::GetCount() const
{
    return count();
}

int CComboBox::GetLBText(int index, CString& text) const
{
    if (index < 0 || index >= count()) {
        text.Empty();
        return CB_ERR;
    }
    text = FromQString(itemText(index));
    return text.GetLength();
}

int CComboBox::FindStringExact(int start, LPCSTR text) const
{
    const int total = count();
    if (total == 0)
        return CB_ERR;
    // A start outside the list searches from index 0. With 4 items and start 2, the order is 3, 0,
    // 1, 2.
    if (start < 0 || start >= total)
        start = -1;
    const CString wanted(text ? text : "");
    CString item;
    for (int step = 1; step <= total; ++step) {
        const int index = (start + step) % total;
        if (GetLBText(index, item) >= 0 && item.CompareNoCase(wanted) == 0)
            return index;
    }
    return CB_ERR;
}

int CComboBox::GetCurSel() const
{
    return currentIndex();
}

int CComboBox::SetCurSel(int index)
{
    if (index < -1 || index >= count())
        return CB_ERR;
    setCurrentIndex(index);
    // Setting index -1 can leave the field's text, so it is emptied here.
    if (index == -1 && isEditable())
        setEditText(QString());
    return index;
}

void CComboBox::GetWindowText(CString& text) const
{
    text = FromQString(currentText());
}

void CComboBox::SetWindowText(LPCSTR text)
{
    // Without an edit field the call changes nothing.
    if (isEditable())
        setEditText(ToQString(text ? text : ""));
}
