#include "checker/BoundedRegexSearch.h"

#include "checker/LogRecorder.h"
#include "foundation/RegManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SearchCase
{
    const char* pattern;
    std::string subject;
    const char* options;
};

// The search looks at the clock through a callout placed in front of the
// pattern; the pattern must mean exactly what it means to CRegManager.
TEST(BoundedRegexSearchTest, FindsWhatTheExpressionManagerFinds)
{
    const SearchCase cases[] = {
        {"b|c", "aaacb", ""}, {"(a)|(b)(c)", "xxbc", ""}, {"^x", "ab\nxy", ""},
        {"a.c", "xa\ncz", ""}, {"(?<=a)b", "bab", ""}, {"\\Ab", "ab", ""}, {"B(C)?", "abc", "i"},
        {"(?<y>\\d+)-(?<m>\\d+)", "on 2001-08 and", ""}, {"(?x) (\\d+) # a year", "in 2001", ""},
        {"(?i)abc|x", "ABC", ""}, {"年(\\d+)", "2001年8月", ""}, {"\\d+", "2001", "g"},
        {"x*", "abc", ""}, {"(a)(?:b)\\1", "abab aba", ""}, {"z", "abc", ""},
        {"漢.", "\x8a\xbf", ""}, // a text cut inside its last character
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        CRegManager re;
        int count = re.Search(c.subject, c.pattern, c.options);
        CBoundedMatch match;
        BoundedSearchOutcome outcome = SearchFirstMatch(c.subject, c.pattern, c.options, match);
        if (count < 1) {
            EXPECT_EQ(outcome, BoundedSearchOutcome::NotFound);
            continue;
        }
        ASSERT_EQ(outcome, BoundedSearchOutcome::Found);
        EXPECT_EQ(match.region.start, re.GetRegion()->start);
        EXPECT_EQ(match.region.end, re.GetRegion()->end);
    }
}

TEST(BoundedRegexSearchTest, PatternsThatDoNotCompileAloneAreBad)
{
    CLogRecorder log;
    // Each would compile inside the group that carries the callout.
    for (const char* pattern : {"a)(b", "(", "a\\", "[a"}) {
        SCOPED_TRACE(pattern);
        CBoundedMatch match;
        EXPECT_EQ(SearchFirstMatch("a)(b", pattern, "", match), BoundedSearchOutcome::BadPattern);
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(BoundedRegexSearchTest, OptionLettersChooseEncodingAndCase)
{
    // "表" is 0x95 0x5C in Shift_JIS: read as UTF-8 its second byte is "\".
    const std::string subject = "\x95\x5C"
                                "ABC";
    CBoundedMatch match;
    ASSERT_EQ(SearchFirstMatch(subject, "\\\\", "u", match), BoundedSearchOutcome::Found);
    EXPECT_EQ(match.region.start[0], 1);
    EXPECT_EQ(match.encoding, RegEncoding::Utf8);
    EXPECT_EQ(SearchFirstMatch(subject, "\\\\", "", match), BoundedSearchOutcome::NotFound);
    EXPECT_EQ(SearchFirstMatch(subject, "abc", "", match), BoundedSearchOutcome::NotFound);
    EXPECT_EQ(SearchFirstMatch(subject, "abc", "si", match), BoundedSearchOutcome::Found);
}

// A possessive scan from each of many starts: no backtracking, so no retry
// limit ends it; the clock does.
TEST(BoundedRegexSearchTest, ScanFromEveryStartIsCutOffAndLogged)
{
    std::string page;
    for (int i = 0; i < 120000; ++i)
        page += "<a href=x";
    CLogRecorder log;
    CBoundedMatch match;
    EXPECT_EQ(SearchFirstMatch(page, "<a[^>]*>", "i", match, 20), BoundedSearchOutcome::CutOff);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].Find("「<a[^>]*>」"), -1) << log.Lines()[0];

    // The same text with its ">" matches from the first start at once.
    page += ">";
    ASSERT_EQ(SearchFirstMatch(page, "<a[^>]*>", "i", match), BoundedSearchOutcome::Found);
    EXPECT_EQ(match.region.start[0], 0);
    EXPECT_EQ(match.region.end[0], static_cast<int>(page.size()));
}

TEST(BoundedRegexSearchTest, BacktrackingWithoutEndIsCutOff)
{
    CLogRecorder log;
    CBoundedMatch match;
    // One attempt that backtracks without end is ended by the retry limit.
    EXPECT_EQ(SearchFirstMatch(std::string(40, 'a') + "!", R"(^(\w+\s?)*$)", "", match),
        BoundedSearchOutcome::CutOff);
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
