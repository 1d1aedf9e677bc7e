// Page capture from the browser, with a stand-in desktop whose "browser"
// copies its page when it receives Ctrl+C: each hot key presses the keys of
// its mode in the browser's page window alone and adds the copied page
// (title, else address; the selection saved as it was copied, the whole
// page downloaded), a capture at a point waits for the page window under
// it, a second capture replaces the first, and a clipboard message that
// belongs to no capture adds nothing.
#include "shell/PageCapture.h"

#include "MainWindowFixture.h"
#include "document/EditingFunctions.h"
#include "model/QbVirtualFolder.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/ui/VirtualKeys.h"
#include "support/TestEnvironment.h"
#include "ui/LogEdit.h"

#include <QMimeData>
#include <QTimer>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using testshell::CEditingWindow;

HWND FakeWindow(std::uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

const HWND kBrowser = FakeWindow(0x7001);
const HWND kTerminal = FakeWindow(0x7003);

// The page a browser puts on the clipboard: its HTML and, as browsers do,
// the page's address in a type of its own.
void CopyPage(const std::string& html, const std::string& url)
{
    auto* mime = new QMimeData;
    mime->setData("text/html", QByteArray::fromStdString(html));
    if (!url.empty())
        mime->setData("text/x-moz-url-priv", QByteArray::fromStdString(url));
    ChangeClipboardFromOutsideForTesting(mime);
}

class CFakeDesktop : public CCaptureDesktop
{
public:
    HWND WindowFromPoint(POINT point) override
    {
        points.push_back(point);
        return static_cast<int>(points.size()) > browserAfterTries ? kBrowser : kTerminal;
    }
    HWND GetKeyboardWindow() override { return keyboard; }
    CString GetClassName(HWND window) override
    {
        return window == kBrowser ? CString("Internet Explorer_Server") : CString("xterm");
    }
    void SetFocus(HWND window) override
    {
        focused.push_back(window);
        if (!refuseFocus)
            keyboard = window;
    }
    void SendKey(BYTE virtualKey, BYTE, BOOL up) override
    {
        keys.push_back((up ? "-" : "+") + std::string(1, KeyName(virtualKey)));
        if (virtualKey == VK_CONTROL)
            control = !up;
        // The browser copies what is selected, once the keys are read.
        if (virtualKey == 'C' && !up && control && !page.first.empty()) {
            const auto copied = page;
            QTimer::singleShot(0, [copied] { CopyPage(copied.first, copied.second); });
        }
    }
    void Sleep(DWORD milliseconds) override { slept += milliseconds; }

    static char KeyName(BYTE key)
    {
        switch (key) {
        case VK_CONTROL:
            return '^';
        case VK_SHIFT:
            return 'S';
        case VK_MENU:
            return 'M';
        default:
            return static_cast<char>(key);
        }
    }

    HWND keyboard = kBrowser;
    // A window that will not take the keyboard (unmapped, or kept from it
    // by the window manager).
    bool refuseFocus = false;
    // WindowFromPoint finds the page window from this try on.
    int browserAfterTries = 0;
    // HTML and address the browser copies; none when empty.
    std::pair<std::string, std::string> page;
    bool control = false;
    std::vector<std::string> keys;
    std::vector<POINT> points;
    std::vector<HWND> focused;
    DWORD slept = 0;
};

const std::vector<std::string> kReleases {"-M", "-S", "-^"};
const std::vector<std::string> kSelectAll {"+^", "+A", "-A", "-^"};
const std::vector<std::string> kCopy {"+^", "+C", "-C", "-^"};

std::vector<std::string> Keys(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> keys;
    for (const auto& part : parts)
        keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

class PageCaptureTest : public testshell::EditorStartTest
{
protected:
    void SetUp() override
    {
        EditorStartTest::SetUp();
        m_previous = CPageCapture::SetDesktopForTesting(&m_desktop);
        CQuibelConfig::Instance().SaveDirPath = (testenv::MakeTempFolder("saved") + "/").c_str();
        ASSERT_TRUE(StartEditor(RUNTIME_CLASS(CEditingWindow)));
        m_window = dynamic_cast<CEditingWindow*>(MainFrame()->MDIGetActive());
        ASSERT_NE(m_window, nullptr);
        m_document = dynamic_cast<CQuibelDoc*>(m_window->GetActiveDocument());
        m_window->FocusTree(m_document->GetRoot());
    }
    void TearDown() override
    {
        if (m_document)
            m_document->SetModifiedFlag(FALSE);
        EditorStartTest::TearDown();
        CPageCapture::SetDesktopForTesting(m_previous);
    }

    void PressHotKey(int stored)
    {
        MainFrame()->SendMessage(WM_HOTKEY, static_cast<WPARAM>(HotKeyIdentifier(stored)),
            MAKELONG(stored & 0xFFFF, (stored >> 16) & 0xFFFF));
    }

    const std::vector<CQbObject*>& Added() const { return *m_document->GetRoot()->GetChildren(); }

    // How many lines of the log hold the text.
    int LogLinesWith(const char* text)
    {
        CLogEdit* log = MainFrame()->GetLogEdit();
        const int lines = log ? static_cast<int>(log->SendMessage(EM_GETLINECOUNT)) : 0;
        int found = 0;
        for (int line = 0; line < lines; ++line) {
            if (std::string(log->GetLine(line).GetString()).find(text) != std::string::npos)
                ++found;
        }
        return found;
    }

    // Waits for the capture to end and any page-save run with it.
    void WaitForCapture()
    {
        ASSERT_TRUE(
            testenv::PumpUntil([&] { return !MainFrame()->GetPageCapture().IsWatching(); }));
        ASSERT_TRUE(testenv::PumpUntil([&] { return !m_window->GetEditor()->IsBusy(); }, 30000));
    }

    CFakeDesktop m_desktop;
    CCaptureDesktop* m_previous = nullptr;
    CEditingWindow* m_window = nullptr;
    CQuibelDoc* m_document = nullptr;
};

struct HotKeyCase
{
    const char* name;
    int CQuibelConfig::*key;
    std::vector<std::string> keys;
    // As browsers copy it, in UTF-8.
    const char* html;
    // In the program's code page.
    const char* title;
    // What the entry's saved page holds; null when none is saved, "" when
    // the page is downloaded (nothing listens there: the run fails).
    const char* saved;
};

TEST_F(PageCaptureTest, EachHotKeyPressesItsKeysInTheBrowserAndAddsThePage)
{
    const char* const url = "http://127.0.0.1:9/page.html";
    const HotKeyCase cases[] = {
        {"URL only", &CQuibelConfig::SaveURLKey, Keys({kReleases, kSelectAll, kCopy}),
            "<title>Whole</title><p>text</p>", "Whole", nullptr},
        {"selection", &CQuibelConfig::SaveSelKey, Keys({kReleases, kCopy}), u8"<p>選択した部分</p>",
            url, "選択した部分"},
        {"whole page", &CQuibelConfig::SaveKey, Keys({kReleases, kSelectAll, kCopy}),
            u8"<TITLE> 頁の題 </TITLE><p>x</p>", "頁の題", ""},
    };
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_desktop.keys.clear();
        m_desktop.page = {c.html, url};
        PressHotKey(CQuibelConfig::Instance().*c.key);
        EXPECT_EQ(m_desktop.keys, c.keys);
        // The page window has the keyboard already.
        EXPECT_TRUE(m_desktop.focused.empty());
        WaitForCapture();

        ASSERT_FALSE(Added().empty());
        CQbObject* added = Added().front();
        EXPECT_EQ(added->GetTitle(), CString(c.title));
        EXPECT_EQ(added->GetURL(), CString(url));
        const CString saved = ResolveObjectPath(added);
        if (!c.saved) {
            EXPECT_TRUE(saved.IsEmpty());
        } else if (*c.saved) {
            ASSERT_FALSE(saved.IsEmpty());
            EXPECT_NE(testenv::ReadFileBytes(saved.GetString()).find(c.saved), std::string::npos);
        }
    }
    EXPECT_EQ(Added().size(), 3u);
    EXPECT_EQ(MainFrame()->GetPageCapture().GetMode(), CAPTURE_PAGE);
}

TEST_F(PageCaptureTest, KeysGoOnlyToABrowsersPageWindow)
{
    // A point with the page window under it after a while: the search waits
    // for it, gives it the keyboard and copies the selection.
    m_desktop.browserAfterTries = 5;
    m_desktop.keyboard = kTerminal;
    m_desktop.page = {"<title>At the point</title>", "http://point.example/"};
    MainFrame()->SendMessage(WM_CAPTUREPAGEAT, 100, static_cast<LPARAM>(-20));
    ASSERT_EQ(m_desktop.points.size(), 6u);
    EXPECT_EQ(m_desktop.points.back().x, 100);
    EXPECT_EQ(m_desktop.points.back().y, -20);
    EXPECT_EQ(m_desktop.slept, 50u);
    EXPECT_EQ(m_desktop.focused, std::vector<HWND> {kBrowser});
    EXPECT_EQ(m_desktop.keys, Keys({kReleases, kCopy}));
    WaitForCapture();
    ASSERT_EQ(Added().size(), 1u);
    EXPECT_EQ(Added().front()->GetTitle(), CString("At the point"));

    // No page window under the point for a second: the browser that has the
    // keyboard takes its place.
    m_desktop.browserAfterTries = 1000;
    m_desktop.points.clear();
    m_desktop.keys.clear();
    m_desktop.keyboard = kBrowser;
    MainFrame()->SendMessage(WM_CAPTUREPAGEAT, 1, 2);
    EXPECT_EQ(m_desktop.points.size(), 100u);
    EXPECT_EQ(m_desktop.keys, Keys({kReleases, kCopy}));
    WaitForCapture();
    EXPECT_EQ(Added().size(), 2u);

    // Another program has the keyboard and no browser is under the point:
    // nothing is pressed anywhere and nothing is watched; the log says why
    // nothing came.
    const char* const noPage = "キーボードを持つブラウザのページが見つかりません";
    EXPECT_EQ(LogLinesWith(noPage), 0);
    m_desktop.keys.clear();
    m_desktop.keyboard = kTerminal;
    MainFrame()->SendMessage(WM_CAPTUREPAGEAT, 1, 2);
    PressHotKey(CQuibelConfig::Instance().SaveKey);
    EXPECT_TRUE(m_desktop.keys.empty());
    EXPECT_FALSE(MainFrame()->GetPageCapture().IsWatching());
    EXPECT_EQ(LogLinesWith(noPage), 2);
    m_desktop.keyboard = nullptr;
    PressHotKey(CQuibelConfig::Instance().SaveKey);
    EXPECT_TRUE(m_desktop.keys.empty());
    EXPECT_EQ(LogLinesWith(noPage), 3);
    // The page window under the point will not take the keyboard: the keys
    // would reach the program that keeps it.
    m_desktop.browserAfterTries = 0;
    m_desktop.keyboard = kTerminal;
    m_desktop.refuseFocus = true;
    MainFrame()->SendMessage(WM_CAPTUREPAGEAT, 1, 2);
    EXPECT_EQ(m_desktop.focused.back(), kBrowser);
    EXPECT_TRUE(m_desktop.keys.empty());
    EXPECT_FALSE(MainFrame()->GetPageCapture().IsWatching());
    EXPECT_EQ(LogLinesWith(noPage), 4);
    // The clipboard changing now adds nothing.
    CopyPage("<title>Unasked</title>", "http://unasked.example/");
    EXPECT_TRUE(testenv::PumpPosted());
    EXPECT_EQ(Added().size(), 2u);
}

TEST_F(PageCaptureTest, ASecondCaptureReplacesTheFirst)
{
    // The first capture's browser copies nothing yet.
    PressHotKey(CQuibelConfig::Instance().SaveURLKey);
    ASSERT_TRUE(MainFrame()->GetPageCapture().IsWatching());
    m_desktop.page = {"<title>Second</title>", "http://127.0.0.1:9/second"};
    PressHotKey(CQuibelConfig::Instance().SaveKey);
    WaitForCapture();
    ASSERT_EQ(Added().size(), 1u);
    EXPECT_EQ(Added().front()->GetTitle(), CString("Second"));
    EXPECT_EQ(MainFrame()->GetPageCapture().GetMode(), CAPTURE_PAGE);
    // Another change of the clipboard finds no capture.
    CopyPage("<title>Later</title>", "http://later.example/");
    EXPECT_TRUE(testenv::PumpPosted());
    EXPECT_EQ(Added().size(), 1u);
}

TEST_F(PageCaptureTest, ACopyWithoutAPageAddressAddsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void()> copy;
    };
    const Case cases[] = {
        {"no address", [] { CopyPage("<title>T</title>", ""); }},
        {"text only",
            [] {
                auto* text = new QMimeData;
                text->setText("plain");
                ChangeClipboardFromOutsideForTesting(text);
            }},
    };
    int told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressHotKey(CQuibelConfig::Instance().SaveURLKey);
        c.copy();
        WaitForCapture();
        EXPECT_TRUE(Added().empty());
        EXPECT_EQ(LogLinesWith("コピーされた内容にページのHTMLとアドレスがありません"), ++told);
    }
}

// The clipboard holds UTF-8 whatever set the page named for itself: the
// title is read from it with best fits, the characters without one counted
// as lost, and a captured selection is saved as every page is, as Shift_JIS
// with references for what it lacks, never a best fit.
TEST_F(PageCaptureTest, ACapturedPageIsReadInTheClipboardsUtf8)
{
    const char* const url = "http://127.0.0.1:9/latin.html";
    m_desktop.page = {u8"<html><head><meta charset=\"iso-8859-1\"><title>Crème brûlée 한</title>"
                      u8"</head><body><p>選択</p></body></html>",
        url};
    PressHotKey(CQuibelConfig::Instance().SaveSelKey);
    WaitForCapture();
    ASSERT_FALSE(Added().empty());
    CQbObject* added = Added().front();
    EXPECT_EQ(added->GetTitle(), CString("Creme brulee"));
    EXPECT_EQ(LogLinesWith("タイトルの1文字はShift_JISにないため空白にしました"), 1);
    const CString saved = ResolveObjectPath(added);
    ASSERT_FALSE(saved.IsEmpty());
    const std::string page = testenv::ReadFileBytes(saved.GetString());
    EXPECT_NE(page.find("<title>Cr&#xE8;me br&#xFB;l&#xE9;e &#xD55C;</title>"), std::string::npos)
        << page;
    EXPECT_NE(page.find("<p>選択</p>"), std::string::npos) << page;
    EXPECT_NE(page.find("charset=Shift_JIS"), std::string::npos) << page;
    EXPECT_EQ(page.find("iso-8859-1"), std::string::npos) << page;
}

// Many pages write their title's start tag with attributes; the entry takes
// the title, not the address.
TEST_F(PageCaptureTest, ATitleWrittenWithAttributesNamesTheEntry)
{
    m_desktop.page
        = {"<html><head><title data-rh=\"true\">Name</title></head><body>x</body></html>",
            "http://127.0.0.1:9/named.html"};
    PressHotKey(CQuibelConfig::Instance().SaveURLKey);
    WaitForCapture();
    ASSERT_FALSE(Added().empty());
    EXPECT_EQ(Added().front()->GetTitle(), CString("Name"));
}

// A title of characters Shift_JIS lacks alone is no title: the entry is
// named by its address, and the log says that rather than a blank.
TEST_F(PageCaptureTest, ATitleWithNoShiftJisCharacterLeavesTheEntryNamedByItsAddress)
{
    const char* const url = "http://127.0.0.1:9/ko.html";
    m_desktop.page = {u8"<html><head><title>한국</title></head><body>본문</body></html>", url};
    PressHotKey(CQuibelConfig::Instance().SaveURLKey);
    WaitForCapture();
    ASSERT_EQ(Added().size(), 1u);
    EXPECT_EQ(Added().front()->GetTitle(), CString(url));
    EXPECT_EQ(
        LogLinesWith("タイトルの2文字はすべてShift_JISにないため、アドレスをタイトルにしました"),
        1);
    EXPECT_EQ(LogLinesWith("空白にしました"), 0);
}

TEST_F(PageCaptureTest, AClipboardMessageOfNoCaptureAddsNothing)
{
    // Mode 0: no capture ever started.
    CopyPage("<title>T</title>", "http://t.example/");
    MainFrame()->SendMessage(WM_CAPTURECLIPBOARD, 1, 0);
    EXPECT_EQ(MainFrame()->GetPageCapture().GetMode(), CAPTURE_NONE);
    EXPECT_TRUE(Added().empty());
    CCapturedPage page;
    EXPECT_FALSE(ReadCapturedPage(CAPTURE_NONE, &page));
    EXPECT_TRUE(ReadCapturedPage(CAPTURE_URL, &page));
    EXPECT_EQ(page.title, CString("T"));
    EXPECT_TRUE(page.content.IsEmpty());
    EXPECT_EQ(LogLinesWith("ページを取り込めませんでした"), 0);
    // The watch's end without a change keeps waiting for nothing, and says
    // that the browser copied nothing.
    PressHotKey(CQuibelConfig::Instance().SaveURLKey);
    MainFrame()->SendMessage(WM_CAPTURECLIPBOARD, 0, 0);
    EXPECT_TRUE(Added().empty());
    EXPECT_EQ(LogLinesWith("ブラウザから何もコピーされませんでした"), 1);
}

TEST_F(PageCaptureTest, AFolderThatTakesNoEntriesRefusesTheCapture)
{
    auto* virtualFolder = new CQbVirtualFolder("V");
    CQbObjectVector inserted {virtualFolder};
    m_document->Insert(inserted, CObjectSelection(m_document->GetRoot(), nullptr), FALSE);
    m_window->FocusTree(virtualFolder);
    CMessageBoxScript boxes;
    m_desktop.page = {"<title>T</title>", "http://t.example/"};
    PressHotKey(CQuibelConfig::Instance().SaveKey);
    ASSERT_TRUE(testenv::PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Shown()[0].text,
        CString("このフォルダには追加できません。\n別フォルダを選択してやりなおしてください。"));
    EXPECT_EQ(Added().size(), 1u);
    EXPECT_TRUE(virtualFolder->GetChildren()->empty());
    EXPECT_FALSE(m_window->GetEditor()->IsBusy());
}

} // namespace
