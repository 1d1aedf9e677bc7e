/*
 * Keeps a combo box's list as a newest-first history in the profile. LoadHistory must run first,
 * because it sets the section and prefix that AddToHistory, SaveHistory and ClearHistory use.
 * Without them, adding only appends and nothing is saved. Items live at the prefix plus their
 * position, so saving rewrites positions from 0 and deletes the keys that follow.
 */
#include "ui/HistoryCombo.h"

#include "platform/settings/AppProfile.h"
#include "platform/settings/RegistryStore.h"

#include <set>

CHistoryCombo::CHistoryCombo(BOOL sorted)
    : m_sorted(sorted)
{
}

BOOL CHistoryCombo::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // An unsorted history must keep its newest-first order, so the sort style is removed even when
    // the caller passed it.
    return CComboBox::Create(m_sorted ? style : (style & ~CBS_SORT), rect, parent, id);
}

CString CHistoryCombo::ItemKey(int position) const
{
    CString key;
    // Example: prefix "Find" and position 2 give the key "Find2".
    key.Format("%s%d", m_keyPrefix.GetString(), position);
    return key;
}

CString CHistoryCombo::GetLastKey() const
{
    if (!m_lastKey.IsEmpty())
        return m_lastKey;
    return m_keyPrefix.IsEmpty() ? CString("Last") : m_keyPrefix;
}

CString CHistoryCombo::LoadHistory(LPCSTR section, LPCSTR keyPrefix, BOOL keepLast, LPCSTR lastKey)
{
    if (!section || !*section || !keyPrefix || !*keyPrefix)
        return CString();
    m_section = section;
    m_keyPrefix = keyPrefix;
    m_keepLast = keepLast;
    m_lastKey = lastKey ? lastKey : "";
    CAppProfile& profile = AfxGetAppProfile();
    CString text;
    // Reading stops at the first empty key, so a gap ends the history, and at most m_maximum items
    // are read.
    for (int position = 0; position < m_maximum; ++position) {
        text = profile.GetProfileString(m_section, ItemKey(position), "");
        if (text.IsEmpty())
            break;
        AddString(text);
    }
    if (m_keepLast) {
        text = profile.GetProfileString(m_section, GetLastKey(), "");
        if (!text.IsEmpty()) {
            // A remembered text that is in the list gets selected; otherwise only a combo with an
            // edit field can show it.
            const int found = FindStringExact(-1, text);
            if (found != CB_ERR)
                SetCurSel(found);
            else if (HasEditField())
                SetWindowText(text);
        }
    }
    // With keepLast this is the last key's value; without it, it is whatever the loop read last,
    // which is empty when the loop stopped at a missing key.
    return text;
}

int CHistoryCombo::AddToHistory(const CString& text)
{
    if (m_section.IsEmpty() || m_keyPrefix.IsEmpty())
        return AddString(text);
    CString trimmed = text;
    trimmed.Trim();
    // Example: list {"b", "a"} and text " a " put "a" on top, giving {"a", "b", "a"}. The search
    // below then finds index 2 and removes it.
    InsertString(0, trimmed);
    // The same text further down goes: the history holds each text once.
    const int older = FindStringExact(0, trimmed);
    if (older > 0)
        DeleteString(older);
    // With the default maximum of 10, an eleventh item pushes the oldest one off the bottom.
    while (GetCount() > m_maximum)
        DeleteString(GetCount() - 1);
    SetCurSel(0);
    return 0;
}

void CHistoryCombo::SaveHistory(BOOL addCurrent)
{
    if (m_section.IsEmpty())
        return;
    if (addCurrent)
        StoreValue(TRUE);
    CAppProfile& profile = AfxGetAppProfile();
    CString item;
    for (int position = 0; position < GetCount(); ++position) {
        GetLBText(position, item);
        profile.WriteProfileString(m_section, ItemKey(position), item);
    }
    // Keys past the new count are deleted so that a list that shrank, say from 5 saved items to 3,
    // leaves no keys 3 and 4 for the next load to read back.
    DeleteItemKeysFrom(GetCount());
    if (m_keepLast) {
        CString current;
        GetWindowText(current);
        profile.WriteProfileString(m_section, GetLastKey(), current);
    }
}

void CHistoryCombo::DeleteItemKeysFrom(int first)
{
    // One look at the section finds the keys that hold a value, instead of
    // asking for all thousand positions.
    CAppProfile& profile = AfxGetAppProfile();
    std::vector<RegistryValue> values;
    CRegistryStore::EnumValues(profile.GetAppRegistryPath() + "\\" + m_section, values);
    std::set<CString> stored;
    for (const RegistryValue& value : values) {
        CString name = value.name;
        // Names are compared in lower case, so a stored key with other letter case still counts as
        // present.
        stored.insert(name.MakeLower());
    }
    for (int position = first; position < kMaximumPositions; ++position) {
        CString key = ItemKey(position);
        CString lower = key;
        // Only keys that exist and still hold text are written with null, which removes them.
        if (stored.count(lower.MakeLower()) && !profile.GetProfileString(m_section, key).IsEmpty())
            profile.WriteProfileString(m_section, key, nullptr);
    }
}

void CHistoryCombo::ClearHistory()
{
    // The list empties even without a section; the profile is touched only when a history was
    // loaded.
    ResetContent();
    if (m_section.IsEmpty())
        return;
    DeleteItemKeysFrom(0);
    AfxGetAppProfile().WriteProfileString(m_section, GetLastKey(), nullptr);
}

void CHistoryCombo::SetHistory(const CStringVector& texts, BOOL selectFirst)
{
    for (const CString& text : texts)
        AddString(text);
    if (selectFirst && GetCount() > 0)
        SetCurSel(0);
}

void CHistoryCombo::SetMaxHistoryItems(int maximum)
{
    m_maximum = maximum;
    // The count check ends the loop on an empty list, which matters for a maximum below 0. Profile
    // keys stay until the next save.
    while (GetCount() > m_maximum && GetCount() > 0)
        DeleteString(GetCount() - 1);
}

void CHistoryCombo::StoreValue(BOOL onlyNonEmpty)
{
    CString text;
    GetWindowText(text);
    text.Trim();
    if (onlyNonEmpty && text.IsEmpty())
        return;
    // AddToHistory trims again and applies the duplicate and maximum rules.
    AddToHistory(text);
}
