// A combo box whose list is a history kept in the profile: items under the
// keys "<prefix>0", "<prefix>1", ... of a section, the newest first, and the
// last window text under a key of its own.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/text/CString.h"
#include "platform/ui/ComboBox.h"

class CHistoryCombo : public CComboBox
{
public:
    // The item keys of positions 0 to 999 are the history's.
    static constexpr int kMaximumPositions = 1000;

    // Without `sorted` the list keeps the history's order.
    explicit CHistoryCombo(BOOL sorted = FALSE);
    // Creates the control, dropping CBS_SORT unless the combo is sorted.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Reads the history (nothing with an empty section or prefix) and
    // returns the last text read.
    CString LoadHistory(
        LPCSTR section, LPCSTR keyPrefix, BOOL keepLast = TRUE, LPCSTR lastKey = nullptr);
    // Puts the text (blanks trimmed) on top, dropping an equal item (without
    // ASCII case) further down and items past the maximum; selects it. Its
    // index.
    int AddToHistory(const CString& text);
    // Writes the list, and with `addCurrent` first adds the window text.
    void SaveHistory(BOOL addCurrent = TRUE);
    // Empties the list and deletes its profile keys.
    void ClearHistory();
    // Appends the texts; optionally selects the first.
    void SetHistory(const CStringVector& texts, BOOL selectFirst = FALSE);
    void SetMaxHistoryItems(int maximum);
    int GetMaxHistoryItems() const { return m_maximum; }
    // Adds the window text; with `onlyNonEmpty` only a text that is not empty.
    void StoreValue(BOOL onlyNonEmpty = TRUE);

    CString GetSection() const { return m_section; }
    CString GetKeyPrefix() const { return m_keyPrefix; }
    // The key of the last text: the last key, else the prefix, else "Last".
    CString GetLastKey() const;

private:
    CString ItemKey(int position) const;
    // Deletes the item keys from `first` on that still hold a value.
    void DeleteItemKeysFrom(int first);

    CString m_section;
    CString m_keyPrefix;
    CString m_lastKey;
    BOOL m_keepLast = TRUE;
    int m_maximum = 10;
    BOOL m_sorted;
};
