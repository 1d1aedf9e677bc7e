#include "checker/BoundedRegexSearch.h"

#include "foundation/RegManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>

namespace {

SearchDeadline Generous()
{
    return DeadlineAfter(60'000);
}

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
        BoundedSearchOutcome outcome
            = SearchFirstMatch(c.subject, c.pattern, c.options, match, Generous());
        if (count < 1) {
            EXPECT_EQ(outcome, BoundedSearchOutcome::NotFound);
            continue;
        }
        ASSERT_EQ(outcome, BoundedSearchOutcome::Found);
        EXPECT_EQ(match.region.start, re.GetRegion()->start);
        EXPECT_EQ(match.region.end, re.GetRegion()->end);
    }
}

// Every match replaced, in the order and with the stops of CRegManager's
// replacement with "g": an empty match or one reaching the end is the last.
TEST(BoundedRegexSearchTest, ReplacesWhatTheExpressionManagerReplaces)
{
    struct ReplaceCase
    {
        const char* pattern;
        std::string subject;
        const char* format;
        const char* options;
    };
    const ReplaceCase cases[] = {
        {"a", "banana", "<$&>", ""},
        {"n(a)", "banana", "$1", ""},
        {"(?<=n)a", "banana", "A", ""},
        {"\\d+", "1 22 333", "#", ""},
        {"x*", "abc", "-", ""},
        {"b|$", "abab", "_", ""},
        {"B", "abcb", "X", "i"},
        {"B", "abcb", "X", ""},
        {"\\s+", "a \n b\t", " ", ""},
        {"z", "abc", "-", ""},
        {"漢", "漢字の漢", "[$&]", ""},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string expected = c.subject;
        CRegManager re;
        re.Replace(expected, c.pattern, c.format, (std::string(c.options) + "g").c_str());
        std::string replaced = c.subject;
        CRegFormatCallback callback(c.format);
        BoundedSearchOutcome outcome
            = ReplaceEveryMatch(replaced, c.pattern, callback, c.options, Generous());
        EXPECT_EQ(outcome,
            expected == c.subject ? BoundedSearchOutcome::NotFound : BoundedSearchOutcome::Found);
        EXPECT_EQ(replaced, expected);
    }
}

TEST(BoundedRegexSearchTest, PatternsThatDoNotCompileAloneAreBad)
{
    // Each would compile inside the group that carries the callout.
    for (const char* pattern : {"a)(b", "(", "a\\", "[a"}) {
        SCOPED_TRACE(pattern);
        CBoundedMatch match;
        EXPECT_EQ(SearchFirstMatch("a)(b", pattern, "", match, Generous()),
            BoundedSearchOutcome::BadPattern);
    }
}

TEST(BoundedRegexSearchTest, OptionLettersChooseEncodingAndCase)
{
    // "表" is 0x95 0x5C in Shift_JIS: read as UTF-8 its second byte is "\".
    const std::string subject = "\x95\x5C"
                                "ABC";
    CBoundedMatch match;
    ASSERT_EQ(
        SearchFirstMatch(subject, "\\\\", "u", match, Generous()), BoundedSearchOutcome::Found);
    EXPECT_EQ(match.region.start[0], 1);
    EXPECT_EQ(match.encoding, RegEncoding::Utf8);
    EXPECT_EQ(
        SearchFirstMatch(subject, "\\\\", "", match, Generous()), BoundedSearchOutcome::NotFound);
    EXPECT_EQ(
        SearchFirstMatch(subject, "abc", "", match, Generous()), BoundedSearchOutcome::NotFound);
    EXPECT_EQ(
        SearchFirstMatch(subject, "abc", "si", match, Generous()), BoundedSearchOutcome::Found);
}

// A possessive scan from each of many starts: no backtracking, so no retry
// limit ends it; the clock does.
TEST(BoundedRegexSearchTest, ScanFromEveryStartIsCutOff)
{
    std::string page;
    for (int i = 0; i < 120000; ++i)
        page += "<a href=x";
    CBoundedMatch match;
    EXPECT_EQ(SearchFirstMatch(page, "<a[^>]*>", "i", match, DeadlineAfter(20)),
        BoundedSearchOutcome::CutOff);

    // A replacement given up leaves the text as it was.
    std::string replaced = page;
    CRegFormatCallback callback("");
    EXPECT_EQ(ReplaceEveryMatch(replaced, "<a[^>]*>", callback, "i", DeadlineAfter(20)),
        BoundedSearchOutcome::CutOff);
    EXPECT_EQ(replaced, page);

    // The same text with its ">" matches from the first start at once.
    page += ">";
    ASSERT_EQ(
        SearchFirstMatch(page, "<a[^>]*>", "i", match, Generous()), BoundedSearchOutcome::Found);
    EXPECT_EQ(match.region.start[0], 0);
    EXPECT_EQ(match.region.end[0], static_cast<int>(page.size()));
}

// A stop that this thread's searches watch gives them up at their next
// attempt, however far their deadline; other threads search on.
TEST(BoundedRegexSearchTest, AStopGivesUpTheSearchesOfItsThread)
{
    const std::string page = "<p>text</p>";
    CBoundedMatch match;
    std::atomic<bool> stopped {false};
    {
        const CSearchStop stop(stopped);
        EXPECT_EQ(
            SearchFirstMatch(page, "<p>", "", match, Generous()), BoundedSearchOutcome::Found);
        stopped = true;
        EXPECT_EQ(
            SearchFirstMatch(page, "<p>", "", match, Generous()), BoundedSearchOutcome::CutOff);
        std::thread other([&] {
            EXPECT_EQ(
                SearchFirstMatch(page, "<p>", "", match, Generous()), BoundedSearchOutcome::Found);
        });
        other.join();
    }
    EXPECT_EQ(SearchFirstMatch(page, "<p>", "", match, Generous()), BoundedSearchOutcome::Found);
}

// The processor time the calling thread spends in `search`, in
// milliseconds: unlike the wall clock, a loaded machine does not add to it.
template <typename Search> double ThreadMilliseconds(Search search)
{
    timespec before;
    timespec after;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    search();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    return (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
}

// One match attempt that runs for seconds: a greedy loop over megabytes,
// then backtracking through them. A clock looked at only before each
// attempt would let it overrun the deadline by all its length; it is given
// up near the deadline, while long ordinary matches still succeed.
TEST(BoundedRegexSearchTest, OneLongAttemptEndsNearTheDeadline)
{
    const std::string tagLike = R"re(<a[^"'<>]*(?<=[\s"'/])(href|src)\s*=)re";
    std::string blanks = "<a";
    while (blanks.size() < 7 * 1024 * 1024)
        blanks += " x";
    std::string head = "<head>";
    while (head.size() < 2 * 1024 * 1024)
        head += "<p>text";
    head += "</head>";
    const struct
    {
        const char* what;
        std::string pattern;
        const std::string& subject;
        DWORD deadline;
        BoundedSearchOutcome outcome;
    } cases[] = {
        {"greedy loop over the whole text", tagLike, blanks, 500, BoundedSearchOutcome::CutOff},
        {"lazy loop over a large head", "<head>(.*?)</head>", head, 60'000,
            BoundedSearchOutcome::Found},
        {"greedy loop over a large head", "<head>(.*)</head>", head, 60'000,
            BoundedSearchOutcome::Found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBoundedMatch match;
        BoundedSearchOutcome outcome = BoundedSearchOutcome::NotFound;
        const double spent = ThreadMilliseconds([&] {
            outcome = SearchFirstMatch(c.subject, c.pattern, "i", match, DeadlineAfter(c.deadline));
        });
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == BoundedSearchOutcome::Found) {
            EXPECT_EQ(match.region.end[0], static_cast<int>(c.subject.size()));
        } else {
            // Seconds when the attempt ran to its end.
            EXPECT_LT(spent, c.deadline + 900.0);
        }
    }
}

TEST(BoundedRegexSearchTest, BacktrackingWithoutEndIsCutOff)
{
    CBoundedMatch match;
    // One attempt that backtracks without end is ended by the retry limit.
    EXPECT_EQ(SearchFirstMatch(std::string(40, 'a') + "!", R"(^(\w+\s?)*$)", "", match, Generous()),
        BoundedSearchOutcome::CutOff);
}

} // namespace
