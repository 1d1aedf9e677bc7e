/*
 * Builds a popup menu from a document tree and maps each chosen command back to a node. BuildMenu
 * clears the command table, then AddItems walks the containers depth first and hands out command
 * identifiers in order. FindObject looks up the node ID a command stands for and searches the tree
 * for it again.
 */
#include "ui/MenuBuilder.h"

#include "model/NodeLists.h"
#include "model/QbObject.h"
#include "platform/afx/Menu.h"

namespace {

// A title's "&" is shown as it stands, not taken for a mnemonic.
CString MenuCaption(const CQbObject& node)
{
    CString caption = node.GetDisplayTitle();
    caption.Replace("&", "&&");
    return caption;
}

} // namespace

CMenu* CMenuBuilder::BuildMenu(const CQbObject* container)
{
    m_ids.clear();
    m_nextCommand = kFirstCommand;
    auto* menu = new CMenu;
    if (!menu->CreatePopupMenu()) {
        delete menu;
        return nullptr;
    }
    AddItems(*menu, container);
    return menu;
}

void CMenuBuilder::AddItems(CMenu& menu, const CQbObject* container)
{
    // A null container, or one without a child list, gives an empty menu.
    const std::vector<CQbObject*>* children = container ? container->GetChildren() : nullptr;
    if (!children)
        return;
    // Counts only inserted entries, so skipped nodes leave no gap in the positions.
    UINT position = 0;
    for (CQbObject* child : *children) {
        // A node without an ID cannot be found again.
        if (child->GetID() == -1)
            continue;
        if (child->GetChildren()) {
            CMenu popup;
            // A sub-menu that cannot be made drops that container and everything below it.
            if (!popup.CreatePopupMenu())
                continue;
            AddItems(popup, child);
            // The popup now belongs to the menu.
            HMENU handle = popup.Detach();
            menu.InsertMenu(position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(handle),
                MenuCaption(*child));
        } else if (m_nextCommand <= kLastCommand) {
            m_ids[m_nextCommand] = child->GetID();
            menu.InsertMenu(
                position, MF_BYPOSITION | MF_STRING, m_nextCommand++, MenuCaption(*child));
        } else {
            menu.InsertMenu(
                position, MF_BYPOSITION | MF_STRING | MF_GRAYED, 0, MenuCaption(*child));
        }
        ++position;
    }
}

CQbObject* CMenuBuilder::FindObject(UINT commandId, CQbObject* root) const
{
    auto found = m_ids.find(commandId);
    // A command of no item of the last build, or a null root, gives null without searching.
    if (found == m_ids.end() || !root)
        return nullptr;
    // Searches the root and its descendants; the first node with the ID wins.
    for (CQbObject* node : GetObjectAndDescendants(root)) {
        if (node->GetID() == found->second)
            return node;
    }
    return nullptr;
}
