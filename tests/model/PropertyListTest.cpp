/*
 * Checks the text form of CPropertyList: entries written as "KEY|value" and joined by commas, with
 * a backslash before each comma inside a value. New keys are written in front and keys already
 * present change in place. The tests cover reading past pieces that are not entries, removal,
 * whole-number parsing, merging, double-byte characters whose second byte equals the backslash
 * code, and values that end in a backslash. Any change whose result would not read back is refused
 * and leaves the text as it was. The last test drives CQbURL's typed accessors, which read and
 * write its check option text in the same form.
 */
#include "model/PropertyList.h"
#include "model/QbURL.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Builds a list from raw text, so the case tables can be written as C strings; the Remove and
// Merge cases show that such text is kept as written, unreadable pieces included.
CPropertyList List(const char* text)
{
    return CPropertyList(CString(text));
}

TEST(PropertyListTest, NewKeysGoInFrontAndPresentKeysChangeInPlace)
{
    CPropertyList list;
    list.Set("OPTION", "o");
    list.Set("URL", "u");
    list.Set("TITLE", "t");
    // Each new key goes in front, so setting OPTION, then URL, then TITLE leaves TITLE first.
    EXPECT_EQ(list.GetText(), "TITLE|t,URL|u,OPTION|o");
    list.Set("URL", "v");
    EXPECT_EQ(list.GetText(), "TITLE|t,URL|v,OPTION|o");
    // An empty value keeps its entry, with nothing after the bar.
    list.Set("URL", "");
    EXPECT_EQ(list.GetText(), "TITLE|t,URL|,OPTION|o");
    // SetInt writes the number in decimal, sign included, and a new key goes in front as with Set.
    list.SetInt("N", -12);
    EXPECT_EQ(list.GetText(), "N|-12,TITLE|t,URL|,OPTION|o");

    CString value = "untouched";
    EXPECT_TRUE(list.Get("URL", value));
    EXPECT_EQ(value, "");
    // A found key overwrites the output, even with an empty value; a missing key leaves the output
    // as it was and returns false.
    value = "untouched";
    EXPECT_FALSE(list.Get("MISSING", value));
    EXPECT_EQ(value, "untouched");
}

TEST(PropertyListTest, CommasInsideValuesAreEscaped)
{
    CPropertyList list;
    list.Set("SEARCH", "a,b");
    EXPECT_EQ(list.GetText(), "SEARCH|a\\,b");
    // Leading and trailing commas are escaped too, so the escaped last comma of ",x," is followed
    // directly by the separator comma.
    list.Set("USER", ",x,");
    EXPECT_EQ(list.GetText(), "USER|\\,x\\,,SEARCH|a\\,b");
    CString value;
    ASSERT_TRUE(list.Get("SEARCH", value));
    EXPECT_EQ(value, "a,b");
    ASSERT_TRUE(list.Get("USER", value));
    EXPECT_EQ(value, ",x,");
    EXPECT_EQ(EscapeValue("a,b,"), "a\\,b\\,");
    // Only a backslash in front of a comma is dropped; one in front of any other character stays.
    EXPECT_EQ(UnescapeValue("a\\,b\\c"), "a,b\\c");
}

TEST(PropertyListTest, PiecesThatAreNotEntriesAreSkipped)
{
    struct Case
    {
        const char* text;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"abc|1,B|2", "abc", false, ""},
        {"abc|1,B|2", "B", true, "2"},
        {"K2|x,K|y", "K2", false, ""},
        {"K2|x,K|y", "K", true, "y"},
        {",,|x,K_|1,K|ok", "K", true, "ok"},
        {"A|1,B|x|y", "B", true, "x|y"},
        {"A|1,A|2", "A", true, "1"},
        {"AB|1", "A", false, ""},
        {"", "A", false, ""},
    };
    // Keys must be capital letters only, so "abc" and "K2" are never found and ",,|x" and "K_|1"
    // are skipped. A value runs to the next unescaped comma, so a second bar belongs to it. With a
    // duplicate key the first entry wins. A key must match whole, so "AB" does not answer for "A".
    // Empty text finds nothing.
    for (const Case& c : cases) {
        CString value;
        EXPECT_EQ(List(c.text).Get(c.key, value), c.found) << c.text << " " << c.key;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(PropertyListTest, RemoveTakesOneCommaWithTheEntry)
{
    struct Case
    {
        const char* text;
        const char* key;
        bool removed;
        const char* after;
    } cases[] = {
        {"TITLE|t,URL|u,OPTION|o", "URL", true, "TITLE|t,OPTION|o"},
        {"TITLE|t,OPTION|o", "OPTION", true, "TITLE|t"},
        {"TITLE|t,OPTION|o", "TITLE", true, "OPTION|o"},
        {"TITLE|t", "TITLE", true, ""},
        {"TITLE|t", "URL", false, "TITLE|t"},
        {"junk,A|1", "A", true, "junk"},
    };
    // A middle or first entry takes the comma after it, the last entry takes the one before it,
    // and a sole entry leaves empty text. A missing key returns false and changes nothing, and a
    // piece such as "junk" that is not an entry is left in place.
    for (const Case& c : cases) {
        CPropertyList list = List(c.text);
        EXPECT_EQ(list.Remove(c.key), c.removed) << c.text;
        EXPECT_EQ(list.GetText(), c.after) << c.text;
    }

    CPropertyList list = List("A|,B|1,C|");
    // RemoveIfEmpty removes only an entry whose value is empty; it returns false both for a filled
    // value and for an absent key.
    EXPECT_FALSE(list.RemoveIfEmpty("B"));
    EXPECT_TRUE(list.RemoveIfEmpty("A"));
    EXPECT_FALSE(list.RemoveIfEmpty("A"));
    EXPECT_EQ(list.GetText(), "B|1,C|");
    // RemoveKeys removes every listed key that is present but returns false when any is absent:
    // here X is missing, yet C and B still go.
    EXPECT_FALSE(list.RemoveKeys({"C", "X", "B"}));
    EXPECT_EQ(list.GetText(), "");
    list.SetText("A|1,B|2");
    EXPECT_TRUE(list.RemoveKeys({"B", "A"}));
}

TEST(PropertyListTest, GetIntReadsThirtyTwoBitNumbers)
{
    // A value is read as a 32-bit number: the leading space in " 42x" is skipped and the trailing
    // "x" ignored, "abc" and an empty value read as 0 yet count as found, and 99999999999 is
    // clamped to 2147483647.
    const CPropertyList list = List("A| 42x,B|-7,C|abc,D|99999999999,E|");
    struct Case
    {
        const char* key;
        bool found;
        int number;
    } cases[] = {
        {"A", true, 42},
        {"B", true, -7},
        {"C", true, 0},
        {"D", true, 2147483647},
        {"E", true, 0},
        {"F", false, 0},
    };
    for (const Case& c : cases) {
        // The 99 is overwritten in every case, even for the missing F, which reads back as 0; Get,
        // by contrast, leaves its output alone when the key is missing.
        int number = 99;
        EXPECT_EQ(list.GetInt(c.key, number), c.found) << c.key;
        EXPECT_EQ(number, c.number) << c.key;
    }
}

TEST(PropertyListTest, MergeTakesTheOtherEntriesInFront)
{
    CPropertyList list = List("B|9,C|3");
    // The other list's entries go in front, in their own order, and this list's entries with the
    // same keys are dropped: B|9 gives way to B|2.
    list.Merge("A|1,B|2");
    EXPECT_EQ(list.GetText(), "A|1,B|2,C|3");

    list.Merge("");
    EXPECT_EQ(list.GetText(), "A|1,B|2,C|3");
    // Raw values are taken over as written; unreadable pieces are dropped.
    list.Merge("junk,S|x\\,y");
    EXPECT_EQ(list.GetText(), "S|x\\,y,A|1,B|2,C|3");
    // C and A come in front in the merged order, and their old entries go; S and B keep their
    // order behind them.
    list.Merge("C|4,A|5");
    EXPECT_EQ(list.GetText(), "C|4,A|5,S|x\\,y,B|2");

    CPropertyList empty;
    empty.Merge("K|v");
    EXPECT_EQ(empty.GetText(), "K|v");
}

TEST(PropertyListTest, ADoubleByteCharacterEndingInTheBackslashCodeNeverEscapesTheComma)
{
    // The second byte of "表" and "ソ" is 0x5C, the code of the backslash.
    CPropertyList list;
    list.Set("USER", "u");
    // "表" is the last byte pair before the separator comma, so its second byte must not be taken
    // as escaping that comma, or USER would be swallowed.
    list.Set("TITLE", "一覧表");
    EXPECT_EQ(list.GetText(), "TITLE|一覧表,USER|u");
    CString value;
    ASSERT_TRUE(list.Get("TITLE", value));
    EXPECT_EQ(value, "一覧表");
    ASSERT_TRUE(list.Get("USER", value));
    EXPECT_EQ(value, "u");

    // Lists of earlier versions with such a value read correctly too.
    const CPropertyList old = List("MATCH|ソ,PATH|p,SEARCH|表\\,ソ");
    ASSERT_TRUE(old.Get("MATCH", value));
    EXPECT_EQ(value, "ソ");
    ASSERT_TRUE(old.Get("PATH", value));
    EXPECT_EQ(value, "p");
    // Here the backslash after "表" is a real escape, so the comma stays inside the value.
    ASSERT_TRUE(old.Get("SEARCH", value));
    EXPECT_EQ(value, "表,ソ");

    CPropertyList changed = old;
    ASSERT_TRUE(changed.Remove("MATCH"));
    // Removing an entry leaves the rest of the raw text byte for byte, escapes included.
    EXPECT_EQ(changed.GetText(), "PATH|p,SEARCH|表\\,ソ");
}

TEST(PropertyListTest, AValueEndingInABackslashKeepsTheEntryAfterIt)
{
    // Earlier writers put such a value in front, where the comma after it
    // reads as escaped: the value swallows the next entry.
    const CPropertyList old = List("PATH|C:\\dir\\,USER|u");
    CString value;
    // Because the comma after "C:\dir\" reads as escaped, USER is not an entry of its own and PATH
    // holds the rest of the text.
    EXPECT_FALSE(old.Get("USER", value));
    ASSERT_TRUE(old.Get("PATH", value));
    EXPECT_EQ(value, "C:\\dir,USER|u");

    CPropertyList list;
    list.Set("USER", "u");
    // A value ending in a backslash is written last, where no comma follows it, while A, set
    // later, still goes in front.
    list.Set("PATH", "C:\\dir\\");
    list.Set("A", "1");
    EXPECT_EQ(list.GetText(), "A|1,USER|u,PATH|C:\\dir\\");
    // PATH, now plain, stays where it was; A, now ending in a backslash, moves from the front to
    // the end: "A|1,USER|u,PATH|/p" becomes "USER|u,PATH|/p,A|x\".
    list.Set("PATH", "/p");
    list.Set("A", "x\\");
    EXPECT_EQ(list.GetText(), "USER|u,PATH|/p,A|x\\");
    ASSERT_TRUE(list.Get("A", value));
    EXPECT_EQ(value, "x\\");

    CPropertyList merged = List("B|2,C|3");
    // B|9 replaces B|2 in front, while K, whose value ends in a backslash, goes last rather than
    // in front, giving "B|9,C|3,K|v\".
    merged.Merge("B|9,K|v\\");
    ASSERT_TRUE(merged.Get("K", value));
    EXPECT_EQ(value, "v\\");
    ASSERT_TRUE(merged.Get("B", value));
    EXPECT_EQ(value, "9");
    EXPECT_EQ(merged.GetText(), "B|9,C|3,K|v\\");
}

TEST(PropertyListTest, AChangeThatWouldNotReadBackIsRefused)
{
    // Each change reports failure and leaves the list as it was, instead of
    // storing a value that, or whose neighbour, reads back differently.
    struct Case
    {
        const char* what;
        const char* text;
        // Runs one change on the list and returns its success.
        std::function<bool(CPropertyList&)> change;
    };
    // At most one value may end in a backslash, since only the last entry has no comma after it. A
    // lead byte such as 0x81 may not stand directly before a comma. A key must be capital letters
    // and not empty.
    const Case cases[] = {
        {"a second value ending in a backslash", "B|C:\\x\\",
            [](CPropertyList& list) { return list.Set("K", "D:\\y\\"); }},
        {"the same, with entries in front", "A|1,B|C:\\x\\",
            [](CPropertyList& list) { return list.Set("A", "a\\"); }},
        {"a merged value ending in a backslash", "B|C:\\x\\",
            [](CPropertyList& list) { return list.Merge("K|D:\\y\\"); }},
        {"a merge bringing one beside another", "P|x\\",
            [](CPropertyList& list) { return list.Merge("B|9,K|v\\"); }},
        {"a lead byte right before a comma", "A|1",
            [](CPropertyList& list) { return list.Set("SEARCH", "\x81,x"); }},
        {"a key that is not capital letters", "B|2",
            [](CPropertyList& list) { return list.Set("abc", "1"); }},
        {"an empty key", "B|2", [](CPropertyList& list) { return list.Set("", "1"); }},
    };
    // Each case works on a fresh list, and the text must come back unchanged as well as the change
    // reporting false.
    for (const Case& c : cases) {
        CPropertyList list = List(c.text);
        EXPECT_FALSE(c.change(list)) << c.what;
        EXPECT_EQ(list.GetText(), c.text) << c.what;
    }

    // What the refused changes leave possible: the one value ending in a
    // backslash changes in place, and other values join it.
    CPropertyList list = List("B|C:\\x\\");
    // Replacing the single backslash-ending value with another is allowed; the plain K and the
    // merged M go in front of it.
    EXPECT_TRUE(list.Set("B", "D:\\y\\"));
    EXPECT_TRUE(list.Set("K", "plain"));
    EXPECT_TRUE(list.Merge("M|m"));
    EXPECT_EQ(list.GetText(), "M|m,K|plain,B|D:\\y\\");
}

TEST(PropertyListTest, EveryValueTheWriterProducesReadsBackUnchanged)
{
    // Values with commas, backslashes, bars, double-byte characters whose second byte is the
    // backslash code, and single-byte katakana.
    const char* values[] = {
        "",
        "plain",
        "a,b",
        ",",
        ",,",
        "\\",
        "\\\\",
        "a\\",
        "a\\,b",
        "\\,",
        "表",
        "ソ",
        "表,",
        "表\\",
        "表\\,x",
        ",表",
        "x|y",
        "K|v,L|w",
        "ｱｲｳ",
        "一覧表ソ",
        "C:\\dir\\",
        "ﾀ\\",
        "%,\\%",
        "YES",
    };
    const char* keys[] = {"A", "B", "C"};
    // Every value in every position of a three-entry list, the others holding
    // troublesome values too.
    for (const char* first : values) {
        // The neighbours are "表", whose second byte is the backslash code, "x\,", which holds a
        // backslash-comma pair, and ",y", which starts with a comma. None ends in a backslash, so
        // every Set in this loop is expected to succeed.
        for (const char* second : {"表", "x\\,", ",y"}) {
            for (int order = 0; order < 3; ++order) {
                CPropertyList list;
                const char* written[3] = {second, second, second};
                // order picks which of the three positions holds the value under test; the other
                // two get the neighbour.
                written[order] = first;
                for (int i = 0; i < 3; ++i)
                    list.Set(keys[i], written[i]);
                for (int i = 0; i < 3; ++i) {
                    CString value;
                    ASSERT_TRUE(list.Get(keys[i], value)) << list.GetText();
                    EXPECT_EQ(value, written[i]) << list.GetText();
                }
                // Overwriting in place keeps the others readable.
                list.Set(keys[order], "new,表");
                for (int i = 0; i < 3; ++i) {
                    CString value;
                    ASSERT_TRUE(list.Get(keys[i], value)) << list.GetText();
                    EXPECT_EQ(value, i == order ? "new,表" : written[i]) << list.GetText();
                }
            }
        }
    }
}

// A fresh node reads its defaults: REGOPTION "i", CONVERTTIME on, NEEDAUTHENTICATION off,
// MATCHINDEX 0.
TEST(NodePropertyTest, TypedPropertiesOfANode)
{
    CQbURL node;
    EXPECT_EQ(node.GetRegOption(), "i");
    EXPECT_TRUE(node.IsConvertTime());
    EXPECT_FALSE(node.IsNeedAuthentication());
    EXPECT_EQ(node.GetMatchIndex(), 0);

    // Lowercase "yes" does not read as true, an empty CONVERTTIME falls back to its default of
    // true, "x3" reads as 0, and an empty REGOPTION reads as empty rather than as "i".
    node.SetCheckOption("NEEDAUTHENTICATION|yes,CONVERTTIME|,MATCHINDEX|x3,REGOPTION|");
    EXPECT_FALSE(node.IsNeedAuthentication());
    EXPECT_TRUE(node.IsConvertTime());
    EXPECT_EQ(node.GetMatchIndex(), 0);
    EXPECT_EQ(node.GetRegOption(), "");
    // With an empty value, GetPropertyBool returns whatever default it is given.
    EXPECT_TRUE(node.GetPropertyBool("CONVERTTIME", true));
    EXPECT_FALSE(node.GetPropertyBool("CONVERTTIME", false));
    EXPECT_EQ(node.GetPropertyInt("MISSING", 17), 17);

    node.SetCheckOption("");
    // The third argument is the default. Booleans are written as YES, new keys go in front, and
    // the comma in the password is escaped in the text while GetPassword returns it unescaped.
    node.SetPropertyBool("NEEDAUTHENTICATION", true, false);
    node.SetPropertyInt("MATCHINDEX", 2, 0);
    node.SetPropertyString("USER", "me", "");
    node.SetPropertyString("PASSWORD", "stored,form", "");
    EXPECT_EQ(node.GetCheckOption(),
        "PASSWORD|stored\\,form,USER|me,MATCHINDEX|2,NEEDAUTHENTICATION|YES");
    EXPECT_TRUE(node.IsNeedAuthentication());
    EXPECT_EQ(node.GetMatchIndex(), 2);
    EXPECT_EQ(node.GetUser(), "me");
    EXPECT_EQ(node.GetPassword(), "stored,form");

    // A value equal to its default leaves no entry.
    node.SetPropertyBool("NEEDAUTHENTICATION", false, false);
    node.SetPropertyInt("MATCHINDEX", 0, 0);
    node.SetPropertyString("PASSWORD", "", "");
    node.SetPropertyString("USER", "", "");
    EXPECT_EQ(node.GetCheckOption(), "");
    node.SetPropertyString("MATCH", "", "");
    // CONVERTTIME defaults to true, so true leaves no entry and false writes NO.
    node.SetPropertyBool("CONVERTTIME", true, true);
    EXPECT_EQ(node.GetCheckOption(), "");
    node.SetPropertyBool("CONVERTTIME", false, true);
    EXPECT_EQ(node.GetCheckOption(), "CONVERTTIME|NO");
    EXPECT_FALSE(node.IsConvertTime());

    node.SetCheckOption("SEARCH|s,REPLACE|r,MATCH|m,PATH|p,PROXYURL|x,TOHAN|YES");
    EXPECT_EQ(node.GetSearchString(), "s");
    EXPECT_EQ(node.GetReplaceString(), "r");
    EXPECT_EQ(node.GetMatch(), "m");
    EXPECT_EQ(node.GetPath(), "p");
    EXPECT_EQ(node.GetProxyURL(), "x");
    EXPECT_TRUE(node.GetPropertyBool("TOHAN", false));

    // A value the list cannot hold beside the others is refused and the
    // node keeps what it had; a value equal to its default still goes.
    node.SetCheckOption("USER|u,PATH|/dir\\");
    // PATH already ends in a backslash, so a second such value cannot be held and the set is
    // refused.
    EXPECT_FALSE(node.SetPropertyString("REPLACE", "\\1\\", ""));
    EXPECT_EQ(node.GetCheckOption(), "USER|u,PATH|/dir\\");
    EXPECT_TRUE(node.SetPropertyString("USER", "", ""));
    EXPECT_EQ(node.GetCheckOption(), "PATH|/dir\\");
}

} // namespace
