// The browser pane on the real web engine: local saved pages show with their
// images and without their scripts, web addresses go to the desktop's
// browser (seen through the shell-open hook), frames and redirects of a page
// never leave the pane, and the toolbar's commands follow the browser.
#include "ui/browser/BrowserNavigation.h"
#include "ui/browser/QbHtmlFrame.h"
#include "ui/browser/QbHtmlView.h"

#include "platform/afx/CmdTarget.h"
#include "platform/afx/ControlBars.h"
#include "platform/process/ShellExecute.h"
#include "platform/settings/AppProfile.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"
#include "support/EventPump.h"
#include "support/ShellOpenRecorder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One row of the decision table: the address, whether the main frame asked for it, whether the
// user chose it, and the decision DecideNavigation must return.
struct NavigationCase
{
    const char* address;
    bool mainFrame;
    bool chosenByUser;
    BrowserNavigation expected;
};

// Schemes are matched regardless of letter case, as the file, about and javascript pairs show; in
// this table OpenOutside comes only from rows where both the main-frame and the user's-choice
// flags are set, and a local file or about:blank loads whatever the flags.
TEST(BrowserNavigationTest, OnlyLocalContentLoadsAndOnlyTheUsersChoiceGoesOutside)
{
    const NavigationCase cases[] = {
        {"file:///home/u/save/page.html", true, true, BrowserNavigation::Load},
        {"FILE:///home/u/save/page.html", false, false, BrowserNavigation::Load},
        {"about:blank", true, false, BrowserNavigation::Load},
        {"About:Blank", false, false, BrowserNavigation::Load},
        {"http://example.com/", true, true, BrowserNavigation::OpenOutside},
        {"HTTPS://example.com/a", true, true, BrowserNavigation::OpenOutside},
        {"ftp://example.com/f", true, true, BrowserNavigation::OpenOutside},
        {"mailto:someone@example.com", true, true, BrowserNavigation::OpenOutside},
        // A frame, a redirect or a refresh of the page is never followed.
        {"http://example.com/", false, true, BrowserNavigation::Refuse},
        {"http://example.com/", true, false, BrowserNavigation::Refuse},
        // Nothing that would run where it is opened goes outside.
        {"javascript:alert(1)", true, true, BrowserNavigation::Refuse},
        {"JavaScript:alert(1)", true, true, BrowserNavigation::Refuse},
        {"data:text/html,<script>x()</script>", true, true, BrowserNavigation::Refuse},
        // No scheme: nothing to judge it by.
        {"page.html", true, true, BrowserNavigation::Refuse},
        {"", true, true, BrowserNavigation::Refuse},
        {"1http://x/", true, true, BrowserNavigation::Refuse},
    };
    // The streamed text names the failing row, because an EXPECT_EQ inside a loop otherwise
    // reports only the two decisions it compared.
    for (const NavigationCase& c : cases)
        EXPECT_EQ(DecideNavigation(c.address, c.mainFrame, c.chosenByUser), c.expected)
            << c.address << " main " << c.mainFrame << " user " << c.chosenByUser;
}

using testenv::CShellOpenRecorder;

// Each test gets a fresh top-level widget holding one CQbHtmlFrame pane, and its own temporary
// folder where the test writes its pages.
class BrowserPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is static, so later tests in the same process skip RegisterQuibelResources.
        static bool registered = false;
        if (!registered) {
            RegisterQuibelResources();
            registered = true;
        }
        // The profile is named before any navigation, so the URL history the pane records lands in
        // the profile the tests read back with GetProfileString.
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
        m_folder = testenv::MakeTempFolder("pages");
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 480);
        m_frame = new CQbHtmlFrame;
        // The assertion ends SetUp when creation fails, so no test body runs on a frame without a
        // view.
        ASSERT_TRUE(m_frame->Create(m_window.get(), AFX_IDW_PANE_FIRST + 16));
        m_frame->setGeometry(0, 0, 640, 480);
        m_window->show();
    }

    // Only the window is released here; the frame was created with it as parent and m_frame is
    // never deleted on its own.
    void TearDown() override { m_window.reset(); }

    CQbHtmlView* View() const { return m_frame->GetHtmlView(); }
    // qobject_cast gives null when GetPage returns null or an object of another type, so tests
    // that need the page before waiting on it assert it first.
    QWebEnginePage* Page() const { return qobject_cast<QWebEnginePage*>(View()->GetPage()); }

    // Writes the text unchanged into the test's folder and returns the full path, which serves
    // both as the address to navigate to and as the source of the expected file URL.
    std::string WritePage(const std::string& name, const std::string& html)
    {
        const std::string path = m_folder + "/" + name;
        testenv::WriteFileBytes(path, html);
        return path;
    }

    // Runs the frame's navigation and waits until the page has loaded.
    bool NavigateAndWait(const std::string& address)
    {
        // The handler sets finished whatever the load's bool result, so a failed load also ends
        // the wait; loaded is false only after 30 seconds with no loadFinished.
        bool finished = false;
        // The page exists from the first navigation on; it reports its load
        // only once the event loop runs.
        m_frame->Navigate(CString(address.c_str()));
        auto connection = QObject::connect(
            Page(), &QWebEnginePage::loadFinished, [&finished](bool) { finished = true; });
        const bool loaded = testenv::PumpUntil([&] { return finished; }, 30000);
        // The lambda holds finished by reference, so the connection must go before this function
        // returns and the local ends.
        QObject::disconnect(connection);
        return loaded;
    }

    // A script of the test, in a world of its own: the page's own scripts
    // stay off.
    QVariant Evaluate(const QString& script)
    {
        QVariant result;
        bool done = false;
        // The result arrives through the callback only while events are pumped.
        Page()->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
                result = value;
                done = true;
            });
        // On a timeout the default QVariant is returned, which reads as 0 through toInt and as an
        // empty list through toList.
        testenv::PumpUntil([&] { return done; }, 30000);
        return result;
    }

    // A click of the user's mouse in the middle of the link.
    void ClickLink(const char* id)
    {
        // The script returns the centre of the element's box in viewport pixels, for example y 40
        // and height 40 give 60; the cast truncates fractional coordinates.
        const QVariantList box = Evaluate(QStringLiteral("(function() { const r = "
                                                         "document.getElementById('%1')"
                                                         ".getBoundingClientRect(); return [r.x + "
                                                         "r.width / 2, r.y + r.height / 2]; })()")
                                              .arg(QString::fromLatin1(id)))
                                     .toList();
        // An id with no element makes the script throw, so no two-element list comes back and the
        // assertion ends the helper before any click.
        ASSERT_EQ(box.size(), 2);
        // The click goes to the browser's focus proxy rather than the view; a null proxy means the
        // browser has not been created yet.
        QWidget* target = View()->GetBrowser()->focusProxy();
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
            QPoint(static_cast<int>(box[0].toDouble()), static_cast<int>(box[1].toDouble())));
    }

    // Runs the command-update routing for the id on the target, as an idle pass would, and reports
    // the enabled state its handler left.
    BOOL IsEnabled(CCmdTarget* target, UINT id)
    {
        CTestCmdUI state;
        state.m_nID = id;
        state.DoUpdate(target, TRUE);
        return state.m_bEnabled;
    }

    std::string m_folder;
    std::unique_ptr<QWidget> m_window;
    // Owned through m_window; reached only through the frame's accessors.
    CQbHtmlFrame* m_frame = nullptr;
};

// An 8×6 image gives naturalWidth 8 only once it has loaded, which is polled because images can
// finish after loadFinished; the title staying "saved" instead of "script ran" shows the inline
// script never ran.
TEST_F(BrowserPaneTest, ASavedPageShowsWithItsImagesButNoneOfItsScripts)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(m_folder + "/picture.png")));
    const std::string page = WritePage("page.html",
        "<html><head><title>saved</title></head><body>"
        "<img id=\"picture\" src=\"picture.png\">"
        "<script>document.title = 'script ran';</script>"
        "</body></html>");

    ASSERT_TRUE(NavigateAndWait(page));
    EXPECT_EQ(Page()->title().toStdString(), "saved");
    EXPECT_TRUE(testenv::PumpUntil(
        [&] { return Evaluate("document.getElementById('picture').naturalWidth").toInt() == 8; }));
    // The shown address is the file URL built from the written path.
    EXPECT_EQ(Page()->url(), QUrl::fromLocalFile(QString::fromStdString(page)));
    // The address went into the history of the profile.
    EXPECT_EQ(AfxGetAppProfile().GetProfileString("UrlHistory", "URL0", ""), CString(page.c_str()));
}

TEST_F(BrowserPaneTest, AWebAddressGoesToTheDesktopAndThePaneStaysWhereItWas)
{
    const std::string page = WritePage("start.html", "<title>start</title>");
    ASSERT_TRUE(NavigateAndWait(page));
    // The recorder is made after the start page has loaded, so it counts only what the web address
    // causes.
    CShellOpenRecorder opened;

    m_frame->Navigate("http://127.0.0.1:9/outside.html");
    ASSERT_TRUE(testenv::PumpUntil([&] { return !opened.requests.empty(); }));
    // The extra 100 ms gives a second open request time to arrive, so the size check of one can
    // catch it.
    testenv::PumpFor(100);
    ASSERT_EQ(opened.requests.size(), 1u);
    EXPECT_EQ(opened.requests[0].target, CString("http://127.0.0.1:9/outside.html"));
    EXPECT_EQ(Page()->url(), QUrl::fromLocalFile(QString::fromStdString(page)));
    // The address still entered the history.
    EXPECT_EQ(AfxGetAppProfile().GetProfileString("UrlHistory", "URL0", ""),
        CString("http://127.0.0.1:9/outside.html"));
    // URL0 holds the newest address: the web address pushed the start page down to URL1.
    EXPECT_EQ(AfxGetAppProfile().GetProfileString("UrlHistory", "URL1", ""), CString(page.c_str()));
}

TEST_F(BrowserPaneTest, LinksOfAPageOpenWebPagesOutsideAndNeverANewWindow)
{
    const std::string next = WritePage("next.html", "<title>next</title>");
    const std::string page = WritePage("links.html",
        "<meta charset=\"utf-8\"><title>links</title>"
        "<style>a { display: block; height: 40px; }</style>"
        "<a id=\"web\" href=\"HTTPS://example.invalid/a\">web</a>"
        "<a id=\"accented\" href=\"http://example.invalid/caf\xC3\xA9?q=\xC3\xA9t\xC3\xA9\">"
        "accented</a>"
        "<a id=\"newWeb\" href=\"http://example.invalid/b\" target=\"_blank\">new web</a>"
        "<a id=\"newLocal\" href=\"next.html\" target=\"_blank\">new local</a>");
    ASSERT_TRUE(NavigateAndWait(page));
    // The clicks below come from the user's mouse, so each web link counts as chosen by the user.
    CShellOpenRecorder opened;

    ClickLink("web");
    ASSERT_TRUE(testenv::PumpUntil([&] { return opened.requests.size() == 1; }));
    // The href was written as "HTTPS" yet the lowercase scheme is expected, so the address goes
    // out in its parsed form, not as written.
    EXPECT_EQ(opened.requests[0].target, CString("https://example.invalid/a"));

    // A character the program's code page lacks reaches the desktop
    // encoded, never replaced.
    ClickLink("accented");
    ASSERT_TRUE(testenv::PumpUntil([&] { return opened.requests.size() == 2; }));
    // The page's UTF-8 bytes arrive as their percent-encoded form, %C3%A9 for each two-byte
    // sequence, in both the path and the query.
    EXPECT_EQ(
        opened.requests[1].target, CString("http://example.invalid/caf%C3%A9?q=%C3%A9t%C3%A9"));

    ClickLink("newWeb");
    ASSERT_TRUE(testenv::PumpUntil([&] { return opened.requests.size() == 3; }));
    EXPECT_EQ(opened.requests[2].target, CString("http://example.invalid/b"));
    // A target="_blank" web link goes outside like any other, and the pane keeps its page.
    EXPECT_EQ(Page()->url(), QUrl::fromLocalFile(QString::fromStdString(page)));

    // A local page asked for in a new window comes to the pane itself.
    ClickLink("newLocal");
    EXPECT_TRUE(testenv::PumpUntil(
        [&] { return Page()->url() == QUrl::fromLocalFile(QString::fromStdString(next)); }, 30000));
    // The count staying at three shows the local page went to the pane without a desktop request.
    EXPECT_EQ(opened.requests.size(), 3u);
}

TEST_F(BrowserPaneTest, FramesAndRefreshesOfAPageNeverLeaveThePane)
{
    // The recorder exists before navigating, so a refresh or frame load during the page's own load
    // would be counted.
    CShellOpenRecorder opened;
    const std::string page = WritePage("framed.html",
        "<html><head><title>framed</title>"
        "<meta http-equiv=\"refresh\" content=\"0; url=http://127.0.0.1:9/refreshed\">"
        "</head><body><iframe src=\"http://127.0.0.1:9/framed\"></iframe></body></html>");
    ASSERT_TRUE(NavigateAndWait(page));
    // The wait gives the zero-second refresh and the iframe time to try their loads after
    // loadFinished.
    testenv::PumpFor(500);
    EXPECT_TRUE(opened.requests.empty());
    EXPECT_EQ(Page()->url(), QUrl::fromLocalFile(QString::fromStdString(page)));
}

TEST_F(BrowserPaneTest, BackAndForwardFollowTheBrowsersHistory)
{
    // Both commands are off before any page has been shown.
    EXPECT_FALSE(IsEnabled(View(), ID_BROWSER_BACK));
    EXPECT_FALSE(IsEnabled(View(), ID_BROWSER_FORWARD));
    ASSERT_TRUE(NavigateAndWait(WritePage("one.html", "<title>one</title>")));
    EXPECT_FALSE(IsEnabled(View(), ID_BROWSER_BACK));
    ASSERT_TRUE(NavigateAndWait(WritePage("two.html", "<title>two</title>")));
    EXPECT_TRUE(IsEnabled(View(), ID_BROWSER_BACK));
    EXPECT_FALSE(IsEnabled(View(), ID_BROWSER_FORWARD));

    bool finished = false;
    // Connected before the command is sent, so the load of page one started by Back is caught.
    QObject::connect(Page(), &QWebEnginePage::loadFinished, [&finished](bool) { finished = true; });
    // The toolbar's button reaches the view through the pane.
    m_frame->SendMessage(WM_COMMAND, ID_BROWSER_BACK, 0);
    ASSERT_TRUE(testenv::PumpUntil([&] { return finished; }, 30000));
    EXPECT_EQ(Page()->title().toStdString(), "one");
    EXPECT_TRUE(IsEnabled(View(), ID_BROWSER_FORWARD));
    // The toolbar shows the same states after an idle pass.
    m_frame->GetToolBar()->OnUpdateCmdUI(m_frame, TRUE);
    CToolBar* bar = m_frame->GetToolBar();
    // After going back, "one" is the first history entry, so Back is off and Forward on.
    EXPECT_FALSE(bar->GetButtonAction(bar->CommandToIndex(ID_BROWSER_BACK))->isEnabled());
    EXPECT_TRUE(bar->GetButtonAction(bar->CommandToIndex(ID_BROWSER_FORWARD))->isEnabled());
}

TEST_F(BrowserPaneTest, TheExplorerButtonOpensTheFolderOfTheAddress)
{
    // Nothing was shown yet: the web engine has not started for the pane.
    EXPECT_EQ(View()->GetBrowser(), nullptr);
    CShellOpenRecorder opened;
    // Only the text of the address box is set; nothing is navigated.
    m_frame->GetUrlBox()->SetWindowText((m_folder + "/page.html").c_str());
    m_frame->SendMessage(WM_COMMAND, ID_BROWSER_EXPLORER, 0);
    // The size is checked without pumping: the command's request is made while SendMessage runs;
    // the target is the folder part of the text with its trailing slash.
    ASSERT_EQ(opened.requests.size(), 1u);
    EXPECT_EQ(opened.requests[0].verb, CString("explore"));
    EXPECT_EQ(opened.requests[0].target, CString((m_folder + "/").c_str()));
}

TEST_F(BrowserPaneTest, EnterInTheAddressBoxGoesToItsTextAndCopyFollowsItsSelection)
{
    const std::string page = WritePage("typed.html", "<title>typed</title>");
    QLineEdit* edit = m_frame->GetUrlBox()->lineEdit();
    edit->setText(QString::fromStdString(page));
    bool finished = false;
    edit->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key event goes straight to the line edit; sendEvent delivers it before returning, so the
    // page exists by the next line and the connection is in time.
    QCoreApplication::sendEvent(edit, &press);
    ASSERT_NE(Page(), nullptr);
    QObject::connect(Page(), &QWebEnginePage::loadFinished, [&finished](bool) { finished = true; });
    ASSERT_TRUE(testenv::PumpUntil([&] { return finished; }, 30000));
    EXPECT_EQ(Page()->title().toStdString(), "typed");

    // The copy command of the pane works on the address box's selection.
    QApplication::setActiveWindow(m_window.get());
    edit->setFocus();
    ASSERT_TRUE(testenv::PumpUntil([&] { return m_frame->GetUrlBox()->hasFocus(); }));
    edit->selectAll();
    // Copy is on with a selection in the address box and off once it is cleared.
    EXPECT_TRUE(IsEnabled(m_frame, ID_EDIT_COPY));
    edit->deselect();
    EXPECT_FALSE(IsEnabled(m_frame, ID_EDIT_COPY));
}

} // namespace
