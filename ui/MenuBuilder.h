// The popup menu of a document tree (the tray icon's bookmark menu): a
// sub-menu per container and an item per other node. Each item's command
// identifier stands for the node's ID, which is looked up in the tree again
// when the item is chosen, so a node deleted while the menu was open is never
// handed out.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <map>

class CMenu;
class CQbObject;

class CMenuBuilder
{
public:
    // The identifiers items take, in menu order; they stop short of the
    // class library's own commands. Nodes past the last are shown greyed.
    static constexpr UINT kFirstCommand = 50000;
    static constexpr UINT kLastCommand = 0xDFFF;

    // A new popup menu of the container's children (the caller owns it);
    // the identifiers of an earlier build are forgotten.
    CMenu* BuildMenu(const CQbObject* container);
    // The node below `root` (or `root` itself) whose ID the command stands
    // for; null for a command of no item of the last build or a node that is
    // no longer there.
    CQbObject* FindObject(UINT commandId, CQbObject* root) const;

private:
    void AddItems(CMenu& menu, const CQbObject* container);

    // Command identifier to node ID.
    std::map<UINT, std::int32_t> m_ids;
    UINT m_nextCommand = kFirstCommand;
};
