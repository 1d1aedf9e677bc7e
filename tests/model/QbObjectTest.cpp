/*
 * Checks the node classes CQbURL, CQbFolder, CQbSeparator and CQbLink through CQbObject, with the
 * clock fixed by SetTimeForTesting so that constructors taking the current time give known values.
 * The tests cover construction defaults, the seven texts kept in one shared block, and text sizes
 * on either side of 65,535 bytes. They check that child list edits either succeed whole or change
 * nothing. They cover aliases, which forward to their target only while linked, along with
 * cloning, attribute comparison, descriptions of a node's place in the tree, state names, and the
 * order and depth handling of DeleteDescendants.
 */
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "platform/time/WinTime.h"

#include "NodeFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Fixes the current time at 1500000000 for each test and gives the real clock back afterwards, by
// passing nullopt, so that other tests are not affected.
class QbObjectTest : public testing::Test
{
protected:
    void SetUp() override { SetTimeForTesting(1500000000); }
    void TearDown() override { SetTimeForTesting(std::nullopt); }
};

TEST_F(QbObjectTest, ConstructorTakesNowOnlyForZeroAddAndModifyTimes)
{
    // Zero add and modify times are replaced by the fixed current time, while zero update and
    // visit times stay zero; an unsaved node's ID is -1.
    CQbURL fresh("t", "http://a/", "c", 0, 0, 0, 0, 0);
    EXPECT_EQ(fresh.GetAddTime(), 1500000000);
    EXPECT_EQ(fresh.GetModifyTime(), 1500000000);
    EXPECT_EQ(fresh.GetUpdateTime(), 0);
    EXPECT_EQ(fresh.GetVisitTime(), 0);
    EXPECT_EQ(fresh.GetID(), -1);
    EXPECT_EQ(fresh.GetMethod(), METHOD_DEFAULT);
    EXPECT_EQ(fresh.GetState(), STATE_NORMAL);
    EXPECT_EQ(fresh.GetRank(), 0);
    EXPECT_EQ(fresh.GetCheckOption(), "");

    // Nonzero times and the visit count are kept as given.
    CQbFolder stored("f", "", "", 100, 200, 300, 400, 5);
    EXPECT_EQ(stored.GetAddTime(), 100);
    EXPECT_EQ(stored.GetModifyTime(), 200);
    EXPECT_EQ(stored.GetUpdateTime(), 300);
    EXPECT_EQ(stored.GetVisitTime(), 400);
    EXPECT_EQ(stored.GetVisitCount(), 5);
    EXPECT_EQ(stored.GetType(), OBJECT_TYPE_FOLDER);
    EXPECT_EQ(CQbSeparator().GetType(), OBJECT_TYPE_SEPARATOR);
    EXPECT_EQ(CQbLink().GetType(), OBJECT_TYPE_LINK);
    EXPECT_EQ(fresh.GetType(), OBJECT_TYPE_URL);
}

TEST_F(QbObjectTest, SettersStoreWithoutTouchingTheModifyTime)
{
    CQbURL node("t", "u", "c", 10, 20, 0, 0, 0);
    node.SetTitle("new");
    node.SetRank(7);
    node.SetCheckMessage("m");
    // Setting the title, rank and check message leaves the modify time at 20.
    EXPECT_EQ(node.GetModifyTime(), 20);
    EXPECT_EQ(node.GetDisplayTitle(), "new");
    // With no check URL, GetCheckURLOrURL falls back to the URL.
    EXPECT_EQ(node.GetCheckURLOrURL(), "u");
    node.SetCheckURL("checked");
    EXPECT_EQ(node.GetCheckURLOrURL(), "checked");
    // A plain favorite is persistent, is its own target, and has no child list at all.
    EXPECT_TRUE(node.IsPersistent());
    EXPECT_EQ(node.GetTarget(), &node);
    EXPECT_EQ(node.GetChildren(), nullptr);
}

TEST_F(QbObjectTest, EachTextKeepsItsValueWhateverTheOthersDo)
{
    // The seven texts share one block of memory: a change of one, to any
    // length or to nothing, leaves the others as they were.
    struct Text
    {
        std::function<void(CQbObject&, const CString&)> set;
        std::function<CString(const CQbObject&)> get;
    };
// Token pasting builds a setter and getter pair for each text name, so the loop below treats all
// seven alike.
#define QUIBEL_TEXT(name)                                                                          \
    Text                                                                                           \
    {                                                                                              \
        [](CQbObject& node, const CString& value) { node.Set##name(value); },                      \
            [](const CQbObject& node) { return node.Get##name(); }                                 \
    }
    const Text texts[]
        = {QUIBEL_TEXT(Title), QUIBEL_TEXT(URL), QUIBEL_TEXT(Comment), QUIBEL_TEXT(CheckURL),
            QUIBEL_TEXT(CheckMessage), QUIBEL_TEXT(CheckOption), QUIBEL_TEXT(Option)};
#undef QUIBEL_TEXT
    // The cases are an empty text, a double-byte text, 70,000 bytes (past the 65,535-byte size), a
    // text with an embedded NUL built through std::string so that its length is 3, and a short
    // text.
    const CString values[]
        = {"", "表ソ", CString(std::string(70000, 'x')), CString(std::string("a\0b", 3)), "z"};
    CQbURL node;
    std::vector<CString> expected(std::size(texts));
    // After each single set, all seven texts are read, so a change in one length that moves
    // another text's bytes would show.
    for (const CString& value : values) {
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            texts[i].set(node, value);
            expected[i] = value;
            for (std::size_t k = 0; k < std::size(texts); ++k)
                EXPECT_EQ(texts[k].get(node), expected[k]) << i << " set, " << k << " read";
        }
    }
    // A copy keeps its own texts.
    TreePtr copy(node.Clone());
    node.SetTitle("changed");
    EXPECT_EQ(copy->GetTitle(), "z");
    EXPECT_EQ(copy->GetOption(), "z");
}

// Texts of up to 65,535 bytes in all keep shorter offsets than longer ones:
// a node on either side of that size, made with its texts, read from a file
// with them beside it, changed into the other size and copied, reads back
// every text.
TEST_F(QbObjectTest, TextsReadBackOnEitherSideOfTheShortOffsetsSize)
{
    for (const std::size_t total : {65534u, 65535u, 65536u, 65537u}) {
        // The other texts add up to 5 bytes ("ab", "c", "d", "e"), so the total is exact: for
        // 65,535 the title has 65,530 bytes.
        const std::string title(total - 5, 'x');
        // The order of the array is the order in which the checks below read the texts: title,
        // URL, comment, check URL, check message, check option, option.
        const std::string_view texts[CNodeTexts::FieldCount] = {title, "ab", "", "c", "", "d", "e"};
        // The block is declared before the node built over it, so it outlives that node.
        std::vector<char> storage(CNodeTexts::BlockSize(texts));
        // Built from stored values and texts laid out in an outside block, as when a node is read
        // from a file; made is built through the constructor and setters instead.
        CQbURL stored(CStoredValues(), texts, storage.data());
        CQbURL made(CString(title), "ab", "");
        made.SetCheckURL("c");
        made.SetCheckOption("d");
        made.SetOption("e");
        for (CQbObject* node : {static_cast<CQbObject*>(&stored), static_cast<CQbObject*>(&made)}) {
            EXPECT_EQ(node->GetTitle(), CString(title)) << total;
            EXPECT_EQ(node->GetURL(), "ab") << total;
            EXPECT_EQ(node->GetComment(), "") << total;
            EXPECT_EQ(node->GetCheckURL(), "c") << total;
            EXPECT_EQ(node->GetCheckOption(), "d") << total;
            EXPECT_EQ(node->GetOption(), "e") << total;
            // Two bytes more or fewer cross the size the other way.
            node->SetURL(total <= 65535 ? "abcd" : "");
            TreePtr copy(node->Clone());
            for (const CQbObject* read :
                std::initializer_list<const CQbObject*> {node, copy.get()}) {
                EXPECT_EQ(read->GetTitle(), CString(title)) << total;
                EXPECT_EQ(read->GetURL(), total <= 65535 ? "abcd" : "") << total;
                EXPECT_EQ(read->GetOption(), "e") << total;
            }
        }
    }
}

TEST_F(QbObjectTest, InsertChildrenPutsTheBlockInFrontOfTheGivenChild)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* a = AddChild(root.get(), new CQbURL("a"));
    CQbObject* b = AddChild(root.get(), new CQbURL("b"));
    CQbObject* x = new CQbURL("x");
    CQbObject* y = new CQbURL("y");
    // x and y are inserted together in front of b, so {a, b} becomes {a, x, y, b}; each gets root
    // as parent and the indexes are renumbered, putting y at 2.
    ASSERT_TRUE(root->InsertChildren({x, y}, b));
    EXPECT_EQ(*root->GetChildren(), (CQbObjectVector {a, x, y, b}));
    EXPECT_EQ(x->GetParent(), root.get());
    EXPECT_EQ(y->GetIndex(), 2);

    // A missing or foreign `before` appends.
    CQbURL outsider("o");
    CQbObject* z = new CQbURL("z");
    // The return value is true in both cases: the node is appended rather than refused.
    ASSERT_TRUE(root->InsertChild(z, &outsider));
    CQbObject* w = new CQbURL("w");
    ASSERT_TRUE(root->InsertChild(w, nullptr));
    EXPECT_EQ(*root->GetChildren(), (CQbObjectVector {a, x, y, b, z, w}));
    // GetNextChild gives nullptr after the last child and for a node that is not a child.
    EXPECT_EQ(root->GetNextChild(b), z);
    EXPECT_EQ(root->GetNextChild(w), nullptr);
    EXPECT_EQ(root->GetNextChild(&outsider), nullptr);
    // A node without a parent has index -1.
    EXPECT_EQ(outsider.GetIndex(), -1);
    EXPECT_EQ(root->GetIndex(), -1);
}

TEST_F(QbObjectTest, InsertChildrenRefusesWithoutChangingAnything)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* sub = AddChild(root.get(), new CQbFolder("sub"));
    CQbObject* placed = AddChild(sub, new CQbURL("placed"));
    CQbURL leaf("leaf");
    CQbURL free1("free1");
    CQbURL free2("free2");

    struct Case
    {
        const char* what;
        CQbObject* container;
        CQbObjectVector nodes;
    } cases[] = {
        {"a node without a child list", &leaf, {&free1}},
        {"an empty list", sub, {}},
        {"a node that still has a parent", sub, {&free1, placed}},
        {"a node listed twice", sub, {&free1, &free1}},
        {"the container itself", sub, {&free1, sub}},
        {"an ancestor of the container", sub, {root.get()}},
    };
    // The child list is copied before each attempt; leaf has none, so only the parents are
    // compared for it.
    for (const Case& c : cases) {
        const CQbObjectVector* children = c.container->GetChildren();
        const CQbObjectVector before = children ? *children : CQbObjectVector {};
        EXPECT_FALSE(c.container->InsertChildren(c.nodes, nullptr)) << c.what;
        if (children) {
            EXPECT_EQ(*children, before) << c.what;
        }
        // free1 comes first in several cases, so it must stay without a parent even when a later
        // node is what makes the call fail; all checks come before any change.
        EXPECT_EQ(free1.GetParent(), nullptr) << c.what;
        // Inserting an ancestor would make a cycle; root must stay parentless.
        EXPECT_EQ(root->GetParent(), nullptr) << c.what;
    }
}

TEST_F(QbObjectTest, RemoveChildrenDetachesWithoutDeleting)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* a = AddChild(root.get(), new CQbURL("a"));
    // b and d get owners of their own, since once detached they are no longer deleted as root's
    // children.
    TreePtr b(AddChild(root.get(), new CQbURL("b")));
    CQbObject* c = AddChild(root.get(), new CQbURL("c"));
    TreePtr d(AddChild(root.get(), new CQbURL("d")));

    ASSERT_TRUE(root->RemoveChildren({d.get(), b.get()}));
    EXPECT_EQ(*root->GetChildren(), (CQbObjectVector {a, c}));
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(d->GetParent(), nullptr);

    // An empty list succeeds on a folder but fails on a leaf, which has no child list.
    EXPECT_TRUE(root->RemoveChildren({}));
    // One node of the list is not a child: nothing happens.
    EXPECT_FALSE(root->RemoveChildren({a, b.get()}));
    // The failed call with a non-child leaves a attached too: removal is all or nothing.
    EXPECT_EQ(a->GetParent(), root.get());
    EXPECT_EQ(root->GetChildren()->size(), 2u);
    CQbURL leaf("leaf");
    EXPECT_FALSE(leaf.RemoveChildren({}));
}

TEST_F(QbObjectTest, ReorderChildrenTakesOnlyAPermutation)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* a = AddChild(root.get(), new CQbURL("a"));
    CQbObject* b = AddChild(root.get(), new CQbURL("b"));
    CQbObject* c = AddChild(root.get(), new CQbURL("c"));
    CQbURL outsider("o");

    // Lists that are too short, too long, hold a duplicate, or hold a foreign node are refused,
    // and the order stays {a, b, c}.
    for (const CQbObjectVector& wrong : {CQbObjectVector {a, b}, CQbObjectVector {a, b, c, a},
             CQbObjectVector {a, a, b}, CQbObjectVector {a, b, &outsider}}) {
        EXPECT_FALSE(root->ReorderChildren(wrong));
        EXPECT_EQ(*root->GetChildren(), (CQbObjectVector {a, b, c}));
    }
    ASSERT_TRUE(root->ReorderChildren({c, a, b}));
    EXPECT_EQ(*root->GetChildren(), (CQbObjectVector {c, a, b}));
    // A valid reorder renumbers the indexes, putting a at 1.
    EXPECT_EQ(a->GetIndex(), 1);
    EXPECT_FALSE(outsider.ReorderChildren({}));
}

// A favorite and two aliases aimed at it; the aliases are linked.
class AliasTest : public QbObjectTest
{
protected:
    void SetUp() override
    {
        // Runs the base setup first, so the clock is fixed before the nodes take any times.
        QbObjectTest::SetUp();
        favorite
            = AddChild(root.get(), new CQbURL("Foo", "http://foo/", "comment", 10, 20, 30, 40, 3));
        alias = AddChild(
            root.get(), new CQbLink("own title", "own url", "own comment", 1, 2, 3, 4, 5));
        alias->SetOriginal(favorite);
        alias->SetLinked(true);
    }

    // root owns favorite and alias, and goes with the fixture.
    TreePtr root {new CQbFolder("root")};
    CQbObject* favorite = nullptr;
    CQbLink* alias = nullptr;
};

TEST_F(AliasTest, LinkedAliasForwardsEveryAttributeToItsTarget)
{
    // The display title is the target's title with a fixed suffix; the other attributes come
    // straight from the target.
    EXPECT_EQ(alias->GetDisplayTitle(), "Fooへのショートカット");
    EXPECT_EQ(alias->GetTitle(), "Foo");
    EXPECT_EQ(alias->GetURL(), "http://foo/");
    EXPECT_EQ(alias->GetVisitCount(), 3);
    EXPECT_EQ(alias->GetTarget(), favorite);
    EXPECT_TRUE(IsAlias(alias));

    // Setters called on a linked alias change the favorite.
    alias->SetRank(5);
    alias->SetTitle("Bar");
    alias->SetCheckURL("http://moved/");
    alias->SetPropertyString("USER", "me", "");
    EXPECT_EQ(favorite->GetRank(), 5);
    EXPECT_EQ(favorite->GetTitle(), "Bar");
    EXPECT_EQ(favorite->GetUser(), "me");
    EXPECT_EQ(alias->GetCheckURLOrURL(), "http://moved/");
    EXPECT_EQ(alias->GetDisplayTitle(), "Barへのショートカット");

    // The alias keeps its own ID and place.
    alias->SetID(42);
    EXPECT_EQ(favorite->GetID(), -1);
    EXPECT_EQ(alias->GetIndex(), 1);

    // StoreOriginalID copies the target's current ID: -1 before the favorite has an ID, and 7
    // after.
    alias->StoreOriginalID();
    EXPECT_EQ(alias->GetOriginalID(), -1);
    favorite->SetID(7);
    alias->StoreOriginalID();
    EXPECT_EQ(alias->GetOriginalID(), 7);
}

TEST_F(AliasTest, UnlinkedAliasShowsItsOwnFieldsAndIgnoresChanges)
{
    // An alias whose title is BROKEN_LINK_TITLE and which has no target shows a fixed message as
    // its display title.
    CQbLink broken(BROKEN_LINK_TITLE, "", "", 0, 0, 0, 0, 0);
    EXPECT_EQ(broken.GetDisplayTitle(), "リンク先が取得できません");
    EXPECT_EQ(broken.GetURL(), "");
    // Without a link, the setters have no effect on the alias's own fields either.
    broken.SetTitle("changed");
    broken.SetRank(9);
    broken.SetPropertyString("PATH", "/p", "");
    EXPECT_EQ(broken.GetTitle(), BROKEN_LINK_TITLE);
    EXPECT_EQ(broken.GetRank(), 0);
    EXPECT_EQ(broken.GetCheckOption(), "");
    EXPECT_EQ(broken.GetTarget(), nullptr);
    // With no target there is nothing to copy, so CloneShallow returns nullptr.
    EXPECT_EQ(broken.CloneShallow(), nullptr);
    EXPECT_TRUE(IsAlias(&broken));

    // Aimed but not linked: still its own fields.
    alias->SetLinked(false);
    EXPECT_EQ(alias->GetTitle(), "own title");
    EXPECT_EQ(alias->GetDisplayTitle(), "own title");
    // CopyAttributes changes nothing on an unlinked alias, and the target pointer stays.
    alias->CopyAttributes(favorite);
    EXPECT_EQ(alias->GetURL(), "own url");
    EXPECT_EQ(alias->GetOriginal(), favorite);
}

// Whether a value is set answers as reading the value would, through the
// list's keys, escapes and empty values, and through an alias to its target.
TEST_F(AliasTest, HasPropertyValueAgreesWithReadingTheValue)
{
    // Only a non-empty value under the exact key PATH counts. "PATH" with no bar, lowercase or
    // longer keys, and a PATH hidden inside USER's value by an escaped comma do not count.
    // "PATH|\," holds a single comma, so it counts. With two PATH entries the first, empty one
    // wins.
    struct Case
    {
        const char* options;
        bool hasPath;
    } cases[] = {
        {"", false},
        {"PATH|/p", true},
        {"PATH|", false},
        {"PATH", false},
        {"XPATH|/p,PATHS|/q", false},
        {"path|/p", false},
        {"USER|me,PATH|/p", true},
        {"PATH|,USER|me", false},
        {"PATH|\\,", true},
        {"USER|a\\,PATH|/p", false},
        {"PATH|,PATH|/p", false},
    };
    for (const Case& c : cases) {
        favorite->SetCheckOption(c.options);
        EXPECT_EQ(favorite->HasPropertyValue("PATH"), c.hasPath) << c.options;
        // Each case also checks the answer against reading the path.
        EXPECT_EQ(favorite->HasPropertyValue("PATH"), !favorite->GetPath().IsEmpty()) << c.options;
        EXPECT_EQ(alias->HasPropertyValue("PATH"), c.hasPath) << c.options;
    }
    // Unlinked, the alias answers from its own check option, which holds no PATH.
    alias->SetLinked(false);
    EXPECT_FALSE(alias->HasPropertyValue("PATH"));
}

// Whether a node has an address to check or open answers as reading the
// addresses would, for each kind and through an alias to its target.
TEST_F(AliasTest, HasCheckURLOrURLAgreesWithReadingTheAddresses)
{
    CQbObject* folder = AddChild(root.get(), new CQbFolder("folder"));
    CQbObject* separator = AddChild(root.get(), new CQbSeparator);
    const struct
    {
        const char* url;
        const char* checkUrl;
    } cases[] = {{"", ""}, {"http://a/", ""}, {"", "http://check/"}, {"http://a/", "http://b/"}};
    for (const auto& c : cases) {
        // Folders and separators go through the same URL and check URL cases as a favorite.
        for (CQbObject* node : {favorite, folder, separator}) {
            node->SetURL(c.url);
            node->SetCheckURL(c.checkUrl);
            EXPECT_EQ(node->HasCheckURLOrURL(), !node->GetCheckURLOrURL().IsEmpty())
                << node->GetTitle() << " " << c.url << " " << c.checkUrl;
        }
        EXPECT_EQ(alias->HasCheckURLOrURL(), !favorite->GetCheckURLOrURL().IsEmpty()) << c.url;
    }
    // Unlinked, an alias answers from its own address.
    alias->SetLinked(false);
    // The alias's own URL set in SetUp is "own url", so it counts as an address once the link is
    // off.
    EXPECT_TRUE(alias->HasCheckURLOrURL());
    EXPECT_EQ(alias->GetCheckURLOrURL(), "own url");
}

TEST_F(AliasTest, EqualsComparesTargetsWhileDeepEqualsComparesTheAliasesThemselves)
{
    CQbLink* other = AddChild(
        root.get(), new CQbLink("other own title", "own url", "own comment", 1, 2, 3, 4, 5));
    other->SetOriginal(favorite);
    other->SetLinked(true);
    // Equals on two linked aliases compares their common target; DeepEquals compares their own
    // titles, which differ.
    EXPECT_TRUE(alias->Equals(other));
    EXPECT_FALSE(alias->DeepEquals(other));
    EXPECT_TRUE(alias->IsLinked());
    EXPECT_TRUE(other->IsLinked());

    other->SetLinked(false);
    CQbLink* twin = static_cast<CQbLink*>(alias->Clone());
    TreePtr twinOwner(twin);
    // A clone compares deep-equal until it is aimed at another node; an alias is never deep-equal
    // to its target, in either order, nor to nullptr.
    EXPECT_TRUE(alias->DeepEquals(twin));
    twin->SetOriginal(other);
    EXPECT_FALSE(alias->DeepEquals(twin));
    EXPECT_FALSE(alias->DeepEquals(favorite));
    EXPECT_FALSE(favorite->DeepEquals(alias));
    EXPECT_FALSE(alias->DeepEquals(nullptr));
}

TEST_F(AliasTest, CloneOfAnAliasKeepsItsTargetAndCloneShallowCopiesTheTarget)
{
    alias->SetID(3);
    alias->SetOriginalID(11);
    TreePtr copy(alias->Clone());
    CQbLink* link = dynamic_cast<CQbLink*>(copy.get());
    ASSERT_NE(link, nullptr);
    // The clone gets ID -1 but keeps the target, the link and OriginalID 11, and takes the same
    // parent pointer.
    EXPECT_EQ(link->GetID(), -1);
    EXPECT_EQ(link->GetOriginal(), favorite);
    EXPECT_TRUE(link->IsLinked());
    EXPECT_EQ(link->GetOriginalID(), 11);
    EXPECT_EQ(link->GetParent(), root.get());
    // The parent is cleared before the copy's owner deletes it.
    link->SetParent(nullptr);

    // For a linked alias, CloneShallow copies the target: a URL node titled Foo, not a link.
    TreePtr target(alias->CloneShallow());
    EXPECT_EQ(target->GetType(), OBJECT_TYPE_URL);
    EXPECT_EQ(target->GetTitle(), "Foo");
    target->SetParent(nullptr);
}

TEST_F(AliasTest, CheckOriginalLinksOnlyATargetThatIsPresent)
{
    // A target found in the tree stays linked.
    EXPECT_EQ(alias->CheckOriginalInTree(root.get()), 3);
    EXPECT_TRUE(alias->IsLinked());
    EXPECT_EQ(alias->GetOriginal(), favorite);

    CQbURL elsewhere("elsewhere");
    // A list without the target unlinks the alias and clears its target.
    EXPECT_EQ(alias->CheckOriginal({&elsewhere}), 1);
    EXPECT_FALSE(alias->IsLinked());
    EXPECT_EQ(alias->GetOriginal(), nullptr);

    TreePtr folder(new CQbFolder("f"));
    // A folder is refused as a target, so the alias still has no leaf target.
    EXPECT_FALSE(alias->SetOriginal(folder.get()));
    EXPECT_FALSE(alias->IsTargetLeaf());
    EXPECT_EQ(alias->CheckOriginalInTrees({root.get(), folder.get(), root.get()}), 4);
    EXPECT_TRUE(alias->IsLinked());
    EXPECT_TRUE(alias->SetOriginal(favorite));
    EXPECT_TRUE(alias->IsTargetLeaf());
}

// IDs 1 to 4 are set so that the clone can be seen to reset every one of them to -1.
TEST_F(QbObjectTest, CloneOfAFolderCopiesTheSubtreeWithFreshIds)
{
    TreePtr root(new CQbFolder("root"));
    CQbObject* folder = AddChild(root.get(), new CQbFolder("folder"));
    folder->SetID(1);
    CQbObject* favorite = AddChild(folder, new CQbURL("fav", "http://f/"));
    favorite->SetID(2);
    CQbObject* sub = AddChild(folder, new CQbFolder("sub"));
    sub->SetID(3);
    AddChild(sub, new CQbSeparator("sep"))->SetID(4);

    TreePtr copy(folder->Clone());
    EXPECT_TRUE(copy->DeepEquals(folder));
    EXPECT_EQ(copy->GetID(), -1);
    // The copy points at root as its parent, yet root's list still holds only the original folder.
    EXPECT_EQ(copy->GetParent(), root.get());
    EXPECT_EQ(root->GetChildren()->size(), 1u);
    const CQbObjectVector& children = *copy->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_NE(children[0], favorite);
    for (CQbObject* child : children) {
        EXPECT_EQ(child->GetID(), -1);
        EXPECT_EQ(child->GetParent(), copy.get());
    }
    ASSERT_EQ(children[1]->GetChildren()->size(), 1u);
    CQbObject* separator = children[1]->GetChildren()->front();
    EXPECT_EQ(separator->GetID(), -1);
    EXPECT_EQ(separator->GetParent(), children[1]);
    EXPECT_EQ(separator->GetType(), OBJECT_TYPE_SEPARATOR);
    copy->SetParent(nullptr);

    TreePtr shallow(folder->CloneShallow());
    // CloneShallow copies the folder with an empty child list, so Equals holds but DeepEquals,
    // which compares children, does not.
    EXPECT_TRUE(shallow->GetChildren()->empty());
    EXPECT_TRUE(shallow->Equals(folder));
    EXPECT_FALSE(shallow->DeepEquals(folder));
    shallow->SetParent(nullptr);
}

TEST_F(QbObjectTest, AttributesEqualSeesEveryAttributeButIdAndParent)
{
    using Change = void (*)(CQbObject&);
    const std::vector<std::pair<const char*, Change>> changes = {
        {"Title", [](CQbObject& n) { n.SetTitle("x"); }},
        {"URL", [](CQbObject& n) { n.SetURL("x"); }},
        {"Comment", [](CQbObject& n) { n.SetComment("x"); }},
        {"AddTime", [](CQbObject& n) { n.SetAddTime(1); }},
        {"ModifyTime", [](CQbObject& n) { n.SetModifyTime(1); }},
        {"UpdateTime", [](CQbObject& n) { n.SetUpdateTime(1); }},
        {"VisitTime", [](CQbObject& n) { n.SetVisitTime(1); }},
        {"VisitCount", [](CQbObject& n) { n.SetVisitCount(1); }},
        {"Rank", [](CQbObject& n) { n.SetRank(1); }},
        {"Score", [](CQbObject& n) { n.SetScore(1); }},
        {"CheckURL", [](CQbObject& n) { n.SetCheckURL("x"); }},
        {"CheckCode", [](CQbObject& n) { n.SetCheckCode(1); }},
        {"CheckSize", [](CQbObject& n) { n.SetCheckSize(1); }},
        {"CheckMessage", [](CQbObject& n) { n.SetCheckMessage("x"); }},
        {"State", [](CQbObject& n) { n.SetState(1); }},
        {"Method", [](CQbObject& n) { n.SetMethod(1); }},
        {"CheckOption", [](CQbObject& n) { n.SetCheckOption("A|1"); }},
        {"Option", [](CQbObject& n) { n.SetOption("x"); }},
    };
    CQbURL original("t", "u", "c", 10, 20, 30, 40, 5);
    // Each change on its own must break AttributesEqual and Equals, while the ID of 99 never does.
    for (const auto& [name, change] : changes) {
        CQbURL changed("t", "u", "c", 10, 20, 30, 40, 5);
        changed.SetID(99);
        EXPECT_TRUE(changed.AttributesEqual(&original)) << name;
        change(changed);
        EXPECT_FALSE(changed.AttributesEqual(&original)) << name;
        EXPECT_FALSE(changed.Equals(&original)) << name;

        // CopyAttributes takes every one of them back, the ID stays.
        changed.CopyAttributes(&original);
        EXPECT_TRUE(changed.Equals(&original)) << name;
        EXPECT_EQ(changed.GetID(), 99) << name;
    }
    CQbSeparator separator("t", "u", "c", 10, 20, 30, 40, 5);
    // A separator with the same attributes is AttributesEqual but not Equals, so Equals sees more
    // than the attributes, such as the kind of node.
    EXPECT_TRUE(separator.AttributesEqual(&original));
    EXPECT_FALSE(separator.Equals(&original));
}

TEST_F(QbObjectTest, StatusTextPathAndCountsDescribeThePlaceInTheTree)
{
    TreePtr root(new CQbFolder("R"));
    CQbObject* work = AddChild(root.get(), new CQbFolder("Work"));
    CQbObject* inner = AddChild(work, new CQbFolder("F"));
    CQbObject* a = AddChild(inner, new CQbURL("A", "http://a/"));
    AddChild(inner, new CQbURL("B"));
    AddChild(inner, new CQbURL("C"));
    AddChild(work, new CQbURL("D"));

    // A folder's status shows its title in brackets, then direct children over all descendants:
    // Work has F and D directly, and F, A, B, C and D below it, giving 2/5.
    EXPECT_EQ(work->GetStatusText(), "「Work」  2/5 ");
    EXPECT_EQ(a->GetStatusText(), "「A」 http://a/");
    EXPECT_EQ(work->GetDescendantCount(), 5);
    // A leaf has no descendant count: -1.
    EXPECT_EQ(a->GetDescendantCount(), -1);
    // With true, the path ends with the node itself; with false it holds only the ancestors, which
    // for root is empty.
    EXPECT_EQ(a->GetPathString(true), "R/Work/F/A");
    EXPECT_EQ(a->GetPathString(false), "R/Work/F");
    EXPECT_EQ(root->GetPathString(false), "");
    EXPECT_EQ(root->GetPathString(true), "R");

    a->SetID(8);
    // Level is the depth below the root (A is at 3), and Children is -1 for a leaf.
    EXPECT_EQ(a->Dump(), "ID=8, Title=A, URL=http://a/, Comment=, Level=3, Children=-1");
    EXPECT_EQ(work->Dump(), "ID=-1, Title=Work, URL=, Comment=, Level=1, Children=2");

    CQbLink link("L");
    link.SetOriginal(a);
    link.SetOriginalID(8);
    char pointer[32];
    // The alias dump ends with its target pointer in %p form, so the expected text is built the
    // same way.
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(a));
    EXPECT_EQ(link.Dump(),
        CString("ID=-1, Title=L, URL=, Comment=, Level=0, Children=-1, OriginalID=8, pOriginal=")
            + pointer);
}

TEST_F(QbObjectTest, StateNamesAndFlagTests)
{
    const std::pair<std::int32_t, const char*> names[] = {
        {0, "通常"},
        {1, "更新"},
        {2, "チェック中"},
        {3, "ダウンロード中"},
        {4, "エラー"},
        {5, "タイムアウト"},
        {6, "不明"},
        {-1, "不明"},
    };
    // States 6 and -1 both fall outside the named ones and give the same fallback name.
    for (const auto& [state, name] : names)
        EXPECT_EQ(GetStateName(state), name) << state;
    EXPECT_TRUE(IsNormalOrUpdated(0));
    EXPECT_TRUE(IsNormalOrUpdated(1));
    EXPECT_FALSE(IsNormalOrUpdated(2));
    EXPECT_FALSE(IsNormalOrUpdated(4));

    CQbURL node;
    // GET together with REGEX matches both the request mask and the judge mask but not HEAD.
    node.SetMethod(METHOD_GET | METHOD_REGEX);
    EXPECT_TRUE(HasMethodFlag(&node, METHOD_REQUEST_MASK));
    EXPECT_FALSE(HasMethodFlag(&node, METHOD_HEAD));
    EXPECT_TRUE(HasMethodFlag(&node, METHOD_JUDGE_MASK));
    EXPECT_FALSE(IsAlias(&node));
}

// Records the order in which nodes are deleted.
class CTracedURL : public CQbURL
{
public:
    CTracedURL(const char* name, std::vector<std::string>& log)
        : CQbURL(name)
        , m_log(log)
    {
    }
    // Logs the title as the node is deleted.
    ~CTracedURL() override { m_log.push_back(GetTitle().Str()); }

private:
    // The log is held by reference, so it must outlive the node.
    std::vector<std::string>& m_log;
};

class CTracedFolder : public CQbFolder
{
public:
    CTracedFolder(const char* name, std::vector<std::string>& log)
        : CQbFolder(name)
        , m_log(log)
    {
    }
    // Logs the title as the folder is deleted, after anything its own destruction deletes first.
    ~CTracedFolder() override { m_log.push_back(GetTitle().Str()); }

private:
    std::vector<std::string>& m_log;
};

TEST_F(QbObjectTest, DeleteDescendantsDeletesEachChildAfterItsOwnDescendants)
{
    std::vector<std::string> log;
    // root is a local object, since only its descendants are deleted.
    CQbFolder root("root");
    CQbObject* f1 = AddChild(&root, new CTracedFolder("f1", log));
    AddChild(f1, new CTracedURL("a", log));
    CQbObject* f2 = AddChild(f1, new CTracedFolder("f2", log));
    AddChild(f2, new CTracedURL("b", log));
    AddChild(&root, new CTracedURL("c", log));

    DeleteDescendants(&root);
    EXPECT_TRUE(root.GetChildren()->empty());
    // Each child is deleted after its own descendants, and children go in list order: a and f2's b
    // before f2, then f1, then c.
    EXPECT_EQ(log, (std::vector<std::string> {"a", "b", "f2", "f1", "c"}));

    CQbURL leaf("leaf");
    // A leaf and nullptr are both accepted with no effect.
    DeleteDescendants(&leaf);
    DeleteDescendants(nullptr);
}

TEST_F(QbObjectTest, DeleteDescendantsCopesWithAVeryDeepTree)
{
    // Built from the bottom up, so that no insertion walks a long ancestor chain.
    CQbObject* chain = new CQbFolder("deepest");
    // Gives 200,001 folders in one chain, deep enough that deleting with one recursive call per
    // level could run out of stack.
    for (int i = 0; i < 200000; ++i) {
        CQbObject* above = new CQbFolder("deep");
        // The node being inserted into is new and has no parent, so each insertion's ancestor
        // check is short.
        above->InsertChild(chain, nullptr);
        chain = above;
    }
    TreePtr root(new CQbFolder("root"));
    ASSERT_TRUE(root->InsertChild(chain, nullptr));
    DeleteDescendants(root.get());
    EXPECT_TRUE(root->GetChildren()->empty());
}

} // namespace
