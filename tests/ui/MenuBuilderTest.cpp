/*
 * Tests how CMenuBuilder turns a bookmark tree into a popup menu: folders become submenus, other
 * nodes become command items, and FindObject looks a chosen command identifier up again under a
 * given root. The fixture builds one small tree in SetUp and owns it through TreePtr, so every
 * node is freed after each test. Identifiers run from kFirstCommand up to kLastCommand. A node
 * with ID -1 gets no item, and each BuildMenu call replaces the mapping of the build before it.
 * Nodes beyond the range get greyed items with identifier 0.
 */
#include "UiFixture.h"

#include "model/NodeLists.h"
#include "model/QbFolder.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "platform/afx/Menu.h"
#include "support/DialogScript.h"
#include "ui/MenuBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TreeDeleter
{
    // Frees the whole subtree, descendants first and then the node itself, so a unique_ptr needs
    // to own only the root.
    void operator()(CQbObject* node) const
    {
        DeleteDescendants(node);
        delete node;
    }
};
using TreePtr = std::unique_ptr<CQbObject, TreeDeleter>;

// Sets the ID before inserting. With nullptr as the second argument the node goes after the
// existing children, and the tests' menu positions depend on that order.
template <typename Node> Node* Add(CQbObject* folder, Node* node, std::int32_t id)
{
    node->SetID(id);
    folder->InsertChild(node, nullptr);
    return node;
}

class MenuBuilderTest : public testui::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_root->SetID(0);
        m_folder = Add(m_root.get(), new CQbFolder("フォルダ"), 10);
        m_first = Add(m_folder, new CQbURL("最初", "http://a/"), 11);
        m_second = Add(m_folder, new CQbURL("次 & 後", "http://b/"), 12);
        Add(m_root.get(), new CQbURL("番号なし", "http://c/"), -1);
        m_top = Add(m_root.get(), new CQbURL("上", "http://d/"), 20);
        Add(m_root.get(), new CQbSeparator("----"), 21);
        Add(m_root.get(), new CQbFolder("空"), 22);
    }

    static CString Caption(CMenu* menu, int position)
    {
        CString text;
        menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
        return text;
    }

    // Owns the whole tree. The raw pointers below point into it and stay valid only while the
    // fixture lives.
    TreePtr m_root {new CQbFolder("ブックマーク")};
    CQbObject* m_folder = nullptr;
    CQbObject* m_first = nullptr;
    CQbObject* m_second = nullptr;
    CQbObject* m_top = nullptr;
    // One builder for the whole test, so successive BuildMenu calls share and replace its
    // identifier mapping.
    CMenuBuilder m_builder;
};

TEST_F(MenuBuilderTest, ContainersBecomeSubMenusAndOtherNodesItems)
{
    std::unique_ptr<CMenu> menu(m_builder.BuildMenu(m_root.get()));
    ASSERT_TRUE(menu);
    // Four, not five: the node with ID -1 is left out of the menu.
    ASSERT_EQ(menu->GetMenuItemCount(), 4);
    CMenu* folder = menu->GetSubMenu(0);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Caption(menu.get(), 0), "フォルダ");
    ASSERT_EQ(folder->GetMenuItemCount(), 2);
    EXPECT_EQ(Caption(folder, 0), "最初");
    // A title's "&" is not taken for a mnemonic.
    EXPECT_EQ(Caption(folder, 1), "次 && 後");
    EXPECT_EQ(Caption(menu.get(), 1), "上");
    EXPECT_EQ(Caption(menu.get(), 2), "----");
    // An empty folder still becomes a submenu, with no items in it.
    ASSERT_NE(menu->GetSubMenu(3), nullptr);
    EXPECT_EQ(menu->GetSubMenu(3)->GetMenuItemCount(), 0);
    // Only command items are checked. Root positions 0 and 3 are submenus.
    for (UINT id : {folder->GetMenuItemID(0), folder->GetMenuItemID(1), menu->GetMenuItemID(1),
             menu->GetMenuItemID(2)}) {
        EXPECT_GE(id, CMenuBuilder::kFirstCommand);
        EXPECT_LE(id, CMenuBuilder::kLastCommand);
    }
}

TEST_F(MenuBuilderTest, ChosenItemLeadsBackToItsNode)
{
    std::unique_ptr<CMenu> menu(m_builder.BuildMenu(m_root.get()));
    const UINT secondId = menu->GetSubMenu(0)->GetMenuItemID(1);
    CDialogScript script;
    script.Choose(secondId);
    const UINT chosen = static_cast<UINT>(
        menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, Frame()));
    EXPECT_EQ(chosen, secondId);
    EXPECT_EQ(m_builder.FindObject(chosen, m_root.get()), m_second);
    EXPECT_EQ(m_builder.FindObject(menu->GetMenuItemID(1), m_root.get()), m_top);
    // The few identifiers this tree used lie far below kLastCommand, so nothing maps to it.
    EXPECT_EQ(m_builder.FindObject(CMenuBuilder::kLastCommand, m_root.get()), nullptr);
    // A null root finds nothing, even for an identifier that was handed out.
    EXPECT_EQ(m_builder.FindObject(secondId, nullptr), nullptr);
}

TEST_F(MenuBuilderTest, NodeRemovedAfterTheBuildIsNotHandedOut)
{
    std::unique_ptr<CMenu> menu(m_builder.BuildMenu(m_root.get()));
    const UINT secondId = menu->GetSubMenu(0)->GetMenuItemID(1);
    // The node is unlinked and freed after the build, so FindObject must not hand back the stale
    // pointer.
    m_folder->RemoveChildren({m_second});
    delete m_second;
    // A new node may even sit at the freed address: only the ID counts.
    Add(m_folder, new CQbURL("新しい", "http://e/"), 30);
    EXPECT_EQ(m_builder.FindObject(secondId, m_root.get()), nullptr);
    EXPECT_EQ(m_builder.FindObject(menu->GetSubMenu(0)->GetMenuItemID(0), m_root.get()), m_first);
}

TEST_F(MenuBuilderTest, EachBuildForgetsTheIdentifiersOfTheLastOne)
{
    std::unique_ptr<CMenu> first(m_builder.BuildMenu(m_root.get()));
    const UINT topId = first->GetMenuItemID(1);
    // Built from the subfolder alone, so its two URLs get the first identifiers anew.
    std::unique_ptr<CMenu> second(m_builder.BuildMenu(m_folder));
    ASSERT_EQ(second->GetMenuItemCount(), 2);
    EXPECT_EQ(m_builder.FindObject(second->GetMenuItemID(0), m_root.get()), m_first);
    // The top item's identifier means nothing now, or another node.
    EXPECT_NE(m_builder.FindObject(topId, m_root.get()), m_top);
}

TEST_F(MenuBuilderTest, IdentifiersStopShortOfTheClassLibrarysCommands)
{
    TreePtr big {new CQbFolder("多数")};
    // The range is inclusive, hence the +1. For example, kFirstCommand 100 and kLastCommand 109
    // give 10 usable identifiers.
    const int usable
        = static_cast<int>(CMenuBuilder::kLastCommand - CMenuBuilder::kFirstCommand) + 1;
    const int count = usable + 10;
    for (int i = 0; i < count; ++i)
        Add(big.get(), new CQbURL("項目", "http://x/"), 100000 + i);
    std::unique_ptr<CMenu> menu(m_builder.BuildMenu(big.get()));
    ASSERT_EQ(menu->GetMenuItemCount(), count);
    // The last usable item gets kLastCommand exactly, and it maps back to the node at that
    // position, ID 100000 + usable - 1.
    EXPECT_EQ(menu->GetMenuItemID(usable - 1), CMenuBuilder::kLastCommand);
    EXPECT_EQ(
        m_builder.FindObject(CMenuBuilder::kLastCommand, big.get())->GetID(), 100000 + usable - 1);
    for (int i = usable; i < count; ++i) {
        // Items past the range carry identifier 0 and are greyed, so they can never be chosen.
        EXPECT_EQ(menu->GetMenuItemID(i), 0u) << i;
        EXPECT_EQ(menu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    }
}

} // namespace
