/*
 * Returns the default column lists and widths as literals, and formats settings key names with
 * CString::Format.
 */
#include "foundation/ConfigDefaults.h"

IntVector GetDefaultColumnIDs()
{
    return {9, 0, 1, 2, 5};
}

std::map<int, int> GetDefaultMainListWidths()
{
    // The keys match GetDefaultColumnIDs: score column 9 gets 30, and the other columns get 100.
    return {{9, 30}, {0, 100}, {1, 100}, {2, 100}, {5, 100}};
}

IntVector GetSearchListColumnIDs()
{
    return {15, 0, 1, 2};
}

IntVector GetResultListColumnIDs()
{
    return {5, 15, 0, 1, 2};
}

IntVector GetDefaultSearchTargetColumnIDs()
{
    return {0, 1, 10, 2};
}

IntVector GetDefaultSearchOptions()
{
    return {0, 1, 2};
}

CString FormatRecentFileKey(int slot)
{
    CString key;
    // Slot 3 gives "File3"; the slot is not checked against any range.
    key.Format("%s%d", "File", slot);
    return key;
}

CString FormatListWidthKey(const char* listName, int columnId)
{
    CString key;
    // The list name comes first, so "ResultList" and column 5 give "ResultListWidth5".
    key.Format("%sWidth%d", listName, columnId);
    return key;
}
