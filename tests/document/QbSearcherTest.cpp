/*
 * Tests CQbSearcher against a fixed tree of folders, favorites and aliases. SetUp builds the tree
 * under root, points the searcher at root and picks the searched columns and states. Each test
 * then sets a keyword and option ids before calling Search, FindDuplicateURLs or FindBrokenLinks.
 * Results are compared as lists of the names that Named attached to each node, so every expected
 * list also fixes the order the searcher returns. Each test swaps the global column text source
 * for FakeColumnText and changes the save folder setting; TearDown restores both.
 */
#include "document/QbSearcher.h"
#include "document/ShellServices.h"
#include "foundation/QuibelConfig.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"

#include "DocumentFixture.h"
#include "support/TestEnvironment.h"

#include <fstream>

namespace {

// The columns the search dialog offers by default, as the list shows them.
CString FakeColumnText(const CQbObject& node, int column)
{
    // Column ids map to node getters: 0 is the title, 1 the address, 2 the comment and 10 the
    // check address. Any other id yields an empty text.
    switch (column) {
    case 0:
        return node.GetTitle();
    case 1:
        return node.GetURL();
    case 2:
        return node.GetComment();
    case 10:
        return node.GetCheckURL();
    default:
        return CString();
    }
}

// root (
//   F (f1 "Tokyo Tower", f2 "大阪城" with comment "ＳＴＡＴＩＯＮ", f3 in state 4),
//   G (g1 same address as f1, alias of f1),
//   V (a generated result standing for f1),
//   h1 "tokyo station", broken alias)
class SearcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The previous source is kept so TearDown can put it back, and later tests see the source
        // they had before.
        previousColumns = SetColumnTextSource(FakeColumnText);
        // Saved because TheSavedPageIsOneMoreTextWithOption2 points the save folder at a temporary
        // directory.
        savedSaveDir = CQuibelConfig::Instance().SaveDirPath;
        root = Named(new CQbFolder("root"), "root");
        F = AddChild(root, Named(new CQbFolder("F"), "F"));
        f1 = AddChild(F, Named(new CQbURL("Tokyo Tower", "http://tower.example/"), "f1"));
        f2 = AddChild(F, Named(new CQbURL("大阪城", "http://castle.example/"), "f2"));
        f2->SetComment("ＳＴＡＴＩＯＮ");
        f3 = AddChild(F, Named(new CQbURL("Kyoto", "http://kyoto.example/"), "f3"));
        // f3 is the only node in this state, which OnlyChosenStatesAreFound relies on.
        f3->SetState(STATE_ERROR);
        G = AddChild(root, Named(new CQbFolder("G"), "G"));
        g1 = AddChild(G, Named(new CQbURL("Tower again", "http://tower.example/"), "g1"));
        auto* alias = AddChild(G, Named(new CQbLink("alias"), "alias"));
        // The alias is set up as resolved, so searches and duplicate checks see f1's title,
        // address and state through it.
        alias->SetOriginal(f1);
        alias->SetLinked(true);
        // Results under V stand for f1, yet every expectation below leaves them out of searches
        // and duplicate lists.
        V = AddChild(root, Named(new CQbVirtualFolder("V"), "V"));
        auto* result = AddChild(V, Named(new CQbLink("result"), "result"));
        result->SetOriginal(f1);
        result->SetLinked(true);
        h1 = AddChild(root, Named(new CQbURL("tokyo station", "http://station.example/"), "h1"));
        // No original is ever set, which makes this the one broken alias FindBrokenLinks should
        // report.
        broken = AddChild(root, Named(new CQbLink("broken"), "broken"));

        searcher.location = root;
        searcher.columnIds = {0, 1, 10, 2};
        // Six state values from 0 to 5 are chosen, so state filters nothing until a test narrows
        // the list.
        searcher.states = {0, 1, 2, 3, 5, 4};
    }

    void TearDown() override
    {
        CQuibelConfig::Instance().SaveDirPath = savedSaveDir;
        SetColumnTextSource(previousColumns);
        // The tree was built outside any document, so the fixture frees every node below root and
        // then root itself.
        DeleteDescendants(root);
        delete root;
    }

    Strings Names(const CQbObjectVector& nodes)
    {
        Strings names;
        for (const CQbObject* node : nodes)
            names.push_back(NameOf(node));
        return names;
    }

    // The location, columns and states stay as SetUp or the test left them; only the keyword and
    // options change per call.
    Strings Search(const char* keyword, std::vector<int> options)
    {
        searcher.keyword = keyword;
        searcher.optionIds = std::move(options);
        return Names(searcher.Search());
    }

    CQbSearcher searcher;
    CQbObject* root = nullptr;
    CQbObject* F = nullptr;
    CQbObject* f1 = nullptr;
    CQbObject* f2 = nullptr;
    CQbObject* f3 = nullptr;
    CQbObject* G = nullptr;
    CQbObject* g1 = nullptr;
    CQbObject* V = nullptr;
    CQbObject* h1 = nullptr;
    CQbObject* broken = nullptr;

private:
    ColumnTextSource previousColumns;
    CString savedSaveDir;
};

TEST_F(SearcherTest, AConstructedSearcherIgnoresCaseAndSearchesChildrenOnly)
{
    CQbSearcher fresh;
    EXPECT_EQ(fresh.searchMode, 1);
    EXPECT_TRUE(fresh.ignoreCase);
    EXPECT_FALSE(fresh.includeAliases || fresh.searchPageText || fresh.useRegex);
    EXPECT_TRUE(fresh.Search().empty());
    EXPECT_TRUE(fresh.FindDuplicateURLs().empty());
}

TEST_F(SearcherTest, KeywordsAndOptions)
{
    // Option 0 searches subfolders, 1 includes aliases, 3 keeps letter case and 4 reads the
    // keyword as a regular expression. Without option 0, only the location and its direct children
    // are candidates, with the location listed first. Without option 1, aliases are left out,
    // broken or not.
    struct
    {
        const char* name;
        const char* keyword;
        std::vector<int> options;
        Strings found;
    } cases[] = {
        {"blank keyword: every candidate of a chosen state, the place first", "  ", {},
            {"root", "F", "G", "V", "h1"}},
        {"with subfolders, generated results left out", "", {0},
            {"root", "F", "f1", "f2", "f3", "G", "g1", "V", "h1"}},
        {"aliases with option 1", "", {0, 1},
            {"root", "F", "f1", "f2", "f3", "G", "g1", "alias", "V", "h1", "broken"}},
        {"letter case ignored", "TOKYO", {0}, {"f1", "h1"}},
        {"every word in some text", "tokyo  station", {0}, {"h1"}},
        {"words in different columns", "大阪 Ｓｔａｔｉｏｎ", {0}, {"f2"}},
        {"full-width letters ignore case too", "ｓｔａｔｉｏｎ", {0}, {"f2"}},
        {"letter case kept with option 3", "TOKYO", {0, 3}, {}},
        {"the address column", "castle.example", {0}, {"f2"}},
        {"regular expression", "^tokyo (tower|station)$", {0, 4}, {"f1", "h1"}},
        {"regular expression keeping case", "^tokyo", {0, 3, 4}, {"h1"}},
        {"an expression that does not compile finds nothing", "(tokyo", {0, 4}, {}},
        {"an alias matches through its original", "Tower", {0, 1}, {"f1", "g1", "alias"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Matches come back in depth-first tree order, not grouped by which column matched.
        EXPECT_EQ(Search(c.keyword, c.options), c.found);
    }
}

TEST_F(SearcherTest, OnlyChosenStatesAreFound)
{
    searcher.states = {STATE_ERROR};
    // Only f3 is in the error state at first.
    EXPECT_EQ(Search("", {0}), Strings {"f3"});
    // Putting f1 into the error state also brings in the alias, which reports f1's state.
    f1->SetState(STATE_ERROR);
    // A resolved alias reports its original's state.
    EXPECT_EQ(Search("", {0, 1}), (Strings {"f1", "f3", "alias"}));
}

TEST_F(SearcherTest, TheSavedPageIsOneMoreTextWithOption2)
{
    // The trailing '/' is removed again near the end to check that both spellings of the folder
    // work.
    const std::string folder = testenv::MakeTempFolder("save") + "/";
    CQuibelConfig::Instance().SaveDirPath = folder.c_str();
    // The keyword joins two pieces that the file splits with a line break and markup. The match
    // therefore goes by the page's extracted text, not its raw bytes.
    std::ofstream(folder + "page.html") << "<p>東京の\n夜景</p>\n";
    // PATH is resolved against the save folder set above.
    f3->SetPropertyString("PATH", "page.html", "");
    f2->SetPropertyString("PATH", "missing.html", "");
    // f2 is in state 0 and f3 in state 4, so these are the only favorites that can be found.
    searcher.states = {0, 4};

    EXPECT_EQ(Search("東京の夜景", {0, 2}), Strings {"f3"});
    EXPECT_EQ(Search("東京の夜景", {0}), Strings {});
    // A missing file counts as no text; the node's own texts still count.
    EXPECT_EQ(Search("大阪城", {0, 2}), Strings {"f2"});
    EXPECT_EQ(searcher.GetPageFileText(f2), CString());
    // A save folder set without its closing '/' holds the same file.
    CQuibelConfig::Instance().SaveDirPath = folder.substr(0, folder.size() - 1).c_str();
    EXPECT_EQ(Search("東京の夜景", {0, 2}), Strings {"f3"});
}

TEST_F(SearcherTest, DuplicateAddressesAreListedByAddress)
{
    // inVirtual shares f3's address but lies under V, where nodes are not counted as holders.
    AddChild(V, Named(new CQbURL("v", "http://kyoto.example/"), "inVirtual"));
    // This address differs from f1's only in letter case.
    AddChild(G, Named(new CQbURL("case", "HTTP://TOWER.EXAMPLE/"), "upper"));
    searcher.optionIds = {0};
    // FindDuplicateURLs is called directly here, so the flags are refreshed from optionIds first.
    searcher.UpdateOptionFlags();
    // f3's address is shared only inside the virtual folder; the upper-case
    // address is another address.
    EXPECT_EQ(Names(searcher.FindDuplicateURLs()), (Strings {"f1", "g1"}));
    // With aliases included, the alias carries f1's address and joins that group.
    searcher.optionIds = {0, 1};
    searcher.UpdateOptionFlags();
    // Equal addresses go by title (an alias has its original's), then by
    // place in the parent.
    EXPECT_EQ(Names(searcher.FindDuplicateURLs()), (Strings {"f1", "alias", "g1"}));
}

TEST_F(SearcherTest, BrokenAliasesAreFoundWithoutOption1)
{
    searcher.optionIds = {0};
    searcher.UpdateOptionFlags();
    // With no states and a keyword matching nothing, broken is still reported, so FindBrokenLinks
    // ignores both filters.
    searcher.states.clear();
    searcher.keyword = "nothing matches this";
    EXPECT_EQ(Names(searcher.FindBrokenLinks()), Strings {"broken"});
    searcher.optionIds.clear();
    searcher.UpdateOptionFlags();
    // Without option 0, only G and its direct children are looked at; its alias is resolved, so
    // nothing is broken there.
    searcher.location = G;
    EXPECT_TRUE(searcher.FindBrokenLinks().empty());
}

TEST_F(SearcherTest, WordsMatchAtCharacterBoundariesOnly)
{
    // "ソ" is 0x83 0x5C: its trail byte is a backslash that a byte search
    // would find.
    EXPECT_FALSE(searcher.WordMatches("\\", "ソ"));
    // An empty word matches any text.
    EXPECT_TRUE(searcher.WordMatches("", "anything"));
    // Full-width letters are compared ignoring case, and a word may match the start of longer
    // text.
    EXPECT_TRUE(searcher.WordMatches("ＡＢ", "ａｂｃ"));
}

} // namespace
