/*
 * Implements the layout's queries over a record vector kept in display order. Lookups scan
 * linearly by id or sub-item. The title, width and alignment getters answer only for a valid
 * layout, while the id and sub-item conversions skip that check. TitleFirst derives the control's
 * column order from an id list in display order.
 */
#include "ui/ColumnLayout.h"

#include <algorithm>

IntVector CColumnLayout::GetColumnIDs() const
{
    IntVector ids;
    for (const CColumnRecord& record : m_records)
        ids.push_back(record.id);
    return ids;
}

IntVector CColumnLayout::GetSubItems() const
{
    IntVector subItems;
    for (const CColumnRecord& record : m_records)
        subItems.push_back(record.subItem);
    return subItems;
}

IntVector TitleFirst(const IntVector& ids)
{
    IntVector order = ids;
    // Only the first 0 moves. Rotating the range up to and including it shifts the ids before it
    // right by one, so {3,0,5} becomes {0,3,5}. Without a 0 the copy comes back unchanged.
    const auto title = std::find(order.begin(), order.end(), 0);
    if (title != order.end())
        std::rotate(order.begin(), title, title + 1);
    return order;
}

bool CColumnLayout::IsValid() const
{
    // An empty layout is invalid, so each getter below then reports absence.
    return !m_records.empty()
        && std::all_of(m_records.begin(), m_records.end(),
            [](const CColumnRecord& record) { return record.id >= 0 && record.subItem >= 0; });
}

const CColumnRecord* CColumnLayout::FindByID(int id) const
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
        [id](const CColumnRecord& record) { return record.id == id; });
    return found == m_records.end() ? nullptr : &*found;
}

const CColumnRecord* CColumnLayout::FindBySubItem(int subItem) const
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
        [subItem](const CColumnRecord& record) { return record.subItem == subItem; });
    return found == m_records.end() ? nullptr : &*found;
}

CString CColumnLayout::GetTitle(int id) const
{
    const CColumnRecord* record = IsValid() ? FindByID(id) : nullptr;
    return record ? record->title : CString();
}

int CColumnLayout::GetWidth(int id) const
{
    const CColumnRecord* record = IsValid() ? FindByID(id) : nullptr;
    return record ? record->width : -1;
}

int CColumnLayout::GetAlignment(int id) const
{
    const CColumnRecord* record = IsValid() ? FindByID(id) : nullptr;
    // The stored 1 or 0 is returned as is, and -1 lets callers tell absence from left alignment.
    return record ? record->rightAligned : -1;
}

int CColumnLayout::GetIDOfSubItem(int subItem) const
{
    // No IsValid check here, so a record with a negative id can still be returned.
    const CColumnRecord* record = FindBySubItem(subItem);
    return record ? record->id : -1;
}

int CColumnLayout::GetSubItemOfID(int id) const
{
    const CColumnRecord* record = FindByID(id);
    return record ? record->subItem : -1;
}

void CColumnLayout::ReorderBySubItems(const IntVector& subItems)
{
    // The result is built in a separate vector so that every early return leaves m_records as it
    // was. For example, sub-items {2,0,1} over records with sub-items 0, 1 and 2 put the record of
    // sub-item 2 first.
    if (subItems.size() != m_records.size())
        return;
    std::vector<CColumnRecord> reordered;
    for (int subItem : subItems) {
        const CColumnRecord* record = FindBySubItem(subItem);
        if (!record)
            return;
        reordered.push_back(*record);
    }
    m_records = std::move(reordered);
}
