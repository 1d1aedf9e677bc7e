/*
 * Tests a clipboard that takes Windows clipboard calls on top of Qt's clipboard, checking each
 * side against the other. The helpers Put and Read each open, act and close, so every check runs
 * as a whole clipboard session. CopyFromOutside installs a QMimeData as if another program had
 * copied it. The tests cover who may hold the clipboard open, how Windows formats and Linux MIME
 * types are built from each other, who owns a memory block, and which messages the viewer chain
 * receives. Every test shares the one clipboard, and the test that sets a testing hook sets it
 * back before it ends.
 */
#include "platform/clipboard/Clipboard.h"
#include "platform/errors/WinError.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/threads/AfxSync.h"
#include "platform/threads/WinSync.h"
#include "support/RecordingWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "GlobalBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using testenv::CRecordingWindow;

namespace {

// The clipboard's bytes of a format; "<none>" when it has none.
std::string Read(UINT format)
{
    EXPECT_TRUE(OpenClipboard(nullptr));
    // The bytes are copied out before the clipboard closes, since closing frees the blocks it
    // handed out (DataBelongsToTheClipboardUntilItCloses checks this).
    std::string bytes = BytesOf(GetClipboardData(format));
    EXPECT_TRUE(CloseClipboard());
    return bytes;
}

void Put(UINT format, const std::string& bytes)
{
    // Emptying first leaves the put format as the only one on the clipboard. An ASSERT that fails
    // in this void helper returns only from the helper, not from the calling test.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // A non-null return means the clipboard accepted the block and now owns it.
    ASSERT_NE(SetClipboardData(format, BlockOf(bytes)), nullptr);
    ASSERT_TRUE(CloseClipboard());
}

QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

void CopyFromOutside(std::initializer_list<std::pair<const char*, QByteArray>> entries)
{
    // Each entry becomes one MIME type holding its bytes. Installing the whole set counts as one
    // outside change, which viewers are told of in ViewersHearOfEveryChangeOnce.
    auto* mime = new QMimeData;
    for (const auto& entry : entries)
        mime->setData(QString::fromLatin1(entry.first), entry.second);
    ChangeClipboardFromOutsideForTesting(mime);
}

// Names as a CF_HDROP block lists them: each ending in a zero, then one more.
std::string Names(std::initializer_list<const char*> names)
{
    // For example, {"/x"} gives the four bytes "/x\0\0".
    std::string list;
    for (const char* name : names) {
        list += name;
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

std::string DropFiles(const std::string& names, bool wide)
{
    // pFiles is the offset from the start of the block to the first name, so the names follow the
    // header directly. fWide chooses UTF-16 names over narrow ones, and the other fields stay
    // zero.
    DROPFILES header {};
    header.pFiles = sizeof header;
    header.fWide = wide;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + names;
}

TEST(ClipboardTest, OneThreadAtATimeHasItOpen)
{
    // These are manual-reset events that start unset. The other thread keeps the clipboard open
    // until close is set, so the main thread's attempts all fall inside that hold.
    CEvent opened(FALSE, TRUE);
    CEvent close(FALSE, TRUE);
    std::thread other([&] {
        EXPECT_TRUE(OpenClipboard(nullptr));
        opened.SetEvent();
        WaitForSingleObject(close, INFINITE);
        EXPECT_TRUE(CloseClipboard());
    });
    WaitForSingleObject(opened, INFINITE);
    // Clearing the error first means the next check passes only if the failed open set
    // ERROR_ACCESS_DENIED itself.
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CloseClipboard()) << "not ours to close";
    close.SetEvent();
    other.join();
    EXPECT_TRUE(OpenClipboard(nullptr));
    // A thread may open the clipboard a second time, but the opens do not nest: one close ends the
    // session, and the second close fails.
    EXPECT_TRUE(OpenClipboard(nullptr)) << "opening again on the same thread";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

TEST(ClipboardTest, ClipboardHeldByAnotherProgramRefusesToOpen)
{
    HoldClipboardForTesting(60000);
    EXPECT_FALSE(OpenClipboard(nullptr));
    // The hold is undone with 0; otherwise every later open in the run would fail.
    HoldClipboardForTesting(0);
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST(ClipboardTest, TextTravelsAsUtf8OutsideAndCodePage932Inside)
{
    // The narrow literals are the program's own text in code page 932. Qt sees the same words as
    // Unicode, and reading CF_TEXT back gives the original bytes with their terminating zero.
    Put(CF_TEXT, std::string("ブックマーク") + '\0');
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(u8"ブックマーク"));
    EXPECT_EQ(Read(CF_TEXT), std::string("ブックマーク") + '\0');

    auto* mime = new QMimeData;
    mime->setText(QString::fromUtf8(u8"外から"));
    ChangeClipboardFromOutsideForTesting(mime);
    EXPECT_EQ(Read(CF_TEXT), std::string("外から") + '\0');
}

TEST(ClipboardTest, OwnFormatsKeepTheirBytes)
{
    // Zero bytes and 0xFF show that the format's bytes are not handled as text.
    const std::string bytes("a\0b\xFF\0", 5);
    Put(RegisterClipboardFormatA("Quibel"), bytes);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("application/x-quibel"),
        QByteArray(bytes.data(), 5));
    EXPECT_EQ(Read(RegisterClipboardFormatA("Quibel")), bytes);
    // Only Quibel was put, so QuibelDD, another registered name, has nothing.
    EXPECT_EQ(Read(RegisterClipboardFormatA("QuibelDD")), "<none>");
    EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormatA("QuibelDD")));
    // The expectation shows that format names match without regard to case.
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatA("quibel")));
}

TEST(ClipboardTest, BrowserFormatsAreBuiltFromTheirLinuxForms)
{
    const UINT url = RegisterClipboardFormatA("UniformResourceLocator");
    const UINT group = RegisterClipboardFormatA("FileGroupDescriptor");
    const UINT groupW = RegisterClipboardFormatA("FileGroupDescriptorW");

    // text/x-moz-url holds the URL, a newline, then the title. text/uri-list holds percent-escaped
    // URLs separated by CRLF.
    CopyFromOutside(
        {{"text/x-moz-url", Utf16(QString::fromUtf8(u8"https://example.com/a\n日本の頁"))},
            {"text/uri-list", "file:///tmp/a%20b.txt\r\nfile:///tmp/%E3%81%82.txt\r\n"}});
    EXPECT_EQ(Read(url), std::string("https://example.com/a") + '\0');
    // The file URLs lose their escapes and become the narrow names of a DROPFILES block.
    EXPECT_EQ(Read(CF_HDROP), DropFiles(Names({"/tmp/a b.txt", "/tmp/あ.txt"}), false));

    std::string descriptor = Read(group);
    // The block is a 4-byte count followed by one descriptor, and the low byte of that count is
    // read as 1.
    ASSERT_EQ(descriptor.size(), 4 + kFileDescriptorSizeA);
    EXPECT_EQ(descriptor[0], 1);
    // 76 is the 4-byte count plus the 72 bytes of fields that come before cFileName in
    // FILEDESCRIPTOR. The title becomes the shortcut's file name with ".url" added.
    EXPECT_STREQ(descriptor.c_str() + 76, "日本の頁.url");
    std::string wide = Read(groupW);
    ASSERT_EQ(wide.size(), 4 + kFileDescriptorSizeW);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.data() + 76)),
        QString::fromUtf8(u8"日本の頁.url"));

    // Without text/x-moz-url the URL is the first one that names no file.
    CopyFromOutside(
        {{"text/uri-list", "# comment\r\nfile:///x\r\nhttp://h/p?q=1\r\nhttp://h/2\r\n"}});
    EXPECT_EQ(Read(url), std::string("http://h/p?q=1") + '\0');
    EXPECT_EQ(Read(CF_HDROP), DropFiles(Names({"/x"}), false));
    // The test expects no shortcut descriptor and no CF_TEXT when only text/uri-list is present.
    EXPECT_EQ(Read(group), "<none>");
    EXPECT_EQ(Read(CF_TEXT), "<none>");
}

TEST(ClipboardTest, LinkWithoutTitleNamesItsShortcutAfterTheUrlAndLongNamesAreCut)
{
    const UINT group = RegisterClipboardFormatA("FileGroupDescriptor");
    CopyFromOutside({{"text/x-moz-url", Utf16("http://h/")}});
    // With no title line, the URL itself names the shortcut.
    EXPECT_STREQ(Read(group).c_str() + 76, "http://h/.url");

    // 300 copies of あ take 600 bytes in code page 932, more than MAX_PATH - 1, which is 259. The
    // cut keeps ".url" at the end, and because each あ is two bytes an odd length would mean half a
    // character.
    QString longTitle = QString(300, QChar(0x3042)); // あ, two bytes each
    CopyFromOutside({{"text/x-moz-url", Utf16("http://h/\n" + longTitle)}});
    std::string name = Read(group).c_str() + 76;
    EXPECT_LE(name.size(), std::size_t(MAX_PATH - 1));
    EXPECT_EQ(name.substr(name.size() - 4), ".url");
    EXPECT_EQ(name.size() % 2, 0u) << "cut between characters";
}

// Reads a header value of an "HTML Format" block.
long HeaderValue(const std::string& block, const std::string& name)
{
    std::size_t at = block.find(name + ":");
    // Returns -1 when the header is missing. std::stol reads the digits after "Name:" and stops at
    // the "\r\n" that follows.
    return at == std::string::npos ? -1 : std::stol(block.substr(at + name.size() + 1));
}

TEST(ClipboardTest, HtmlFormatCarriesOffsetsAndTheSourceUrl)
{
    const UINT html = RegisterClipboardFormatA("HTML Format");
    struct Case
    {
        const char* name;
        QByteArray html;
        QByteArray source;
        std::string fragment;
        std::string sourceLine;
    };
    // Only the first line of text/x-moz-url-priv becomes the source, and an FF FE mark makes the
    // HTML read as UTF-16LE.
    const Case cases[] = {
        {"UTF-8", QByteArray(u8"<p>日本</p>"), Utf16("http://h/page\nTitle"),
            std::string(u8"<p>日本</p>"), "SourceURL:http://h/page\r\n"},
        {"UTF-16 with a byte-order mark", "\xFF\xFE" + Utf16("<b>x</b>"), "http://h/", "<b>x</b>",
            "SourceURL:http://h/\r\n"},
        {"no source", "<i>y</i>", QByteArray(), "<i>y</i>", ""},
    };
    for (const Case& test : cases) {
        if (test.source.isEmpty())
            CopyFromOutside({{"text/html", test.html}});
        else
            CopyFromOutside({{"text/html", test.html}, {"text/x-moz-url-priv", test.source}});
        std::string block = Read(html);
        ASSERT_FALSE(block.empty()) << test.name;
        // The block ends in a zero that the offsets do not count, so EndHTML equals the size once
        // that zero is removed.
        ASSERT_EQ(block.back(), '\0') << test.name;
        block.pop_back();
        // A reverse search starting at position 0 tests whether the block starts with the version
        // line.
        EXPECT_EQ(block.rfind("Version:0.9\r\n", 0), 0u) << test.name;
        long startHtml = HeaderValue(block, "StartHTML");
        long endHtml = HeaderValue(block, "EndHTML");
        long startFragment = HeaderValue(block, "StartFragment");
        long endFragment = HeaderValue(block, "EndFragment");
        // The fragment is wrapped in a full document that StartHTML points to.
        EXPECT_EQ(block.substr(startHtml, 6), "<html>") << test.name;
        EXPECT_EQ(endHtml, static_cast<long>(block.size())) << test.name;
        EXPECT_EQ(block.substr(startFragment, endFragment - startFragment), test.fragment)
            << test.name;
        // A SourceURL line appears only in the case that gave a source.
        EXPECT_EQ(block.find("SourceURL:") != std::string::npos, !test.sourceLine.empty())
            << test.name;
        if (!test.sourceLine.empty()) {
            EXPECT_NE(block.find(test.sourceLine), std::string::npos) << test.name;
        }
    }
}

TEST(ClipboardTest, HtmlIsReadInTheCharsetItsTypeNames)
{
    const UINT html = RegisterClipboardFormatA("HTML Format");
    const std::string fragment = u8"<p>日本</p>";
    struct Case
    {
        const char* type;
        QByteArray data;
    };
    // Each case holds the same two characters in the charset its type names. The type without a
    // charset is read as UTF-8, and the name may be quoted.
    const Case cases[] = {
        {"text/html;charset=EUC-JP", QByteArray("<p>\xC6\xFC\xCB\xDC</p>")},
        {"text/html; charset=\"Shift_JIS\"", QByteArray("<p>\x93\xFA\x96\x7B</p>")},
        {"text/html;charset=UTF-16LE", Utf16(QString::fromUtf8(u8"<p>日本</p>"))},
        {"text/html", QByteArray(u8"<p>日本</p>")},
    };
    for (const Case& test : cases) {
        CopyFromOutside({{test.type, test.data}});
        std::string block = Read(html);
        long start = HeaderValue(block, "StartFragment");
        long end = HeaderValue(block, "EndFragment");
        // A missing header gives -1, and this ends the test before substr is given that offset.
        ASSERT_GT(start, 0) << test.type;
        EXPECT_EQ(block.substr(start, end - start), fragment) << test.type;
    }
}

TEST(ClipboardTest, NamedFormatsWithoutALinuxFormTravelByName)
{
    const UINT netscape = RegisterClipboardFormatA("Netscape Bookmark");
    // The ten bytes include the trailing zero, which is kept on both sides.
    Put(netscape, std::string("http://h/\0", 10));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // A registered name with no Linux MIME type travels under Qt's windows-mime type with the name
    // as its value.
    EXPECT_EQ(mime->data("application/x-qt-windows-mime;value=\"Netscape Bookmark\""),
        QByteArray("http://h/\0", 10));
    EXPECT_EQ(Read(netscape), std::string("http://h/\0", 10));
    EXPECT_EQ(Read(RegisterClipboardFormatA("Some Other Name")), "<none>");
}

TEST(ClipboardTest, DropFilesBecomeFileUrls)
{
    // Narrow names are in code page 932 and come out as Unicode file URLs.
    Put(CF_HDROP, DropFiles(Names({"/tmp/あ.txt", "/tmp/b c"}), false));
    QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), QString::fromUtf8(u8"/tmp/あ.txt"));
    EXPECT_EQ(urls[1].toLocalFile(), QString("/tmp/b c"));

    QString wideName = QString::fromUtf8(u8"/tmp/日.txt");
    // The four zero bytes are two zero UTF-16 units: one ends the name and the other ends the
    // list.
    std::string names = Utf16(wideName).toStdString() + std::string(4, '\0');
    Put(CF_HDROP, DropFiles(names, true));
    urls = QGuiApplication::clipboard()->mimeData()->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0].toLocalFile(), wideName);
}

TEST(ClipboardTest, RefusedBlocksStayWithTheCaller)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    struct Case
    {
        const char* name;
        UINT format;
        std::string bytes;
    };
    // In the first case pFiles is 0xFF in a block of 20 bytes. In the third, HTML Format can be
    // read but not set.
    const Case cases[] = {
        {"DROPFILES past its block", CF_HDROP,
            std::string("\xFF\0\0\0", 4) + std::string(16, '\0')},
        {"predefined format without a Linux form", 2, "x"},
        {"read-only synthesis", RegisterClipboardFormatA("HTML Format"), "Version:0.9"},
    };
    for (const Case& test : cases) {
        HGLOBAL block = BlockOf(test.bytes);
        EXPECT_EQ(SetClipboardData(test.format, block), nullptr) << test.name;
        // The block keeps its full size, so it was neither taken nor freed.
        EXPECT_EQ(GlobalSize(block), test.bytes.size()) << test.name << ": still the caller's";
        GlobalFree(block);
    }
    // A handle that has already been freed is also refused.
    HGLOBAL stale = BlockOf("x");
    GlobalFree(stale);
    EXPECT_EQ(SetClipboardData(CF_TEXT, stale), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

TEST(ClipboardTest, DataBelongsToTheClipboardUntilItCloses)
{
    Put(CF_TEXT, std::string("abc\0", 4));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL block = GetClipboardData(CF_TEXT);
    EXPECT_EQ(BytesOf(block), std::string("abc\0", 4));
    ASSERT_TRUE(CloseClipboard());
    // The handle from GetClipboardData is good only while the clipboard is open; a size of 0 here
    // shows that it was freed.
    EXPECT_EQ(GlobalSize(block), 0u) << "freed when the clipboard closed";
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "not open";
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

TEST(ClipboardTest, DataPutWithoutEmptyingKeepsTheOtherFormats)
{
    auto* mime = new QMimeData;
    mime->setText("kept");
    ChangeClipboardFromOutsideForTesting(mime);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Setting data without EmptyClipboard adds this format beside the outside text rather than
    // replacing it.
    ASSERT_NE(SetClipboardData(RegisterClipboardFormatA("Quibel"), BlockOf("q")), nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("kept"));
    EXPECT_EQ(Read(RegisterClipboardFormatA("Quibel")), "q");
}

TEST(ClipboardTest, DataCallsBelongToTheUserInterfaceThread)
{
    std::thread other([] {
        // Opening works from this thread; the data calls after it are what fail. An ASSERT here
        // returns only from the lambda.
        ASSERT_TRUE(OpenClipboard(nullptr));
        SetLastError(0);
        EXPECT_FALSE(EmptyClipboard());
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
        EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
        EXPECT_TRUE(CloseClipboard());
    });
    other.join();
}

TEST(ClipboardTest, EmptyCanBeMadeToFail)
{
    // The hook is turned off again before the clipboard closes, so it does not reach later tests.
    FailEmptyClipboardForTesting(TRUE);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(EmptyClipboard());
    FailEmptyClipboardForTesting(FALSE);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
}

TEST(ClipboardTest, ViewersHearOfEveryChangeOnce)
{
    CRecordingWindow viewer;
    // The first viewer has no window after it, so the call returns null, and the viewer is told
    // once straight away.
    EXPECT_EQ(SetClipboardViewer(viewer.m_hWnd), nullptr);
    EXPECT_EQ(viewer.Count(WM_DRAWCLIPBOARD), 1u) << "told when it joins";
    EXPECT_EQ(GetClipboardViewer(), viewer.m_hWnd);

    // Put empties the clipboard and sets data within one session, and the count rises by one.
    Put(CF_TEXT, std::string("x\0", 2));
    EXPECT_EQ(viewer.Count(WM_DRAWCLIPBOARD), 2u) << "one copy, one change";
    auto* mime = new QMimeData;
    mime->setText("outside");
    ChangeClipboardFromOutsideForTesting(mime);
    EXPECT_EQ(viewer.Count(WM_DRAWCLIPBOARD), 3u);
    EXPECT_EQ(Read(CF_TEXT), std::string("outside") + '\0');
    EXPECT_EQ(viewer.Count(WM_DRAWCLIPBOARD), 3u) << "reading changes nothing";
    // Removing the only viewer leaves no head.
    ChangeClipboardChain(viewer.m_hWnd, nullptr);
    EXPECT_EQ(GetClipboardViewer(), nullptr);
}

TEST(ClipboardTest, ChainChangeIsSentToTheHead)
{
    CRecordingWindow first;
    CRecordingWindow second;
    SetClipboardViewer(first.m_hWnd);
    // Each new viewer becomes the head, and the call returns the previous head, which is the
    // window after it in the chain.
    EXPECT_EQ(SetClipboardViewer(second.m_hWnd), first.m_hWnd);
    // Removing first, which is not the head, sends the head the removed window in wParam and the
    // window after it, here null, in lParam.
    EXPECT_TRUE(ChangeClipboardChain(first.m_hWnd, nullptr));
    auto changes = second.Messages(WM_CHANGECBCHAIN);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, reinterpret_cast<WPARAM>(first.m_hWnd));
    EXPECT_EQ(changes[0].lParam, 0);
    // The head leaving makes the window after it the head.
    EXPECT_TRUE(ChangeClipboardChain(second.m_hWnd, first.m_hWnd));
    EXPECT_EQ(GetClipboardViewer(), first.m_hWnd);
    // The test expects the notice of second leaving to reach first exactly once.
    EXPECT_EQ(first.Count(WM_CHANGECBCHAIN), 1u);
    // Removes first so that it does not stay in the clipboard chain that later tests share.
    ChangeClipboardChain(first.m_hWnd, nullptr);
}

} // namespace
