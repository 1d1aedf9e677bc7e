/*
 * Tests the regular-expression templates and the page judgement built on them. It covers loading
 * the shipped template file and a hand-made one, where each rejected line is reported in a message
 * box and dropped, and expanding the first match through a $-format. It also covers applying
 * search settings to page text, which may be converted first and is cut off when a search runs too
 * long. CMessageBoxScript and CLogRecorder are created before the calls under test so that the
 * boxes and log lines those calls produce can be counted afterwards.
 */
#include "checker/RegexpTemplate.h"

#include "checker/LogRecorder.h"
#include "checker/RegexpSearchSettings.h"
#include "model/QbURL.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Local (Japan) times of the shipped templates' samples.
constexpr std::int32_t k20011020 = 1003503600;
constexpr std::int32_t k20010801At1210 = 996635400;
constexpr std::int32_t k20010801 = 996591600;
constexpr std::int32_t k20020809At1231 = 1028863860;
constexpr std::int32_t k20020809 = 1028818800;

// Loads the template file installed with the program and checks, in file order, each entry's title
// and sample time, and that each reproduces its time from its own sample; loading must show no
// message box.
TEST(RegexpTemplateTest, ShippedTemplatesAllProveThemselves)
{
    CMessageBoxScript boxes;
    RegexpTemplateList templates = LoadRegexpTemplates(QUIBEL_REGEX_TEMPLATE_FILE);
    EXPECT_EQ(boxes.Count(), 0u);

    struct Expected
    {
        const char* title;
        std::int32_t sampleTime;
    };
    const Expected expected[] = {{"WWWC METAチェック(年月日)", k20011020},
        {"年月日時分(日本語)", k20010801At1210}, {"年月日時分(日本語2)", k20010801At1210},
        {"年月日(日本語)", k20010801}, {"年月日時分", k20020809At1231}, {"年月日", k20020809}};
    // ASSERT rather than EXPECT: the loop indexes both arrays by the same i, so a count mismatch
    // must stop the test before either is read past its end.
    ASSERT_EQ(templates.size(), std::size(expected));
    for (std::size_t i = 0; i < templates.size(); ++i) {
        EXPECT_EQ(templates[i].title, expected[i].title);
        EXPECT_EQ(templates[i].sampleTime, expected[i].sampleTime);
        EXPECT_TRUE(IsRegexpTemplateValid(templates[i]));
    }
    EXPECT_EQ(templates[0].sample, "<META NAME=\"WWWC\" CONTENT=\"2001/10/20\">");
    // The first template's format adds a midnight time of day to the date that $1 captures.
    EXPECT_EQ(templates[0].format, "$1 00:00:00");
}

// Each copy below changes one field of a valid template and must then be judged invalid.
TEST(RegexpTemplateTest, TemplateMustGiveItsSampleTime)
{
    RegexpTemplate regexpTemplate {"年月日", "(\\d\\d\\d\\d)[-:./](\\d+)[-:./](\\d+)",
        "$1/$2/$3 00:00:00", "2002.8.9", k20020809};
    EXPECT_TRUE(IsRegexpTemplateValid(regexpTemplate));

    // The same date-time read in Greenwich instead of Japan.
    RegexpTemplate otherZone = regexpTemplate;
    // Japan is nine hours ahead of Greenwich, so 2002/8/9 00:00:00 read as Greenwich time is 9 ×
    // 3600 = 32400 seconds later than the Japan reading, and the sample no longer gives the stored
    // time.
    otherZone.sampleTime = k20020809 + 9 * 3600;
    EXPECT_FALSE(IsRegexpTemplateValid(otherZone));

    RegexpTemplate noMatch = regexpTemplate;
    noMatch.sample = "no date";
    EXPECT_FALSE(IsRegexpTemplateValid(noMatch));

    RegexpTemplate notADate = regexpTemplate;
    // $1 alone expands to 2002, a year with no month or day, which is not taken as a date-time.
    notADate.format = "$1";
    EXPECT_FALSE(IsRegexpTemplateValid(notADate));

    RegexpTemplate badPattern = regexpTemplate;
    // An unclosed group, so the pattern cannot be compiled.
    badPattern.pattern = "(\\d\\d\\d\\d";
    EXPECT_FALSE(IsRegexpTemplateValid(badPattern));

    RegexpTemplate unset = regexpTemplate;
    // -1 is also the time that a failed judgement reports, so it can never be a sample's time.
    unset.sampleTime = -1;
    EXPECT_FALSE(IsRegexpTemplateValid(unset));
}

TEST(RegexpTemplateTest, InvalidLinesAreReportedWithTheirIndexAndSkipped)
{
    // Tab-separated fields in order: title, sample, sample time, pattern, format.
    const std::string good = "年月日\t2002.8.9\t1028818800\t(\\d\\d\\d\\d)[-:./](\\d+)[-:./](\\d+)"
                             "\t$1/$2/$3 00:00:00";
    // By index: 0 is a comment, 1 is blank, 2 is good, 3 has four fields, 4 has an empty field,
    // 5's time is 1028851200 − 1028818800 = 32400 seconds off its sample, and 6 is good wrapped in
    // tabs.
    const std::string lines[] = {
        "# 年月日\t2002.8.9\t1028818800\t(\\d+)\t$1", // a comment, whatever it holds
        "", good, "four\t2002.8.9\t1028818800\t(\\d+)",
        "empty field\t2002.8.9\t\t1028818800\t(\\d+)\t$1",
        "other zone\t2002.8.9\t1028851200\t(\\d\\d\\d\\d)[-:./](\\d+)[-:./](\\d+)"
        "\t$1/$2/$3 00:00:00",
        "\t" + good + "\t", // blanks around the whole line are trimmed
    };
    std::string file;
    for (const std::string& line : lines)
        file += line + "\r\n";
    const std::string path = testenv::MakeTempFolder("templates") + "/regex.txt";
    testenv::WriteFileBytes(path, file);

    CMessageBoxScript boxes;
    RegexpTemplateList templates = LoadRegexpTemplates(path.c_str());
    // Only indexes 2 and 6 survive; the comment and the blank line are skipped without a box.
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].title, "年月日");
    EXPECT_EQ(templates[1].title, "年月日");

    std::vector<MessageBoxRequest> shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 3u);
    // The text is a fixed prefix, the zero-based index of the line in the file, a comma and the
    // line as written.
    EXPECT_EQ(shown[0].text, CString("不正な行です 3, ") + lines[3].c_str());
    EXPECT_EQ(shown[1].text, CString("不正な行です 4, ") + lines[4].c_str());
    EXPECT_EQ(shown[2].text, CString("不正な行です 5, ") + lines[5].c_str());
    // The low four bits of a message box type select its buttons, and MB_OK is zero, so only an OK
    // button is shown.
    EXPECT_EQ(shown[0].type & 0xF, static_cast<UINT>(MB_OK));
}

TEST(RegexpTemplateTest, MissingFileGivesNoTemplatesSilently)
{
    CMessageBoxScript boxes;
    EXPECT_TRUE(LoadRegexpTemplates(CString(testenv::RunFolder().c_str()) + "/none.txt").empty());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(RegexpTemplateTest, ExpandGivesTheFormatAndTheFirstMatchRange)
{
    std::pair<int, int> range {-5, -5};
    // "on " is three characters and the first match, 2002.8.9, is eight, so the range is (3, 11)
    // with the end exclusive; the later 2003.1.2 is not expanded.
    EXPECT_EQ(RegexpExpand("on 2002.8.9 and 2003.1.2", "(\\d+)\\.(\\d+)\\.(\\d+)", "$1/$2/$3", TRUE,
                  "i", &range),
        "2002/8/9");
    EXPECT_EQ(range, std::make_pair(3, 11));

    // With no match the result is empty and the range keeps the values from the previous call,
    // which is why it was not reset.
    EXPECT_EQ(RegexpExpand("no date", "(\\d+)", "$1", FALSE, "i", &range), "");
    EXPECT_EQ(range, std::make_pair(3, 11));
}

RegexpSearchSettings Settings(const char* search, const char* replace)
{
    RegexpSearchSettings settings;
    settings.search = search;
    settings.replace = replace;
    return settings;
}

constexpr char kDatePattern[] = "(\\d\\d\\d\\d)年(\\d+)月(\\d+)日";
constexpr char kDateFormat[] = "$1/$2/$3 00:00:00";

TEST(RegexpTemplateTest, JudgementTakesTheFirstMatch)
{
    RegexpSearchSettings settings = Settings(kDatePattern, kDateFormat);
    const CString page = "<p>更新 2001年8月1日</p><p>2002年8月9日</p>";
    // matchIndex 0 and 3 both judge the first date on the page, so the index does not choose the
    // match.
    for (int matchIndex : {0, 3}) {
        settings.matchIndex = matchIndex;
        RegexpSearchResult result = ApplyRegexpTemplate(settings, page);
        EXPECT_EQ(result.matched, "2001年8月1日");
        // 8 is a byte offset: three bytes for "<p>", two double-byte characters, then one space.
        EXPECT_EQ(result.start, 8);
        EXPECT_EQ(result.end, 8 + result.matched.GetLength());
        EXPECT_EQ(result.text, "2001/8/1 00:00:00");
        EXPECT_EQ(result.time, k20010801);
        EXPECT_FALSE(result.cutOff);
        EXPECT_TRUE(IsMatchResultValid(settings, result));
    }
}

TEST(RegexpTemplateTest, PageTextIsConvertedBeforeTheSearch)
{
    // A UTF-8 page: the pattern's "年" is Shift_JIS.
    RegexpSearchResult fromUtf8 = ApplyRegexpTemplate(
        Settings(kDatePattern, kDateFormat), CString(u8"<p>更新日 2001年8月1日</p>"));
    EXPECT_EQ(fromUtf8.time, k20010801);
    // The match from the UTF-8 page equals a Shift_JIS literal, so matched text is reported after
    // conversion.
    EXPECT_EQ(fromUtf8.matched, "2001年8月1日");

    // Full-width digits are digits only once made half-width.
    const CString fullWidth = "更新 ２００１年８月１日";
    RegexpSearchSettings settings = Settings(kDatePattern, kDateFormat);
    // Without conversion the full-width digits do not match \d, and no match gives time -1.
    EXPECT_EQ(ApplyRegexpTemplate(settings, fullWidth).time, -1);
    settings.toHalfWidth = TRUE;
    RegexpSearchResult halfWidth = ApplyRegexpTemplate(settings, fullWidth);
    EXPECT_EQ(halfWidth.matched, "2001年8月1日");
    EXPECT_EQ(halfWidth.time, k20010801);
}

// Every case ends with time -1 and no cut-off; only the one with convertTime off is valid, since
// that result needs text but no time.
TEST(RegexpTemplateTest, JudgementsThatFail)
{
    struct Case
    {
        const char* name;
        RegexpSearchSettings settings;
        CString text;
        bool valid;
        const char* resultText;
    };
    RegexpSearchSettings keepText = Settings("Version ([\\d.]+)", "v$1");
    keepText.convertTime = FALSE;
    RegexpSearchSettings caseMatters = Settings("version", "$&");
    // With the options emptied, "version" does not match "Version", so the options are used as
    // set.
    caseMatters.options = "";
    const Case cases[] = {
        {"empty text", Settings(kDatePattern, kDateFormat), "", false, ""},
        {"empty search", Settings("", kDateFormat), "2001年8月1日", false, ""},
        {"no match", Settings(kDatePattern, kDateFormat), "no date", false, ""},
        {"bad pattern", Settings("(\\d+", "$1"), "2001", false, ""},
        {"empty first match", Settings("x*", "$&"), "abc", false, ""},
        {"empty result text", Settings("(\\d+)", "$2"), "2001", false, ""},
        {"not a date-time", Settings("(\\d+)", "$1"), "build 42", false, "42"},
        {"text without time", keepText, "Version 1.2.3", true, "v1.2.3"},
        {"options as given", caseMatters, "Version", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegexpSearchResult result = ApplyRegexpTemplate(c.settings, c.text);
        EXPECT_EQ(IsMatchResultValid(c.settings, result), c.valid ? TRUE : FALSE);
        EXPECT_EQ(result.text, c.resultText);
        EXPECT_EQ(result.time, -1);
        EXPECT_FALSE(result.cutOff);
    }
}

TEST(RegexpTemplateTest, PathologicalPageEndsAsNoMatch)
{
    // A megabyte of unclosed tags: the engine would scan to the end of the
    // text from every "<a" for minutes.
    std::string page;
    // Repeats "<a href=x" until the text reaches 1 MiB.
    while (page.size() < 1024 * 1024)
        page += "<a href=x";
    CLogRecorder log;
    RegexpSearchSettings settings = Settings("<a[^>]*>", "$&");
    settings.convertTime = FALSE;
    RegexpSearchResult result = ApplyRegexpTemplate(settings, CString(page));
    EXPECT_TRUE(result.cutOff);
    EXPECT_FALSE(IsMatchResultValid(settings, result));
    ASSERT_EQ(log.Lines().size(), 1u);
    // Exactly one log line is written, and it names the pattern between 「 and 」.
    EXPECT_NE(log.Lines()[0].Find("「<a[^>]*>」"), -1) << log.Lines()[0];

    // A date at the end of a page of the same size is found.
    std::string ordinary(1024 * 1024, 'x');
    ordinary += "2001年8月1日";
    RegexpSearchResult found
        = ApplyRegexpTemplate(Settings(kDatePattern, kDateFormat), CString(ordinary));
    EXPECT_EQ(found.time, k20010801);
    // The date is found at byte 1048576 of a text just as large, so the cut-off depends on the
    // search, not on the text's size.
    EXPECT_EQ(found.start, 1024 * 1024);
}

TEST(RegexpTemplateTest, MatchSettingsComeFromTheEntry)
{
    CQbURL node("title", "http://example.com/");
    RegexpSearchSettings defaults = GetMatchSettings(node);
    EXPECT_EQ(defaults.search, "");
    EXPECT_EQ(defaults.replace, "");
    EXPECT_EQ(defaults.matchIndex, 0);
    EXPECT_EQ(defaults.options, "i");
    EXPECT_FALSE(defaults.toHalfWidth);
    EXPECT_TRUE(defaults.convertTime);

    node.SetPropertyString("SEARCH", kDatePattern, "");
    node.SetPropertyString("REPLACE", kDateFormat, "");
    node.SetPropertyInt("MATCHINDEX", 2, 0);
    // A stored empty option string is read back as "", not replaced by "i".
    node.SetPropertyString("REGOPTION", "", "i");
    node.SetPropertyBool("TOHAN", true, false);
    node.SetPropertyBool("CONVERTTIME", false, true);
    RegexpSearchSettings stored = GetMatchSettings(node);
    EXPECT_EQ(stored.search, kDatePattern);
    EXPECT_EQ(stored.replace, kDateFormat);
    EXPECT_EQ(stored.matchIndex, 2);
    EXPECT_EQ(stored.options, "");
    EXPECT_TRUE(stored.toHalfWidth);
    EXPECT_FALSE(stored.convertTime);
}

} // namespace
