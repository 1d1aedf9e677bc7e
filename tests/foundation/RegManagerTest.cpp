/*
 * Tests CRegManager, which runs a pattern over a subject under option letters through Search,
 * FullMatch, Replace or ReplaceWithCallback, then keeps the last match for GetGroup*, Expand,
 * NextMatchedGroup and ReplaceGroup. Each call replaces the stored match, and Clear returns the
 * object to its empty state, where group queries give -1, empty text or a null region.
 * ReplaceWithCallback hands each match to a CRegCallback as a CRegMatch and puts the returned text
 * in its place. The cases cover encoding and case options, replacement escapes in double-byte
 * text, backtracking limits, text cut mid-character and use from several threads.
 */
#include "foundation/RegManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Start offset and byte length of one match, compared by value so whole lists of matches can be
// checked with one EXPECT_EQ.
struct Span
{
    int start;
    int length;
    bool operator==(const Span& other) const
    {
        return start == other.start && length == other.length;
    }
};

// Every Format returns the matched text unchanged, so the subject must come back identical and the
// returned count must equal the recorded spans; both checks run inside, so every caller gets them
// too.
std::vector<Span> Matches(
    const std::string& subject, const std::string& pattern, const char* options)
{
    CRegManager re;
    std::vector<Span> spans;
    // Every match, by replacing each with itself and recording where it was.
    struct Recorder : CRegCallback
    {
        // Set to the caller's vector before the replace runs; Format appends one span per match.
        std::vector<Span>* spans;
        std::string Format(const CRegMatch& match) override
        {
            spans->push_back({match.GetGroupStart(0), match.GetGroupLength(0)});
            return match.GetGroupText(0);
        }
    } recorder;
    recorder.spans = &spans;
    std::string text = subject;
    int count = re.ReplaceWithCallback(text, pattern, recorder, options);
    EXPECT_EQ(count, static_cast<int>(spans.size()));
    EXPECT_EQ(text, subject);
    return spans;
}

// Lowercase "g" makes the search global; as the "aab" case shows, the scan ends after the empty
// match at 2 and finds nothing at offset 3.
TEST(RegManagerTest, GlobalSearchStopsAtEmptyMatchesAndTheEnd)
{
    EXPECT_EQ(Matches("abc", "(?=c)", "g"), (std::vector<Span> {{2, 0}}));
    EXPECT_EQ(Matches("aab", "a*", "g"), (std::vector<Span> {{0, 2}, {2, 0}}));
    EXPECT_EQ(Matches("abab", "b", "g"), (std::vector<Span> {{1, 1}, {3, 1}}));
    EXPECT_EQ(Matches("abab", "b", ""), (std::vector<Span> {{1, 1}}));
    EXPECT_EQ(Matches("abab", "b", "G"), (std::vector<Span> {{1, 1}})); // case matters
    EXPECT_EQ(Matches("abab", "x", "g"), std::vector<Span> {});
}

TEST(RegManagerTest, OptionLetters)
{
    CRegManager re;
    // Shift_JIS by default: "." takes the two bytes of "あ".
    ASSERT_EQ(re.Search("あ", ".", ""), 1);
    // Return values here and below: 1 for a match, 0 for none, -1 for a pattern that does not
    // compile.
    EXPECT_EQ(re.GetGroupLength(0), 2);
    ASSERT_EQ(re.Search(u8"あ", ".", "eu"), 1); // the last encoding letter wins
    EXPECT_EQ(re.GetGroupLength(0), 3);
    // The trailing "e" picks EUC-JP, where these two bytes form one character, so the dot takes 2
    // bytes.
    ASSERT_EQ(re.Search("\xA4\xA2", ".", "ue"), 1);
    EXPECT_EQ(re.GetGroupLength(0), 2);
    EXPECT_EQ(re.Search("ABC", "abc", ""), 0);
    EXPECT_EQ(re.Search("ABC", "abc", "i"), 1);
    // Only lowercase "i" folds case.
    EXPECT_EQ(re.Search("ABC", "abc", "xI"), 0);
    // A dot matches a line break.
    EXPECT_EQ(re.FullMatch("a\nc", "a.c", ""), 1);
    // FullMatch succeeds only when the match covers the whole subject.
    EXPECT_EQ(re.FullMatch("abcd", "abc", ""), 0);
    EXPECT_EQ(re.FullMatch("", "(", ""), -1);
}

TEST(RegManagerTest, GroupAccess)
{
    CRegManager re;
    EXPECT_EQ(re.GetGroupCount(), -1);
    EXPECT_EQ(re.GetGroupText(0), "");
    EXPECT_EQ(re.GetGroupStart(0), -1);
    EXPECT_EQ(re.GetRegion(), nullptr);
    EXPECT_EQ(re.Expand("$0"), "");

    ASSERT_EQ(re.Search("key= -42x tail", R"((\w+)=(\s*-?\d+)(z)?)", ""), 1);
    EXPECT_EQ(re.GetGroupCount(), 4);
    EXPECT_EQ(re.GetGroupText(1), "key");
    // Group 2 is " -42"; the leading space does not stop the conversion, while the non-numeric
    // "key" below gives 0.
    EXPECT_EQ(re.GetGroupInt(2), -42);
    EXPECT_EQ(re.GetGroupInt(1), 0);
    EXPECT_EQ(re.GetGroupStart(3), -1); // exists but did not match
    EXPECT_EQ(re.GetGroupLength(3), 0);
    EXPECT_EQ(re.GetGroupText(3), "");
    EXPECT_EQ(re.GetGroupStart(4), -1); // out of range
    EXPECT_EQ(re.GetGroupLength(4), -1);
    EXPECT_EQ(re.GetGroupLength(-1), -1);
    // Out of range means an index at or past GetGroupCount; the unmatched group 3 still counts as
    // present.
    EXPECT_TRUE(re.IsGroupOutOfRange(4));
    EXPECT_FALSE(re.IsGroupOutOfRange(3));
    EXPECT_NE(re.GetRegion(), nullptr);

    // Per these cases, TRUE scans upward from the index for a group that matched and FALSE scans
    // downward, so from 3 it finds 2; a start outside 0 to 3 gives -1.
    EXPECT_EQ(re.NextMatchedGroup(0, TRUE), 0);
    EXPECT_EQ(re.NextMatchedGroup(3, TRUE), -1);
    EXPECT_EQ(re.NextMatchedGroup(3, FALSE), 2);
    EXPECT_EQ(re.NextMatchedGroup(4, FALSE), -1);
    EXPECT_EQ(re.NextMatchedGroup(-1, TRUE), -1);

    // With bounds -1,-1 the result is the whole subject with group 1 replaced.
    EXPECT_EQ(re.ReplaceGroup("K", 1, -1, -1), "K= -42x tail");
    // Bounds 0,0 keep only group 0's span, "key= -42", so replacing group 2 gives "key=N".
    EXPECT_EQ(re.ReplaceGroup("N", 2, 0, 0), "key=N");
    EXPECT_EQ(re.ReplaceGroup("N", 2, 2, 1), ""); // the end bound lies before the group
    // A group that did not take part gives an empty result.
    EXPECT_EQ(re.ReplaceGroup("N", 3, -1, -1), "");

    // A failed whole-text match leaves every group unmatched.
    EXPECT_EQ(re.FullMatch("ab!", "(a)(b)", ""), 0);
    // The pattern's group count survives the failed match: two groups plus group 0.
    EXPECT_EQ(re.GetGroupCount(), 3);
    EXPECT_EQ(re.GetGroupStart(1), -1);
    EXPECT_EQ(re.GetGroupText(0), "");

    re.Clear();
    EXPECT_EQ(re.GetGroupCount(), -1);
}

TEST(RegManagerTest, ReplacementFormats)
{
    struct Case
    {
        const char* format;
        const char* expected;
    } cases[] = {
        {"[$1]", "[b]"}, {"[$2]", "[]"}, {"[$9]", "[]"}, {"$$", "$$"}, {"$$1", "$b"},
        {"$\\1", "$b"}, {"\\\\", "\\"}, {"$&$&", "abab"}, {"\\0", "ab"}, {"x$", "x$"},
        {"x\\", "x\\"}, {"\\n", "\\n"}, {"\\$", "\\$"}, {"$a", "$a"}, {"$`", "<"}, {"$'", ">"},
        {"$+", "b"}, {"\\1\\&", "bab"},
        // 0x5C as the second byte of a double-byte character is not an escape.
        {"表1", "表1"}, {"$表1", "$表1"}, {"\\ソ\\1", "\\ソb"},
        {"\x82", "\x82"}, // a character cut off at the end
    };
    // Every format in the table expands against this match: group 0 is "ab" at offset 1, group 1
    // is "b", group 2 did not take part, so "$`" is "<" and "$'" is ">". A trailing "$" or "\",
    // and "$" or "\" before anything unknown, stay literal.
    CRegManager re;
    ASSERT_EQ(re.Search("<ab>", "a(b)(c)?", ""), 1);
    for (const Case& c : cases)
        EXPECT_EQ(re.Expand(c.format), c.expected) << c.format;

    // Highest group that took part, and in EUC-JP a 0x5C never follows a lead byte.
    ASSERT_EQ(re.Search("xy", "(x)(y)?(z)?", "e"), 1);
    // Group 3 did not take part, so "$+" falls back to group 2.
    EXPECT_EQ(re.Expand("$+"), "y");
    // Under EUC-JP the backslash after the two-byte character is read as an escape, so "\1"
    // expands to "x".
    EXPECT_EQ(re.Expand("\xA4\xA2\\1"), "\xA4\xA2x");
}

TEST(RegManagerTest, ReplaceKeepsTheSearchedSubject)
{
    CRegManager re;
    std::string text = "a1b22c";
    EXPECT_EQ(re.Replace(text, R"((\d+))", "<$1>", "g"), 2);
    EXPECT_EQ(text, "a<1>b<22>c");
    // The stored match is the first one, and its context comes from the subject as searched, not
    // from the rewritten text.
    EXPECT_EQ(re.GetGroupText(0), "1");
    EXPECT_EQ(re.Expand("$'"), "b22c");

    std::string unchanged = "abc";
    // With no match the count is 0, and an uncompilable pattern gives -1; neither touches the
    // text.
    EXPECT_EQ(re.Replace(unchanged, "x", "y", "g"), 0);
    EXPECT_EQ(unchanged, "abc");
    EXPECT_EQ(re.Replace(unchanged, "(", "y", "g"), -1);
    EXPECT_EQ(unchanged, "abc");

    std::string sjis = "表示の表";
    // Matching steps over whole Shift_JIS characters, so only the two full occurrences are
    // wrapped.
    EXPECT_EQ(re.Replace(sjis, "表", "[$&]", "g"), 2);
    EXPECT_EQ(sjis, "[表]示の[表]");
}

TEST(RegManagerTest, CallbackRewritesOneGroup)
{
    struct Upper : CRegCallback
    {
        std::string Format(const CRegMatch& match) override
        {
            // Starting at group 2 and scanning upward picks the double-quoted value if it matched,
            // otherwise the single-quoted one in group 3.
            int value = match.NextMatchedGroup(2, TRUE);
            std::string text = match.GetGroupText(value);
            for (char& c : text)
                c = static_cast<char>(c == 'x' ? 'X' : c);
            // Bounds 0,0 return only the matched tag start with the value rewritten; the "x" link
            // text lies outside the match and stays.
            return match.ReplaceGroup(text, value, 0, 0);
        }
    } upper;
    CRegManager re;
    std::string html = R"(<a href="x.html">x</a><img src='y/x.gif'>)";
    EXPECT_EQ(
        re.ReplaceWithCallback(html, R"#(<(a|img)\s+\w+=(?:"([^"]*)"|'([^']*)'))#", upper, "gi"),
        2);
    EXPECT_EQ(html, R"(<a href="X.html">x</a><img src='y/X.gif'>)");
}

TEST(RegManagerTest, RunawayBacktrackingCountsAsNoMatch)
{
    CRegManager re;
    std::string subject(40, 'a');
    subject += '!';
    // The nested quantifier on forty letters runs out of retries, and that is reported as 0, not
    // -1.
    EXPECT_EQ(re.Search(subject, R"(^(\w+\s?)*$)", ""), 0);
    EXPECT_EQ(re.FullMatch(subject, R"((a|aa)*b)", ""), 0);
    // The object stays usable.
    EXPECT_EQ(re.Search(subject, "!", ""), 1);
}

TEST(RegManagerTest, OneRetryLimitBoundsAWholeGlobalSearch)
{
    // Each match of this pattern costs millions of steps, within the limit
    // of one match: were every match given its own limit, sixty of them
    // would keep a worker busy for many seconds.
    std::string runaway;
    for (int i = 0; i < 60; ++i)
        runaway += std::string(22, 'a') + "bc";
    CRegManager re;
    // The limit is shared by the whole global search, so it stops before all sixty units are
    // found.
    EXPECT_LT(re.Search(runaway, "(a|a)*c", "g"), 60);
    std::string replaced = runaway;
    EXPECT_LT(re.Replace(replaced, "(a|a)*c", "", "g"), 60);

    // Ordinary global searches, cheap or backtracking a little at every
    // match, still find every match.
    std::string page;
    for (int i = 0; i < 2000; ++i)
        page += std::string(50, 'a') + "bc";
    EXPECT_EQ(re.Search(page, "a*c", "g"), 2000);
    EXPECT_EQ(re.Replace(page, "b", "", "g"), 2000);
    // Each unit loses its "b", leaving 50 letters and a "c": 2000 × 51 bytes.
    EXPECT_EQ(page.size(), 2000u * 51);
}

TEST(RegManagerTest, BrokenMultibyteTextIsReadSafely)
{
    CRegManager re;
    // The bounds are loose: what is checked is that a trailing lead byte is read without leaving
    // the buffer; the three ASCII letters still match.
    EXPECT_GE(re.Search("abc\x82", ".", "g"), 3);
    EXPECT_GE(re.Search("\xE3\x81", ".", "gu"), 0);
    EXPECT_GE(re.Search("\x8F\xA1", ".", "ge"), 0);
    // A broken byte in the pattern may give -1; any result from -1 up is accepted.
    EXPECT_GE(re.Search("abc", "\x82", ""), -1);
    EXPECT_GE(re.Search("abc", "a\xE3", "u"), -1);
}

TEST(RegManagerTest, OffsetsStayInsideATextCutMidCharacter)
{
    // A page cut off inside a double-byte or UTF-8 character: the engine
    // reads past the end and places matches there, which made the
    // replacement and the "$'" reference throw.
    struct Case
    {
        std::string subject;
        const char* pattern;
        const char* options;
    } cases[] = {
        {"\x98", R"(\W)", ""},
        {"cs\x8A", R"(\W)", "gi"},
        {"b\xFC", R"(\W)", "ge"},
        {"a\xBD", R"(\S+)", "gei"},
        {"\x82s\xE1\xD5\xECs\xC2s\xDE", R"(\w+)", "gu"},
        {"abc\x82", R"((.)\1)", "gi"},
        {"abc\xF0", R"((.)\1)", "giu"},
        {"abc\x82", R"([^a]+)", "g"},
    };
    for (const Case& c : cases) {
        CRegManager re;
        std::string text = c.subject;
        // Replacing each match with itself must leave the text as it was.
        int count = re.Replace(text, c.pattern, "$&", c.options);
        EXPECT_GE(count, 0) << c.pattern;
        EXPECT_EQ(text, c.subject) << c.pattern;
        // Every group end, start plus length, must stay within the subject's byte size.
        for (int g = 0; g < re.GetGroupCount(); ++g) {
            EXPECT_LE(
                re.GetGroupStart(g) + re.GetGroupLength(g), static_cast<int>(c.subject.size()))
                << c.pattern;
        }
        if (count > 0) {
            // Prefix, match and suffix must rebuild the subject exactly.
            EXPECT_EQ(re.Expand("$`$&$'"), c.subject) << c.pattern;
        }
        EXPECT_LE(re.FullMatch(c.subject, ".*", c.options), 1);
    }
}

TEST(RegManagerTest, ThreadsSearchAtTheSameTime)
{
    std::atomic<int> failures {0};
    std::vector<std::thread> threads;
    // Eight threads each run 200 searches and replaces on their own objects; failures are summed
    // atomically and checked after all joins.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                CRegManager re;
                std::string text = "<title>page " + std::to_string(t * 1000 + i) + "</title>";
                if (re.Search(text, "<title>(.*?)</title>", "i") != 1
                    || re.GetGroupText(1) != "page " + std::to_string(t * 1000 + i))
                    ++failures;
                std::string copy = text;
                // The number in the title always has at least one digit, so at least one
                // replacement is expected.
                if (re.Replace(copy, R"((\d))", "[$1]", "g") < 1)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
