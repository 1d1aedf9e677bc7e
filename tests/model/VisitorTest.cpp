/*
 * Tests the two visitors that a node fills by calling Accept. CQbOperationVisitor sets flags for
 * the operations a node allows. CQbIconVisitor sets the image, overlay and folder flag used to
 * draw it. The fixture builds one tree holding a favorite, a folder, a separator, a virtual
 * folder, and aliases both at the root and inside the virtual folder. In each pair of aliases, one
 * has a target and one does not. OperationsOf packs the fifteen operation flags into an array in
 * the column order named above the case table, so each case is compared in one step.
 */
#include "model/QbFolder.h"
#include "model/QbIconVisitor.h"
#include "model/QbLink.h"
#include "model/QbOperationVisitor.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Flags = std::array<int, 15>;

// A fresh visitor is used for each node, so no flag is left over from an earlier visit. Index 7 of
// the result is hasURL.
Flags OperationsOf(CQbObject* node)
{
    CQbOperationVisitor visitor;
    node->Accept(visitor);
    return {visitor.canCut, visitor.canCopy, visitor.canDelete, visitor.canEditProperties,
        visitor.canBrowse, visitor.canDrag, visitor.canShowTarget, visitor.hasURL, visitor.canCheck,
        visitor.canCreateShortcut, visitor.canPasteInto, visitor.canRefresh, visitor.canSort,
        visitor.canDropInto, visitor.canCreateInside};
}

// One document: a root with every kind, and a virtual folder holding
// generated results.
class VisitorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        favorite = AddChild(root.get(), new CQbURL("fav", "http://fav/"));
        folder = AddChild(root.get(), new CQbFolder("folder", "http://folder/"));
        separator = AddChild(root.get(), new CQbSeparator("sep", "http://sep/"));
        virtualFolder = AddChild(root.get(), new CQbVirtualFolder("virtual"));
        linked = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
        // An alias counts as linked only after it gets both an original and the linked flag. The
        // unlinked aliases get neither.
        linked->SetOriginal(favorite);
        linked->SetLinked(true);
        unlinked = AddChild(root.get(), new CQbLink(BROKEN_LINK_TITLE));
        // These aliases inside the virtual folder stand for generated results. Their rows show
        // that they can be copied but not cut, deleted, dragged or given a shortcut.
        generated = AddChild(virtualFolder, new CQbLink(BROKEN_LINK_TITLE));
        generated->SetOriginal(favorite);
        generated->SetLinked(true);
        generatedUnlinked = AddChild(virtualFolder, new CQbLink(BROKEN_LINK_TITLE));
    }

    TreePtr root {new CQbFolder("root", "http://root/")};
    CQbObject* favorite = nullptr;
    CQbObject* folder = nullptr;
    CQbObject* separator = nullptr;
    CQbObject* virtualFolder = nullptr;
    CQbLink* linked = nullptr;
    CQbLink* unlinked = nullptr;
    CQbLink* generated = nullptr;
    CQbLink* generatedUnlinked = nullptr;
};

// By the table, only the virtual folder can refresh. Only linked aliases and the virtual folder
// can show a target. The separator allows the same operations as a favorite. The root cannot be
// cut, copied, deleted or dragged.
TEST_F(VisitorTest, OperationsAllowedForEachKind)
{
    // cut copy delete edit browse drag showTarget hasURL check shortcut
    // pasteInto refresh sort dropInto createInside
    struct Case
    {
        const char* what;
        CQbObject* node;
        Flags flags;
    } cases[] = {
        {"favorite", favorite, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"folder", folder, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1}},
        {"root", root.get(), {0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1}},
        {"linked alias", linked, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"unlinked alias", unlinked, {1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"generated alias", generated, {0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"generated unlinked alias", generatedUnlinked,
            {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"virtual folder", virtualFolder, {1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0}},
        {"separator", separator, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OperationsOf(c.node), c.flags) << c.what;
}

// hasURL follows the check URL when the URL is empty. An alias follows its target, so it loses and
// regains the flag together with the favorite.
TEST_F(VisitorTest, HasUrlFollowsTheCheckUrlOrUrl)
{
    favorite->SetURL("");
    EXPECT_EQ(OperationsOf(favorite)[7], 0);
    EXPECT_EQ(OperationsOf(linked)[7], 0);
    favorite->SetCheckURL("http://checked/");
    EXPECT_EQ(OperationsOf(favorite)[7], 1);
    EXPECT_EQ(OperationsOf(linked)[7], 1);
    folder->SetURL("");
    root->SetURL("");
    separator->SetURL("");
    // Folders, the root and separators have no check URL here, so an empty URL clears the flag for
    // them.
    EXPECT_EQ(OperationsOf(folder)[7], 0);
    EXPECT_EQ(OperationsOf(root.get())[7], 0);
    EXPECT_EQ(OperationsOf(separator)[7], 0);
}

// A visit overwrites every flag rather than combining them. Root allows sorting, but after the
// favorite's visit canSort is 0.
TEST_F(VisitorTest, OneVisitorOverASelectionDescribesTheLastNode)
{
    CQbOperationVisitor visitor;
    root->Accept(visitor);
    EXPECT_EQ(visitor.canDelete, 0);
    favorite->Accept(visitor);
    EXPECT_EQ(visitor.canDelete, 1);
    EXPECT_EQ(visitor.canSort, 0);
}

// operator== and PrintTo let EXPECT_EQ compare two icons and print them when they differ.
struct Icon
{
    int image;
    int overlay;
    int isFolder;
    bool operator==(const Icon& other) const
    {
        return image == other.image && overlay == other.overlay && isFolder == other.isFolder;
    }
};

void PrintTo(const Icon& icon, std::ostream* os)
{
    *os << "{" << icon.image << ", " << icon.overlay << ", " << icon.isFolder << "}";
}

// Every node kind is expected to give selectedImage 1, so IconOf checks it on each call.
Icon IconOf(CQbObject* node)
{
    CQbIconVisitor visitor;
    node->Accept(visitor);
    EXPECT_EQ(visitor.selectedImage, 1);
    return {visitor.image, visitor.overlay, visitor.isFolder};
}

TEST_F(VisitorTest, IconsAndStateOverlays)
{
    EXPECT_EQ(IconOf(favorite), (Icon {3, 0, 0}));
    favorite->SetState(STATE_ERROR);
    favorite->SetPropertyString("PATH", "/saved/page.html", "");
    // Setting a PATH property changes the favorite's image. The error state adds an overlay.
    EXPECT_EQ(IconOf(favorite), (Icon {4, 4, 0}));
    // Through the alias, the target's saved page and state.
    EXPECT_EQ(IconOf(linked), (Icon {6, 4, 0}));

    folder->SetState(STATE_UPDATED);
    // The folder reports isFolder 1. Its state gives an overlay, and its image stays 0.
    EXPECT_EQ(IconOf(folder), (Icon {0, 1, 1}));
    virtualFolder->SetState(STATE_TIMEOUT);
    EXPECT_EQ(IconOf(virtualFolder), (Icon {0, 6, 0}));
    separator->SetState(STATE_DOWNLOADING);
    EXPECT_EQ(IconOf(separator), (Icon {3, 3, 0}));
    // A state value outside the named ones gives no overlay.
    separator->SetState(7);
    EXPECT_EQ(IconOf(separator), (Icon {3, 0, 0}));

    EXPECT_EQ(IconOf(unlinked), (Icon {5, 0, 0}));
    CQbLink aliasOfFolder;
    aliasOfFolder.SetOriginal(folder);
    aliasOfFolder.SetLinked(true);
    // An alias of a folder reports isFolder 0. It takes the folder's overlay from the updated
    // state set above.
    EXPECT_EQ(IconOf(&aliasOfFolder), (Icon {2, 1, 0}));
}

} // namespace
