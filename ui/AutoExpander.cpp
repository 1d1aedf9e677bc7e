/*
 * Times how long a drag hovers over one tree item by the tick count, and expands that item once
 * the hover reaches kDelay milliseconds.
 */
#include "ui/AutoExpander.h"

#include "platform/time/WinTime.h"

void CAutoExpander::Hover(HTREEITEM item)
{
    if (!item)
        return;
    const std::uint64_t now = GetTickCount64();
    if (item != m_item) {
        m_item = item;
        m_since = now;
        return;
    }
    if (now - m_since < kDelay)
        return;
    m_tree.SetInsertMark(nullptr);
    m_tree.Expand(item, TVE_EXPAND);
    Reset();
}

void CAutoExpander::Reset()
{
    m_item = nullptr;
    m_since = 0;
}
