// Opens the folder that a drag rests on: an item hovered for the delay is
// expanded, so a drop can reach the folders inside it.
#pragma once

#include "platform/ui/TreeCtrl.h"

#include <cstdint>

class CAutoExpander
{
public:
    static constexpr std::uint64_t kDelay = 800;

    explicit CAutoExpander(CTreeCtrl& tree)
        : m_tree(tree)
    {
    }

    // An item other than the remembered one starts a new wait; the same item
    // once the delay has passed loses the insert mark and is expanded, and
    // the next hover starts afresh. A null item changes nothing.
    void Hover(HTREEITEM item);
    void Reset();

private:
    CTreeCtrl& m_tree;
    HTREEITEM m_item = nullptr;
    // Tick count when the hover over the item began.
    std::uint64_t m_since = 0;
};
