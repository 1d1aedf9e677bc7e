/*
 * Checks how an HTML clipboard block is taken apart. GetHtmlFromStartHTML returns the text from
 * the StartHTML byte offset onward, GetHtmlSourceURL returns the SourceURL value, and
 * ReadHtmlClipboard gets both from a clipboard filled as a browser would fill it. A bad offset, a
 * missing part or a busy clipboard gives empty results.
 */
#include "model/HtmlClipboard.h"
#include "platform/clipboard/Clipboard.h"

#include <QByteArray>
#include <QMimeData>

#include <gtest/gtest.h>

#include <string>

namespace {

QByteArray Utf16(const QString& text)
{
    // The raw bytes of the UTF-16 code units, two bytes per unit.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

TEST(HtmlClipboardTest, HtmlStartsAtTheStartHtmlOffset)
{
    const std::string header = "Version:0.9\r\nStartHTML:105\r\nSourceURL:http://h/p\r\n";
    // Spaces pad the header to exactly 105 bytes, so the offset lands on the first 'x'.
    std::string text = header + std::string(105 - header.size(), ' ');
    text += std::string(295, 'x');
    struct Case
    {
        const char* name;
        CString text;
        CString html;
    };
    const Case cases[] = {
        {"offset inside", CString(text), CString(std::string(295, 'x'))},
        {"offset 0 gives the whole block", "StartHTML:0\r\n<p>", "StartHTML:0\r\n<p>"},
        {"offset at the end", "StartHTML:14\r\n", ""},
        {"offset past the end", "StartHTML:999\r\n<p>", ""},
        {"negative offset", "StartHTML:-1\r\n<p>", ""},
        {"no number", "StartHTML:\r\n<p>", ""},
        {"no header", "<p>", ""},
        // A block cut at a zero byte before its HTML.
        {"text ends before the offset", "StartHTML:0000000040\r\nSourceURL:x", ""},
        {"ends inside a double-byte character", "StartHTML:14\r\n<p>\x93", "<p>\x93"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(GetHtmlFromStartHTML(test.text), test.html) << test.name;
    EXPECT_EQ(GetHtmlSourceURL(CString(text)), "http://h/p");
    EXPECT_EQ(GetHtmlSourceURL("sourceurl:http://h/"), "") << "the key's case counts";
    // UTF-8 bytes before a line break are not a double-byte character.
    EXPECT_EQ(GetHtmlSourceURL(CString(std::string(u8"SourceURL: http://h/頁\r\nx"))).Str(),
        std::string(u8"http://h/頁"));
    // A byte that could start a double-byte character is kept when the value ends on it.
    EXPECT_EQ(GetHtmlSourceURL("SourceURL: http://h/\x93"), "http://h/\x93");
}

void CopyFromBrowser(const QByteArray& html, const QByteArray& source)
{
    auto* mime = new QMimeData;
    mime->setData("text/html", html);
    // The source URL flavor is set only when one is given, so an empty one stands for a page with
    // no source.
    if (!source.isEmpty())
        mime->setData("text/x-moz-url-priv", source);
    ChangeClipboardFromOutsideForTesting(mime);
}

TEST(HtmlClipboardTest, PageCopiedInABrowserGivesItsUrlAndHtml)
{
    CopyFromBrowser(QByteArray(u8"<title>頁</title><p>本文</p>"),
        Utf16(QString::fromUtf8(u8"http://example.com/頁")));
    CString url, html;
    ASSERT_TRUE(ReadHtmlClipboard(url, html));
    EXPECT_EQ(url.Str(), std::string(u8"http://example.com/頁")) << "as the block holds it";
    EXPECT_EQ(html.Left(6), "<html>");
    EXPECT_NE(html.Str().find(u8"<title>頁</title><p>本文</p>"), std::string::npos);

    // A page from a local file has no source URL.
    CopyFromBrowser("<p>local</p>", QByteArray());
    EXPECT_FALSE(ReadHtmlClipboard(url, html));
    EXPECT_EQ(url, "");

    auto* text = new QMimeData;
    text->setText("plain");
    ChangeClipboardFromOutsideForTesting(text);
    EXPECT_FALSE(ReadHtmlClipboard(url, html));
}

TEST(HtmlClipboardTest, BusyClipboardGivesNothing)
{
    CopyFromBrowser("<p>x</p>", "http://h/");
    // While the clipboard is held, the read fails and clears both outputs, overwriting "stale".
    HoldClipboardForTesting(60000);
    CString url = "stale", html = "stale";
    EXPECT_FALSE(ReadHtmlClipboard(url, html));
    HoldClipboardForTesting(0);
    EXPECT_EQ(url, "");
    EXPECT_EQ(html, "");
}

} // namespace
