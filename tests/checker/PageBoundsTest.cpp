// The bounds of a saved page's conversion and rewrite: the converted form
// never passes its size limit, and a worker whose run is being stopped gives
// them up as it gives up its searches, leaving nothing to save.
#include "checker/BoundedRegexSearch.h"
#include "checker/HTMLFilter.h"
#include "checker/PageToShiftJis.h"

#include "checker/LogRecorder.h"
#include "foundation/UrlParts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

const char kUtf8Headers[] = "Content-Type: text/html; charset=utf-8\r\n";

} // namespace

// The conversion stops as soon as its converted form would pass the limit
// (each "ā" takes two bytes of UTF-8 and seven as "&#x101;"), in the first
// piece of the page or a later one, and leaves the page as it was; a form
// of exactly the limit is converted.
TEST(PageBounds, AConversionPastItsLimitLeavesThePageAsItWas)
{
    const struct
    {
        const char* name;
        std::size_t characters;
        std::size_t limit;
        PageConversion outcome;
    } cases[] = {
        {"at the limit", 584, 3 + 584 * 7, PageConversion::Converted},
        {"a byte past it", 584, 3 + 584 * 7 - 1, PageConversion::TooLarge},
        {"past it in a later piece", 200 * 1024, 1024 * 1024, PageConversion::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page = "<p>";
        for (std::size_t i = 0; i < c.characters; ++i)
            page += u8"ā";
        std::string text = page;
        EXPECT_EQ(ConvertPageToShiftJis(text, FindPageCharset(text, kUtf8Headers), false, c.limit),
            c.outcome);
        if (c.outcome == PageConversion::Converted)
            EXPECT_EQ(text.size(), c.limit);
        else
            EXPECT_TRUE(text == page);
    }
}

TEST(PageBounds, AStoppedThreadGivesUpAPagesConversionAndRewrite)
{
    const std::string wide = u8"<html><body><img src=\"i.gif\"><p>日本語 é</p></body></html>";
    const std::string ascii
        = "<html><body><img src=\"i.gif\"><a href=\"p.html\">p</a></body></html>";
    CDownloaderConfig settings;
    settings.SetFolder(CString(testenv::MakeTempFolder("stopped").c_str()) + "/");
    const auto filter = [&](const std::string& page, std::string& output,
                            std::vector<LinkRecord>& links) {
        CQbHTMLFilter pageFilter(&settings);
        EXPECT_TRUE(pageFilter.MapUrl(CCheckRequest("http://site.test/page.html"), "", FALSE, 0));
        const BOOL rewritten = pageFilter.Filter(LINK_NONE, kUtf8Headers, page, output, links);
        EXPECT_FALSE(pageFilter.IsOutputTooLarge());
        return rewritten;
    };

    std::atomic<bool> stopped {true};
    {
        CLogRecorder log;
        const CSearchStop stop(stopped);
        std::string text = wide;
        EXPECT_EQ(ConvertPageToShiftJis(text, FindPageCharset(text, kUtf8Headers), false, 4096),
            PageConversion::Stopped);
        EXPECT_EQ(text, wide);
        for (const std::string& page : {wide, ascii}) {
            SCOPED_TRACE(page);
            std::string output = "stale";
            std::vector<LinkRecord> links;
            EXPECT_FALSE(filter(page, output, links));
            EXPECT_TRUE(output.empty());
            EXPECT_TRUE(links.empty());
        }
        // A stop is no fault of the page's.
        EXPECT_TRUE(log.Lines().empty());
    }

    // Without the stop the same pages are converted and rewritten.
    for (const std::string& page : {wide, ascii}) {
        SCOPED_TRACE(page);
        std::string output;
        std::vector<LinkRecord> links;
        EXPECT_TRUE(filter(page, output, links));
        EXPECT_FALSE(output.empty());
        ASSERT_FALSE(links.empty());
        EXPECT_EQ(links[0].absoluteUrl, "http://site.test/i.gif");
    }
}
