// A saved page names its set, Shift_JIS, where a browser looks first,
// wherever the page's own declarations stood: read by the program's own
// look at a page, the saved copy names Shift_JIS.
#include "checker/HTMLFilter.h"
#include "checker/PageEncoding.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PageDeclarationTest, TheFirstDeclarationABrowserFindsInASavedPageIsShiftJis)
{
    CDownloaderConfig settings;
    settings.SetFolder(CString(testenv::MakeTempFolder("save").c_str()) + "/");
    const std::string doctype = "<!DOCTYPE html>";
    const std::string body = u8"<body><p>日本語のページです。</p></body></html>";
    const struct
    {
        const char* name;
        std::string page;
        bool keepsOwn;
    } cases[] = {
        {"a meta before the head",
            doctype + u8"<html><meta charset=\"utf-8\"><head><title>日本" + "</title></head>"
                + body,
            false},
        {"http-equiv before the head",
            "<html><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">"
            "<head></head>"
                + body,
            false},
        {"a head in an early comment",
            doctype + "<!-- <head></head> --><html><head><meta charset=utf-8><title>x</title>"
                + "</head>" + body,
            true},
        {"a head in a comment and none outside",
            doctype + "<!-- <head> --><meta charset=utf-8>" + body, true},
        {"a head past the first look",
            doctype + "<!--" + std::string(1100, ' ') + "--><html><head><meta charset=euc-kr>"
                + "</head>" + body,
            false},
        {"no head, and blanks a browser skips before the document type",
            "\f\n <!-- x -->\f" + doctype + "<html>" + body, false},
        // A comment ends where a browser ends it, "--!>" too.
        {"no head, and a comment ended by --!> before the document type",
            "<!-- x --!>" + doctype + "<html>" + body, false},
        {"no head, and a comment ended by --!> before one that never ends",
            "<!-- x --!><?xml version=\"1.0\"?>" + doctype + "<html>" + body + "<!-- y --", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQbHTMLFilter filter(&settings);
        ASSERT_TRUE(filter.MapUrl(CCheckRequest("http://site.test/page.html"), "", FALSE, 0));
        std::string saved;
        std::vector<LinkRecord> links;
        filter.Filter(LINK_NONE, "Content-Type: text/html\r\n", c.page, saved, links);
        EXPECT_EQ(FindDeclaredCharset(saved).kind, ENCODING_SHIFTJIS) << saved;
        // The document type declaration stays first.
        if (c.page.compare(0, doctype.size(), doctype) == 0) {
            EXPECT_EQ(saved.compare(0, doctype.size(), doctype), 0) << saved;
        }
        if (c.page.find(doctype) != std::string::npos) {
            EXPECT_LT(saved.find(doctype), saved.find("<meta")) << saved;
        }
        if (!c.keepsOwn) {
            EXPECT_EQ(saved.find("utf-8"), std::string::npos) << saved;
        }
        EXPECT_NE(saved.find("日本語のページです。"), std::string::npos) << saved;
    }
}

} // namespace

namespace {

// What only looks like a declaration (in an attribute's value, a comment, a
// script) is text: it stays as the page wrote it, and the saved page names
// Shift_JIS all the same. A declaration put in its place would have ended
// the attribute's value early and made markup of the rest.
TEST(PageDeclarationTest, WhatOnlyLooksLikeADeclarationStaysAsItIs)
{
    CDownloaderConfig settings;
    settings.SetFolder(CString(testenv::MakeTempFolder("save").c_str()) + "/");
    const std::string text = u8"<p>日本語のページです。</p>";
    const struct
    {
        const char* name;
        std::string page;
        std::string kept;
    } cases[] = {
        {"in an attribute's value", "<a title=\"<meta charset=utf-8> a\">x</a>" + text,
            "<a title=\"<meta charset=utf-8> a\">"},
        {"a head in an attribute's value",
            "<a title=\"<head><meta charset=utf-8></head>\">x</a>" + text,
            "<a title=\"<head><meta charset=utf-8></head>\">"},
        {"in a script", "<script>var m = '<meta charset=utf-8>';</script>" + text,
            "<script>var m = '<meta charset=utf-8>';</script>"},
        // A quote in a value without quotes is part of the value: the
        // element ends at the first ">".
        {"a quote in a value without quotes",
            u8"<meta charset=utf-8\"><p>日本語のページです。</p><p title=x\">y</p>",
            "</p><p title=x\">y</p>"},
        {"in a comment of the head",
            "<html><head><!-- <meta charset=utf-8> --><title>t</title></head>" + text,
            "<!-- <meta charset=utf-8> -->"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQbHTMLFilter filter(&settings);
        ASSERT_TRUE(filter.MapUrl(CCheckRequest("http://site.test/page.html"), "", FALSE, 0));
        std::string saved;
        std::vector<LinkRecord> links;
        filter.Filter(
            LINK_NONE, "Content-Type: text/html; charset=utf-8\r\n", c.page, saved, links);
        EXPECT_NE(saved.find(c.kept), std::string::npos) << saved;
        EXPECT_EQ(FindDeclaredCharset(saved).kind, ENCODING_SHIFTJIS) << saved;
    }
}

} // namespace
