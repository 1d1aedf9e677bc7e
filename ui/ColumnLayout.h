// The report columns of a list of nodes: which catalogue columns it shows,
// in which display order, with which widths. The title column (id 0) is
// always the control's column 0, the one whose cell carries the node's icon,
// wherever it is displayed.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/text/CString.h"

#include <vector>

struct CColumnRecord
{
    int id = -1;
    // The control's column that shows it.
    int subItem = -1;
    // Below 1: no stored width.
    int width = -1;
    CString title;
    // 1 right, 0 left: the control's column format as it stands.
    int rightAligned = 0;
};

// The ids in the order of the control's columns: the title (id 0) first,
// the others as they stand.
IntVector TitleFirst(const IntVector& ids);

class CColumnLayout
{
public:
    int GetSize() const { return static_cast<int>(m_records.size()); }
    const CColumnRecord& GetAt(int position) const
    {
        return m_records[static_cast<std::size_t>(position)];
    }
    CColumnRecord& GetAt(int position) { return m_records[static_cast<std::size_t>(position)]; }
    void Add(const CColumnRecord& record) { m_records.push_back(record); }

    // In display order.
    IntVector GetColumnIDs() const;
    // The control's column order array.
    IntVector GetSubItems() const;
    // The ids in the order of the control's columns (TitleFirst).
    IntVector GetIDsInSubItemOrder() const { return TitleFirst(GetColumnIDs()); }
    // Not empty, and every id and sub-item is 0 or more.
    bool IsValid() const;
    // Null when absent.
    const CColumnRecord* FindByID(int id) const;
    const CColumnRecord* FindBySubItem(int subItem) const;
    // "" when invalid or absent.
    CString GetTitle(int id) const;
    // -1 when invalid or absent.
    int GetWidth(int id) const;
    int GetAlignment(int id) const;
    int GetIDOfSubItem(int subItem) const;
    int GetSubItemOfID(int id) const;
    // Puts the records in the order of the sub-items; a list that names a
    // sub-item the layout lacks, or not all of them, leaves it unchanged.
    void ReorderBySubItems(const IntVector& subItems);
    void Clear() { m_records.clear(); }

    // Layouts are equal when they show the same ids in the same order.
    bool operator==(const CColumnLayout& other) const
    {
        return GetColumnIDs() == other.GetColumnIDs();
    }
    bool operator!=(const CColumnLayout& other) const { return !(*this == other); }

private:
    std::vector<CColumnRecord> m_records;
};
