/*
 * Tests the process-wide object clipboard. It covers cut and copy modes, the cut mark it sets and
 * clears on its source view, and what counts as content. It also covers how the clipboard lets go
 * of a view or a document that goes away, and the node copies and aliases it hands out. The two
 * fake views record each mark and clear call the clipboard makes on them, as a call name followed
 * by the node names, and the tests compare those strings.
 */
#include "model/ObjectHolder.h"
#include "model/QbLink.h"

#include "DocumentFixture.h"

namespace {

class ObjectClipboardTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        a = AddChild(doc.GetRoot(), new CQbURL("a"));
        b = AddChild(doc.GetRoot(), new CQbURL("b"));
        doc.InsertObjects({a, b});
    }

    // A reference to the single shared instance rather than a clipboard made for each test.
    CObjectClipboard& buffer = CObjectClipboard::Instance();
    CTestDocument doc;
    CFakeEditable tree {&doc};
    CFakeEditable list {&doc};
    CQbObject* a = nullptr;
    CQbObject* b = nullptr;
};

TEST_F(ObjectClipboardTest, ACopyAfterACutTakesTheCutMarkAway)
{
    // The cut marks a on the tree.
    buffer.Cut(&tree, {a});
    EXPECT_EQ((Strings {"mark(a,)"}), tree.calls);
    EXPECT_EQ(buffer.GetMode(), CObjectClipboard::MODE_CUT);
    EXPECT_EQ(buffer.GetDocument(), &doc);

    // Switching to a copy first clears the earlier cut's mark on the tree; the copy itself asks
    // nothing of the list.
    buffer.Copy(&list, {b});
    EXPECT_EQ((Strings {"mark(a,)", "clear(a,)"}), tree.calls);
    EXPECT_TRUE(list.calls.empty());
    EXPECT_EQ(buffer.GetMode(), CObjectClipboard::MODE_COPY);
    EXPECT_EQ(buffer.GetObjects(), CQbObjectVector {b});
    EXPECT_EQ(buffer.GetSourceEditable(), &list);

    // A copy has no mark to take away.
    buffer.ClearCutMark();
    EXPECT_TRUE(list.calls.empty());
}

TEST_F(ObjectClipboardTest, ContentNeedsASourceAndANode)
{
    EXPECT_FALSE(buffer.HasContent());
    // An empty node list is no content.
    buffer.Copy(&tree, {});
    EXPECT_FALSE(buffer.HasContent());
    // Nodes without a source view are no content either.
    buffer.Set(nullptr, {a}, CObjectClipboard::MODE_COPY);
    EXPECT_FALSE(buffer.HasContent());
    buffer.Copy(&tree, {a});
    EXPECT_TRUE(buffer.HasContent());
    buffer.Clear();
    EXPECT_FALSE(buffer.HasContent());
    EXPECT_EQ(buffer.GetDocument(), nullptr);
}

TEST_F(ObjectClipboardTest, AViewThatGoesTakesItsCutAlongButLeavesACopy)
{
    // Another view going changes nothing.
    buffer.Copy(&tree, {a});
    // Releasing a view that is not the source leaves the source in place.
    buffer.ReleaseSource(&list);
    EXPECT_EQ(buffer.GetSourceEditable(), &tree);

    // A copy outlives its view: the nodes and the document stay, and only the source is dropped.
    buffer.ReleaseSource(&tree);
    EXPECT_TRUE(buffer.HasContent());
    EXPECT_EQ(buffer.GetMode(), CObjectClipboard::MODE_COPY);
    EXPECT_EQ(buffer.GetSourceEditable(), nullptr);
    EXPECT_EQ(buffer.GetDocument(), &doc);
    // CopyFor returns fresh nodes that the caller must delete.
    const CQbObjectVector copies = buffer.CopyFor(&doc);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->GetTitle(), "a");
    DeleteObjects(copies);
    // The next cut has no earlier mark to take away from the gone view.
    buffer.Cut(&list, {b});
    EXPECT_TRUE(tree.calls.empty());

    // A cut's look was on the view: the cut goes with it, and nothing is
    // asked of the view any more.
    buffer.ReleaseSource(&list);
    EXPECT_FALSE(buffer.HasContent());
    EXPECT_EQ(buffer.GetMode(), CObjectClipboard::MODE_EMPTY);
    // The cut's node b is no longer held, and the list's calls end at the mark, so no clear was
    // sent to the view that went.
    EXPECT_FALSE(IsObjectHeld(b));
    EXPECT_EQ((Strings {"mark(b,)"}), list.calls);

    // A copy without its view still goes with its document.
    {
        CTestDocument other;
        CQbObject* c = AddChild(other.GetRoot(), new CQbURL("c"));
        other.InsertObjects({c});
        CFakeEditable view {&other};
        buffer.Copy(&view, {c});
        buffer.ReleaseSource(&view);
        ASSERT_TRUE(buffer.HasContent());
    }
    // Leaving the block destroyed the copy's document, which emptied the clipboard.
    EXPECT_FALSE(buffer.HasContent());
    EXPECT_EQ(buffer.GetDocument(), nullptr);
}

TEST_F(ObjectClipboardTest, EachPasteGetsCopiesOfItsOwn)
{
    CQbObject* folder = AddChild(doc.GetRoot(), new CQbFolder("folder"));
    CQbObject* inner = AddChild(folder, new CQbURL("inner"));
    CQbLink* alias = AddChild(folder, new CQbLink);
    alias->SetOriginal(inner);
    doc.InsertObjects({folder});
    buffer.Copy(&tree, {folder});

    CTestDocument other;
    for (CQuibelDocCore* target :
        {static_cast<CQuibelDocCore*>(&doc), static_cast<CQuibelDocCore*>(&other)}) {
        // Two calls for the same target give distinct copies without a parent, neither of them the
        // original folder.
        const CQbObjectVector first = buffer.CopyFor(target);
        const CQbObjectVector second = buffer.CopyFor(target);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_NE(first[0], second[0]);
        EXPECT_NE(first[0], folder);
        EXPECT_EQ(first[0]->GetParent(), nullptr);
        // Within the document an alias keeps its original; for another
        // document it stands for the copy.
        const CQbLink* copiedAlias = dynamic_cast<const CQbLink*>(first[0]->GetChildren()->back());
        ASSERT_NE(copiedAlias, nullptr);
        EXPECT_EQ(
            copiedAlias->GetOriginal(), target == &doc ? inner : first[0]->GetChildren()->front());
        DeleteObjects(first);
        DeleteObjects(second);
    }
    // MakeAliases points the aliases at the clipboard's own nodes, here the folder itself, not at
    // copies.
    const CQbObjectVector aliases = buffer.MakeAliases();
    ASSERT_EQ(aliases.size(), 1u);
    EXPECT_EQ(dynamic_cast<const CQbLink*>(aliases[0])->GetOriginal(), folder);
    DeleteObjects(aliases);
}

TEST_F(ObjectClipboardTest, TheBufferHoldsItsNodesForOtherParts)
{
    EXPECT_FALSE(IsObjectHeld(a));
    // Cutting holds a; b, never put in, is not held; Clear releases a.
    buffer.Cut(&tree, {a});
    EXPECT_TRUE(IsObjectHeld(a));
    EXPECT_FALSE(IsObjectHeld(b));
    buffer.Clear();
    EXPECT_FALSE(IsObjectHeld(a));
}

} // namespace
