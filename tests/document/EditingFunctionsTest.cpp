/*
 * Checks the editing helpers that views and property pages share: score colours, range texts,
 * password transforms, the user agent, opening favorites, saved-page paths, browser queries, view
 * keys and the judgement and request-method buttons. Each test changes the global config, clock or
 * hooks for its own run only and restores them before it ends. Fake buttons and a message-only
 * window stand in for real controls, so the helpers run without any UI.
 */
#include "document/EditingFunctions.h"
#include "document/ShellServices.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/QuibelConfig.h"
#include "model/QbURL.h"
#include "platform/time/WinTime.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"

#include "DocumentFixture.h"
#include "support/TestEnvironment.h"

#include <climits>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(EditingFunctionsTest, ScoreColorsTruncateEachChannel)
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    const COLORREF savedMin = config.MinScoreColor;
    const COLORREF savedMax = config.MaxScoreColor;
    config.MinScoreColor = 0xFFFFFF;
    config.MaxScoreColor = 0xC08000;
    // COLORREF keeps red in the low byte, so 0xC08000 means red 0, green 0x80 and blue 0xC0.
    EXPECT_EQ(GetScoreColor(0), 0xFFFFFFu);
    EXPECT_EQ(GetScoreColor(100), 0xC08000u);
    // At 50 each channel moves halfway from the low colour to the high one and drops the fraction:
    // red 255→0 gives 127, green 255→128 gives 191, blue 255→192 gives 223.
    EXPECT_EQ(GetScoreColor(50), static_cast<COLORREF>(127 | 191 << 8 | 223 << 16));
    // Far outside the range the channels wrap to 8 bits instead of
    // overflowing.
    EXPECT_EQ(GetScoreColor(INT_MAX) & 0xFF000000u, 0u);
    // The colours are restored by hand, so an earlier fatal failure would leave them changed.
    config.MinScoreColor = savedMin;
    config.MaxScoreColor = savedMax;
}

TEST(EditingFunctionsTest, RangeTexts)
{
    struct
    {
        int lowest;
        int highest;
        int numerator;
        int denominator;
        const char* text;
    } cases[] = {
        {1, 10, 1, 1, "1～10"},
        {1000, 360000, 1, 1000, "1～360"},
        {INT_MIN, 5, 1, 1, "～5"},
        {1, INT_MAX, 1, 1, "1～"},
        {INT_MIN, INT_MAX, 1, 1000, "～"},
        {-1999, 1999, 1, 1000, "-1～1"},
        // A lowest end outside 32 bits stands for none.
        {-2, 0, INT_MAX, 1, "～0"},
    };
    for (const auto& c : cases) {
        CString text;
        EXPECT_EQ(FormatRangeText(text, c.lowest, c.highest, c.numerator, c.denominator),
            CString(c.text));
    }
}

TEST(EditingFunctionsTest, PasswordsTransformWithTheConfiguredKeyAndBack)
{
    const CString stored = TransformPassword("secret");
    EXPECT_NE(stored, CString("secret"));
    // Applying the transform a second time gives back the original text.
    EXPECT_EQ(TransformPassword(stored), CString("secret"));
    CQuibelConfig& config = CQuibelConfig::Instance();
    const CString savedKey = config.PasswordKey;
    config.PasswordKey = "another key";
    // The stored form depends on the configured key.
    EXPECT_NE(TransformPassword("secret"), stored);
    config.PasswordKey = savedKey;
}

TEST(EditingFunctionsTest, TheUserAgentNamesTheProgramVersionWithoutItsBuild)
{
    // The test program carries the project's version texts.
    CString version = QUIBEL_PROJECT_VERSION;
    // ReverseFind finds the last '.', and Left drops that dot and the build number after it.
    version = version.Left(version.ReverseFind('.'));
    EXPECT_EQ(BuildUserAgent(), "Quibel/" + version);
}

TEST(EditingFunctionsTest, OpeningNodesRecordsEachVisit)
{
    CShellOpenRecorder shell;
    // The clock is fixed so the visit time can be compared exactly.
    SetTimeForTesting(1700000000);
    CQbURL noAddress("none", "");
    CQbURL page("page", "http://example.com/page");
    page.SetCheckURL("http://example.com/check");
    page.SetState(STATE_ERROR);
    // The visit count starts at the top of the int range to show that a visit does not overflow
    // it.
    page.SetVisitCount(INT_MAX);

    EXPECT_FALSE(OpenObjects({&noAddress, &page}, FALSE));
    // The node with an empty address is skipped; only the page reaches the shell.
    EXPECT_EQ(shell.opened, Strings {"http://example.com/page"});
    // A visit at INT_MAX leaves the count at 0, not at a negative value.
    EXPECT_EQ(page.GetVisitCount(), 0);
    EXPECT_EQ(page.GetVisitTime(), 1700000000);
    // Opening the page clears its error state.
    EXPECT_EQ(page.GetState(), STATE_NORMAL);
    EXPECT_EQ(noAddress.GetVisitCount(), 0);

    EXPECT_TRUE(OpenObjects({&page}, TRUE));
    // With the second argument TRUE, the check URL is opened instead of the page address.
    EXPECT_EQ(shell.opened.back(), "http://example.com/check");
    EXPECT_EQ(page.GetVisitCount(), 1);
    EXPECT_FALSE(OpenObjects({}, FALSE));
    // Passing nullopt puts back the real clock for later tests.
    SetTimeForTesting(std::nullopt);
}

TEST(EditingFunctionsTest, TheSavedPageOfANode)
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    const CString savedFolder = config.SaveDirPath;
    const std::string folder = testenv::MakeTempFolder("save") + "/";
    config.SaveDirPath = folder.c_str();
    mkdir((folder + "example.com").c_str(), 0700);
    std::ofstream(folder + "example.com/index.html") << "page";

    auto node = [](const char* url, const char* path) {
        auto* made = new CQbURL("n", url);
        // PATH is the saved page's location, relative to the save folder.
        made->SetPropertyString("PATH", path, "");
        return std::unique_ptr<CQbObject>(made);
    };
    EXPECT_EQ(ResolveObjectPath(nullptr), CString());
    EXPECT_EQ(ResolveObjectPath(node("http://example.com/", "example.com/index.html#top").get()),
        CString((folder + "example.com/index.html").c_str()));
    EXPECT_EQ(
        ResolveObjectPath(node("https://example.com/", "example.com/gone.html").get()), CString());
    EXPECT_EQ(ResolveObjectPath(node("http://example.com/", "").get()), CString());
    EXPECT_EQ(ResolveObjectPath(node("file:///home/page.html", "x").get()),
        CString("file:///home/page.html"));
    EXPECT_EQ(ResolveObjectPath(node("about:blank", "x").get()), CString("about:blank"));
    // An ftp address or a text that is no URL gives an empty path, even though the file exists.
    EXPECT_EQ(
        ResolveObjectPath(node("ftp://example.com/", "example.com/index.html").get()), CString());
    EXPECT_EQ(ResolveObjectPath(node("not a url", "example.com/index.html").get()), CString());
    // A save folder set without its closing '/' holds the same file.
    config.SaveDirPath = folder.substr(0, folder.size() - 1).c_str();
    EXPECT_EQ(ResolveObjectPath(node("http://example.com/", "example.com/index.html").get()),
        CString((folder + "example.com/index.html").c_str()));
    config.SaveDirPath = (folder + "missing/").c_str();
    // A save folder that does not exist gives no path.
    EXPECT_EQ(
        ResolveObjectPath(node("http://example.com/", "example.com/index.html").get()), CString());
    config.SaveDirPath = savedFolder;
}

TEST(EditingFunctionsTest, TheBrowsersOfDdeTxtAreAskedInOrder)
{
    // The service file beside the test program, for this test only.
    const std::string conf = GetConfFolderPath().GetString();
    const std::string file = GetDdeConfigPath().GetString();
    // The test fails rather than overwrite a service file that is already there.
    ASSERT_FALSE(FileExists(file.c_str()));
    mkdir(conf.c_str(), 0700);
    // One browser service name per line, asked in file order.
    std::ofstream(file) << "IExplore\nNetscape\n";
    struct CRemove
    {
        // Runs on every way out of the test: the file goes first, because rmdir fails on a folder
        // that is not empty.
        ~CRemove()
        {
            unlink(file.c_str());
            rmdir(conf.c_str());
        }
        std::string file;
        std::string conf;
    } remove {file, conf};

    CStringVector asked;
    // The hook answers in place of the browser and records the service names it was given.
    const BrowserWindowInfoQuery previous = SetBrowserWindowInfoQuery(
        [&asked](const CStringVector& services, CString& url, CString& title) {
            asked = services;
            url = "http://example.com/";
            title = "例";
            return TRUE;
        });
    CString url;
    CString title;
    EXPECT_TRUE(QueryBrowserWindowInfo(url, title));
    EXPECT_EQ(asked, (CStringVector {"IExplore", "Netscape"}));
    EXPECT_EQ(url, CString("http://example.com/"));
    EXPECT_EQ(title, CString("例"));
    // Without the browser service nothing answers.
    SetBrowserWindowInfoQuery(previous);
    EXPECT_FALSE(QueryBrowserWindowInfo(url, title));
}

// A frame window that records the commands it is sent.
class CCommandRecorder : public CWnd
{
public:
    // A message-only window, so SendMessage from the helper reaches WindowProc.
    CCommandRecorder() { CreateMessageWindow(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only WM_COMMAND is recorded; its wParam is the command id. Every message is still passed
        // on to the default handling.
        if (message == WM_COMMAND)
            commands.push_back(static_cast<UINT>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<UINT> commands;
};

TEST(EditingFunctionsTest, ViewKeysBecomeCommandsOfTheFrame)
{
    CCommandRecorder frame;
    // Only Tab is reported as handled.
    EXPECT_TRUE(HandleViewKey(VK_TAB, &frame));
    EXPECT_FALSE(HandleViewKey(VK_BACK, &frame));
    EXPECT_FALSE(HandleViewKey(VK_RETURN, &frame));
    EXPECT_FALSE(HandleViewKey('A', &frame));
    // Four keys give three commands, in the order they were sent.
    EXPECT_EQ(frame.commands, (std::vector<UINT> {32911, 32781, 32792}));
}

// A check box or radio button as the property pages' controls offer it.
struct CFakeButton
{
    int GetCheck() const { return checked; }
    void SetCheck(int check) { checked = check; }
    BOOL IsWindowEnabled() const { return enabled; }

    int checked = 0;
    BOOL enabled = TRUE;
};

TEST(EditingFunctionsTest, JudgementAndRequestButtons)
{
    CFakeButton date, size, regex;
    // METHOD_HEAD has no button among these three, so it is left out of the check boxes.
    SetJudgeFlagButtons(METHOD_DATE | METHOD_REGEX | METHOD_HEAD, &date, &size, &regex);
    EXPECT_EQ((std::vector<int> {date.checked, size.checked, regex.checked}),
        (std::vector<int> {1, 0, 1}));
    EXPECT_EQ(GetJudgeFlagsFromButtons(&date, &size, &regex), METHOD_DATE | METHOD_REGEX);
    regex.enabled = FALSE;
    // A disabled button is not read, even though it is still checked.
    EXPECT_EQ(GetJudgeFlagsFromButtons(&date, &size, &regex), METHOD_DATE);
    // Called with two buttons, only date and size are read.
    EXPECT_EQ(GetJudgeFlagsFromButtons<CFakeButton>(&date, &size), METHOD_DATE);
    SetJudgeFlagButtons<CFakeButton>(METHOD_SIZE, &date, &size);
    // Regex is still checked from before but disabled, so only size is read back.
    EXPECT_EQ(GetJudgeFlagsFromButtons(&date, &size, &regex), METHOD_SIZE);

    CFakeButton both, head, get;
    struct
    {
        std::int32_t flags;
        std::vector<int> checks;
        std::int32_t readBack;
    } cases[] = {
        {METHOD_HEAD | METHOD_GET | METHOD_DATE, {1, 0, 0}, METHOD_HEAD | METHOD_GET},
        {METHOD_HEAD, {0, 1, 0}, METHOD_HEAD},
        {METHOD_DATE, {0, 1, 0}, METHOD_HEAD},
        {METHOD_GET, {0, 0, 1}, METHOD_GET},
    };
    for (const auto& c : cases) {
        SetRequestMethodButtons(c.flags, &both, &head, &get);
        EXPECT_EQ((std::vector<int> {both.checked, head.checked, get.checked}), c.checks);
        EXPECT_EQ(GetRequestMethodFromButtons(&both, &head, &get), c.readBack);
    }
}

} // namespace
