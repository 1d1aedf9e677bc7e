// Page-save runs of the editing controller on the main window's real page
// downloader, against a scripted server on loopback.
#include "checker/DownloaderConfig.h"
#include "document/EditingFunctions.h"
#include "document/QbDownloaderListener.h"
#include "foundation/AppPaths.h"
#include "foundation/ProcessUtils.h"
#include "foundation/QuibelConfig.h"
#include "foundation/TextEncoding.h"
#include "platform/inet/InternetException.h"
#include "platform/inet/WinInet.h"

#include "EditorFixture.h"
#include "support/EventPump.h"
#include "support/HttpTestServer.h"
#include "support/MessageBoxScript.h"
#include "support/ProxyRequests.h"
#include "support/ServerProcess.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using testnet::HttpResponse;
using testnet::HttpTestServer;

namespace {

HttpResponse Html(const std::string& body)
{
    return HttpResponse::Text(200, body).With("Content-Type", "text/html");
}

// The window's page-save listener as far as the document needs it: it hears
// which document and nodes the run saves and frees the run's jobs at its end.
class CSaveRecorder : public CQbDownloaderListener
{
public:
    void SetDocument(CQuibelDoc* newDocument) override { document = newDocument; }
    void SetSavedNodes(const CQbObjectVector& nodes) override { savedNodes = nodes; }

    void OnRunStarted(const std::vector<CWebPage*>& jobs) override
    {
        for (const CWebPage* job : jobs) {
            std::string line = Text(job->url);
            if (job->needAuthentication)
                line += " " + Text(job->user) + ":" + Text(job->password);
            if (!job->content.empty())
                line += " [" + std::string(job->content.begin(), job->content.end()) + "]";
            started.push_back(line);
        }
    }
    void OnItemStarted(CWebPage*) override { }
    void OnItemProgress(CWebPage*, std::int32_t) override { }
    void OnItemFinished(CWebPage* job, const CCheckResult& result) override
    {
        if (result.resultCode == RESULT_OK)
            saved.push_back(Text(job->localName));
    }
    void OnRunEnded(const std::vector<CWebPage*>& jobs, BOOL aborted) override
    {
        ended = aborted ? "aborted" : "ended";
        for (CWebPage* job : jobs)
            delete job;
    }

    CQuibelDoc* document = nullptr;
    CQbObjectVector savedNodes;
    Strings started;
    Strings saved;
    std::string ended;
};

// A window whose list shows A's favorites on pages of the loopback server,
// and a second window on the same main window; pages are saved below a
// fresh folder.
class EditorSaveTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        CQuibelConfig& settings = CQuibelConfig::Instance();
        previousSettings = settings;
        saveFolder = testenv::MakeTempFolder("save");
        settings.SaveDirPath = saveFolder.c_str();

        // Apart from the private page: a start page's folder lends its
        // credentials to the pages below it.
        server.Route(
            "/site/a.html", Html("<html><img src=\"logo.gif\"><a href=\"b.html\">b</a></html>"));
        server.Route(
            "/site/logo.gif", HttpResponse::Text(200, "GIF89a").With("Content-Type", "image/gif"));
        server.Route("/site/b.html", Html("<html>b</html>"));
        server.Route("/private/c.html",
            testnet::RequireBasicAuth("me", "secret", Html("<html>private</html>")));
        a1->SetURL(server.Url("/site/a.html").c_str());
        a2->SetURL((server.Url("/site/a.html") + "#top").c_str());
        a3->SetURL(server.Url("/private/c.html").c_str());
        a3->SetPropertyBool("NEEDAUTHENTICATION", true, false);
        a3->SetPropertyString("USER", "me", "");
        a3->SetPropertyString("PASSWORD", TransformPassword("secret"), "");

        services.checker = &checker;
        services.downloader = &downloader;
        editor->SetSaveListener(&listener);
        other = std::make_unique<CQbEditor>(&otherTree, &otherList, &otherSelector);
        other->SetServices(&services);
        other->SetSaveListener(&otherListener);
        otherTree.focused = A;
        otherTree.selection = {u};
        otherSelector.active = &otherTree;
    }

    void TearDown() override
    {
        other.reset();
        EditorTest::TearDown();
        CQuibelConfig::Instance() = previousSettings;
    }

    bool WaitForEnd()
    {
        return testenv::PumpUntil([this] { return !editor->IsBusy(); }, 30000);
    }

    // Handles the workers' messages meanwhile: a wait that did not would
    // hold every worker for the messages' time-out.
    bool WaitForRequest()
    {
        return testenv::PumpUntil([this] { return !server.Requests().empty(); });
    }

    // The file saved under the local name.
    std::string SavedAs(const std::string& localName)
    {
        const std::string path = saveFolder + "/" + localName;
        return std::filesystem::exists(path) ? testenv::ReadFileBytes(path) : "(none)";
    }

    // The file saved for the target of the loopback server.
    std::string Saved(const std::string& target)
    {
        return SavedAs("127.0.0.1_" + std::to_string(server.Port()) + target);
    }

    // The node's page never answers, so its run lasts until it is stopped.
    void ServeSilentPageTo(CQbObject* node)
    {
        HttpResponse silence = Html("");
        silence.silent = true;
        server.Route("/silent.html", silence);
        node->SetURL(server.Url("/silent.html").c_str());
    }

    int Requests(const std::string& target)
    {
        int count = 0;
        for (const testnet::RecordedRequest& request : server.Requests())
            count += request.target == target ? 1 : 0;
        return count;
    }

public:
    HttpTestServer server;
    std::string saveFolder;
    CQuibelConfig previousSettings;
    CSaveRecorder listener;
    CSaveRecorder otherListener;
    CQbChecker checker;
    CDownloader downloader;
    CFakeView otherTree {&doc};
    CFakeView otherList {&doc};
    CFakeSelector otherSelector;
    std::unique_ptr<CQbEditor> other;
};

// The title of a saved page as a browser reads it: its Shift_JIS text with
// the numeric character references resolved.
std::u16string TitleReadBack(const std::string& page)
{
    const std::size_t start = page.find("<title>");
    const std::size_t end = page.find("</title>");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return u"(no title)";
    const std::u16string wide = ShiftJISToWide(page.substr(start + 7, end - start - 7));
    std::u16string read;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const std::size_t close = wide.find(u';', i);
        if (wide.compare(i, 3, u"&#x") != 0 || close == std::u16string::npos) {
            read += wide[i];
            continue;
        }
        char32_t character = 0;
        for (std::size_t j = i + 3; j < close; ++j)
            character = character * 16
                + (wide[j] <= u'9' ? wide[j] - u'0' : (wide[j] | 0x20) - u'a' + 10);
        if (character >= 0x10000) {
            read += static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10));
            read += static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
        } else {
            read += static_cast<char16_t>(character);
        }
        i = close;
    }
    return read;
}

// Pages in other encodings, fetched and saved as a user does: the entry's
// title is code page 932 text of the page's title (best fits, nothing
// foreign), and the saved page is Shift_JIS that reads back as the page did.
TEST_F(EditorSaveTest, PagesInAnyEncodingAreTitledAndSavedInShiftJis)
{
    const struct
    {
        const char* charset;
        std::string title;
        const char* stored;
        std::u16string readBack;
    } cases[] = {
        {"ISO-8859-1",
            "Cr\xE8me br\xFBl\xE9"
            "e",
            "Creme brulee", u"Cr\u00E8me br\u00FBl\u00E9e"},
        {"windows-1252", "\x93quotes\x94 \x80", "“quotes”", u"\u201Cquotes\u201D \u20AC"},
        {"EUC-KR", "\xC7\xD1\xB1\xB9\xBE\xEE Korea", "Korea", u"\uD55C\uAD6D\uC5B4 Korea"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string path = std::string("/site/") + c.charset + ".html";
        server.Route(path,
            Html(std::string("<html><head><meta charset=\"") + c.charset + "\"><title>" + c.title
                + "</title></head><body><img src=\"logo.gif\"></body></html>"));
        a1->SetURL(server.Url(path).c_str());
        SelectInList({a1});
        ASSERT_TRUE(editor->StartCheck(RUN_FETCH_TITLE, 0, {}, {}));
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(a1->GetTitle(), CString(c.stored));
        EXPECT_FALSE(ShiftJISToWide(a1->GetTitle().Str()).empty());

        ASSERT_TRUE(editor->SavePages(0, {a1}, "", nullptr));
        ASSERT_TRUE(WaitForEnd());
        const std::string saved = Saved(path);
        EXPECT_NE(saved.find("charset=Shift_JIS"), std::string::npos) << saved;
        EXPECT_EQ(saved.find(c.charset), std::string::npos) << saved;
        EXPECT_TRUE(TitleReadBack(saved) == c.readBack) << saved;
    }
}

// Pages as odd or hostile servers send them, titled, digested and saved as a
// user does (the sanitizers watching): a zero byte for the name of a set, a
// lone surrogate in UTF-16 with a link and a title after it, a title with
// attributes, EUC-JP with a character of JIS X 0212.
TEST_F(EditorSaveTest, OddPagesAreTitledDigestedAndSavedAsABrowserReadsThem)
{
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : std::u16string(u"<p>\xD800"
                                        u"ABC</p><a href=\"b.html\">b</a>"
                                        u"<title>After</title>")) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    // Titles and digests are read up to a page's first zero byte.
    const char zero[] = "<html><head><title>Zero</title><meta charset=\"\0\"></head><body>text";
    const char bare[] = "<title>Bare</title><meta charset=\0><body>text";
    const struct
    {
        const char* path;
        std::string page;
        const char* title;
        const char* comment;
        const char* saved;
    } cases[] = {
        {"/site/zero.html", std::string(zero, sizeof zero - 1), "Zero", nullptr,
            "<title>Zero</title>"},
        {"/site/bare.html", std::string(bare, sizeof bare - 1), "Bare", nullptr,
            "<title>Bare</title>"},
        {"/site/utf16.html", utf16, "After", "ABC b After", "<p>&#xFFFD;ABC</p>"},
        {"/site/named.html", "<title data-rh=\"true\">Name</title><body>x", "Name", "x",
            "<title data-rh=\"true\">Name</title>"},
        {"/site/euc.html",
            "<meta charset=euc-jp><title>caf\x8F\xAB\xB1</title><body>caf\x8F\xAB\xB1", "cafe",
            "cafe", "<title>caf&#xE9;</title>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.Route(c.path, Html(c.page));
        a1->SetURL(server.Url(c.path).c_str());
        SelectInList({a1});
        ASSERT_TRUE(editor->StartCheck(RUN_FETCH_TITLE, 0, {}, {}));
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(a1->GetTitle(), CString(c.title));
        ASSERT_TRUE(editor->StartCheck(RUN_FETCH_COMMENT, 0, {}, {}));
        ASSERT_TRUE(WaitForEnd());
        if (c.comment) {
            EXPECT_EQ(a1->GetComment(), CString(c.comment));
        }

        auto config = CQbEditor::CreateDownloaderConfig();
        config->SetLevel(1);
        ASSERT_TRUE(editor->SavePages(0, {a1}, "", std::move(config)));
        ASSERT_TRUE(WaitForEnd());
        EXPECT_NE(Saved(c.path).find(c.saved), std::string::npos) << Saved(c.path);
    }
    // The link after the lone surrogate was followed.
    EXPECT_EQ(Saved("/site/b.html"), "<html>b</html>");
}

// Pages saved as a person then sees them in a browser: Big5 by the browsers'
// table (the euro sign, the full-width signs), comments opened as "<!--!>"
// that run on to "-->", an image written as text after "<plaintext>", the
// first declaration a browser meets (one naming a set browsers refuse, and
// an XML declaration before the document type) and a style sheet that names
// its set.
TEST_F(EditorSaveTest, PagesAreSavedAsABrowserReadsEachPlace)
{
    server.Route("/site/m/x.png", HttpResponse::Text(200, "PNG").With("Content-Type", "image/png"));
    server.Route("/site/style.css",
        HttpResponse::Text(200, "p:before { content: \"\xE6\x97\xA5\"; }")
            .With("Content-Type", "text/css; charset=utf-8"));
    const std::string doctype = "<!DOCTYPE html>";
    const struct
    {
        const char* path;
        std::string page;
        // Held by the saved page, and not held by it.
        std::vector<std::string> held;
        std::vector<std::string> notHeld;
    } cases[] = {
        {"/site/big5.html",
            "<meta charset=big5><body>\xA3\xE1"
            "10 \xA2\x44 \xA2\x40 \xA1\xC3 \xA1\xE3",
            {"&#x20AC;10 \x81\x8F \x81\x5F \x81\x50 \x81\x60"}, {"&#xFFFD;", "@"}},
        {"/site/bang.html", "<meta charset=utf-8><!--!><script>-->\xC3\xA9</script>",
            {"&#xE9;</script>"}, {"\\u00E9"}},
        {"/site/dash-bang.html", "<meta charset=utf-8><!---!><xmp>-->\xC3\xA9</xmp>",
            {"&#xE9;</xmp>"}, {}},
        {"/site/plaintext.html",
            "<meta charset=utf-8><body>\xC3\xA9<plaintext><img src=\"/site/m/x.png\">"
            "<meta charset=\"utf-8\">",
            {"<img src=\"/site/m/x.png\"><meta charset=\"utf-8\">"}, {"src=\"m/x.png\""}},
        {"/site/refused.html",
            doctype + "<meta charset=\"iso-2022-kr\"<p><head><title>\x93\xfa</title></head>", {},
            {}},
        {"/site/cp932.html", doctype + "<meta charset=\"cp932\"<p><body>\x93\xfa", {}, {}},
        {"/site/xml.html",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doctype
                + "\n<html><body>\xE6\x97\xA5</body></html>",
            {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doctype + "<meta"}, {}},
        {"/site/styled.html", "<link rel=stylesheet href=\"style.css\"><p>\xE6\x97\xA5", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.Route(c.path, Html(c.page));
        a1->SetURL(server.Url(c.path).c_str());
        SelectInList({a1});
        auto config = CQbEditor::CreateDownloaderConfig();
        ASSERT_TRUE(editor->SavePages(0, {a1}, "", std::move(config)));
        ASSERT_TRUE(WaitForEnd());
        const std::string saved = Saved(c.path);
        for (const std::string& held : c.held)
            EXPECT_NE(saved.find(held), std::string::npos) << held << " in " << saved;
        for (const std::string& notHeld : c.notHeld)
            EXPECT_EQ(saved.find(notHeld), std::string::npos) << notHeld << " in " << saved;
        // The first declaration, where a browser's first look meets it,
        // names Shift_JIS: ours comes before the page's own.
        const std::size_t ours = saved.find("charset=Shift_JIS");
        EXPECT_NE(ours, std::string::npos) << saved;
        for (const char* theirs : {"iso-2022-kr", "cp932"}) {
            if (saved.find(theirs) != std::string::npos) {
                EXPECT_LT(ours, saved.find(theirs)) << saved;
            }
        }
    }
    // The image written as text was not fetched.
    EXPECT_EQ(Requests("/site/m/x.png"), 0);
    EXPECT_EQ(Saved("/site/style.css").rfind("@charset \"Shift_JIS\";", 0), 0u)
        << Saved("/site/style.css");
}

// A comment fetch takes each page's digest on the run's worker: however long
// a large or hostile page takes, the window's thread only applies the text.
TEST_F(EditorSaveTest, ACommentFetchTakesThePagesTextOnItsWorker)
{
    server.Route(
        "/site/ko.html", Html("<meta charset=\"euc-kr\"><body>\xC7\xD1\xB1\xB9 text</body>"));
    a1->SetURL(server.Url("/site/ko.html").c_str());
    SelectInList({a1});
    ASSERT_TRUE(editor->StartCheck(RUN_FETCH_COMMENT, 0, {}, {}));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(a1->GetComment(), CString("text"));
    const std::vector<CString> lines = log.Lines();
    const std::vector<std::thread::id> threads = log.Threads();
    const auto lost = std::find_if(lines.begin(), lines.end(),
        [](const CString& line) { return line.Find("コメントの2文字") == 0; });
    ASSERT_NE(lost, lines.end()) << testing::PrintToString(lines);
    EXPECT_NE(threads[static_cast<std::size_t>(lost - lines.begin())], std::this_thread::get_id());
}

// A page whose title and text are all characters Shift_JIS lacks gives the
// entry no blank title or comment: each stays as it was, and the log says
// so rather than that they were made blank.
TEST_F(EditorSaveTest, AFetchedTextWithNoShiftJisCharacterLeavesTheEntrysOwn)
{
    server.Route("/site/all-ko.html",
        Html("<meta charset=\"euc-kr\"><title>\xC7\xD1\xB1\xB9</title>"
             "<body>\xC7\xD1 \xB1\xB9\xBE\xEE</body>"));
    const std::string url = server.Url("/site/all-ko.html");
    a1->SetURL(url.c_str());
    a1->SetTitle("Mine");
    a1->SetComment("My note");
    for (const std::int32_t run : {RUN_FETCH_TITLE, RUN_FETCH_COMMENT}) {
        SelectInList({a1});
        ASSERT_TRUE(editor->StartCheck(run, 0, {}, {}));
        ASSERT_TRUE(WaitForEnd());
    }
    EXPECT_EQ(a1->GetTitle(), CString("Mine"));
    EXPECT_EQ(a1->GetComment(), CString("My note"));
    const std::vector<CString> lines = log.Lines();
    for (const std::string& said :
        {"タイトルの2文字はすべてShift_JISにないため、タイトルを変更しませんでした: " + url,
            "コメントの3文字はすべてShift_JISにないため、コメントを変更しませんでした: " + url}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), CString(said.c_str())), lines.end())
            << said << testing::PrintToString(lines);
    }
    for (const CString& line : lines)
        EXPECT_EQ(line.Find("空白にしました"), -1) << line.Str();
}

TEST_F(EditorSaveTest, ASaveTakesOneJobPerPageAndSavesItWithItsResources)
{
    SelectInList({a1, a2, a3});
    ASSERT_TRUE(editor->CanSavePages(0));
    ASSERT_TRUE(editor->SavePages(0, {}, "", nullptr));
    EXPECT_EQ(services.saveRunOwner, editor.get());
    EXPECT_EQ(listener.document, &doc);
    EXPECT_EQ(listener.savedNodes, CQbObjectVector({a1, a2, a3}));
    EXPECT_EQ(listener.started,
        Strings({server.Url("/site/a.html"), server.Url("/private/c.html") + " me:secret"}))
        << "one job for both fragments of a.html; the password in plain text";
    EXPECT_EQ(downloader.GetListeners(), std::vector<CCheckerListener<CWebPage>*>({&listener}));

    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(listener.ended, "ended");
    EXPECT_EQ(Requests("/site/a.html"), 1);
    EXPECT_EQ(Saved("/site/logo.gif"), "GIF89a");
    EXPECT_EQ(Saved("/private/c.html"), "<html>private</html>");
    EXPECT_EQ(Saved("/site/b.html"), "(none)") << "a page save follows no page link";
    EXPECT_EQ(Requests("/site/b.html"), 0);
    EXPECT_EQ(services.saveRunOwner, nullptr);
    EXPECT_TRUE(editor->CanDelete());
}

TEST_F(EditorSaveTest, GivenSettingsAreCompletedAndKeepTheirOwnValues)
{
    CQuibelConfig& settings = CQuibelConfig::Instance();
    settings.SaveJobLimit = 50;
    settings.SaveSizeLimit = 3;
    auto config = std::make_unique<CDownloaderConfig>();
    config->SetLevel(1);
    config->linkConversion = LINKCONVERSION_RELATIVE;
    CDownloaderConfig* run = config.get();
    ASSERT_TRUE(editor->SavePages(0, {a1}, "", std::move(config)));
    // The run ends on this thread only once its end message is handled.
    EXPECT_EQ(Text(run->GetFolder()), saveFolder + "/");
    EXPECT_TRUE(run->IsKeepAlive());
    EXPECT_EQ(run->stopTimeout, 720000u);
    EXPECT_EQ(run->GetLevel(), 1);
    EXPECT_EQ(run->jobLimit, 50);
    EXPECT_EQ(run->byteLimit, 3u * 1024 * 1024);

    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Saved("/site/b.html"), "<html>b</html>") << "level 1 follows the page link";
    EXPECT_NE(Saved("/site/a.html").find("href=\"b.html\""), std::string::npos)
        << Saved("/site/a.html");
}

TEST_F(EditorSaveTest, APrivatePageInsideAnotherStartPagesFolderKeepsItsCredentials)
{
    server.Route("/site/private/c.html",
        testnet::RequireBasicAuth("me", "secret", Html("<html>inner</html>")));
    u->SetURL(server.Url("/site/private/c.html").c_str());
    u->SetPropertyBool("NEEDAUTHENTICATION", true, false);
    u->SetPropertyString("USER", "me", "");
    u->SetPropertyString("PASSWORD", TransformPassword("secret"), "");
    // One worker: the public start page's folder is known before the private
    // page is fetched.
    auto config = CQbEditor::CreateDownloaderConfig();
    config->threadCount = 1;
    ASSERT_TRUE(editor->SavePages(0, {a1, u}, "", std::move(config)));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Saved("/site/private/c.html"), "<html>inner</html>");
}

// A check that was sent on by the site for good made another server the
// entry's check URL: the page is saved from there without the credentials.
TEST_F(EditorSaveTest, AStartPageOnAnotherServerThanTheEntrysGetsNoCredentials)
{
    HttpTestServer elsewhere;
    elsewhere.Route(
        "/moved.html", testnet::RequireBasicAuth("me", "secret", Html("<html>moved</html>")));
    a3->SetCheckURL(elsewhere.Url("/moved.html").c_str());
    ASSERT_TRUE(editor->SavePages(0, {a1, a3}, "", nullptr));
    EXPECT_EQ(
        listener.started, Strings({server.Url("/site/a.html"), elsewhere.Url("/moved.html")}));
    ASSERT_TRUE(WaitForEnd());
    ASSERT_FALSE(elsewhere.Requests().empty());
    for (const testnet::RecordedRequest& request : elsewhere.Requests())
        EXPECT_FALSE(request.HasHeader("Authorization"));
}

TEST_F(EditorSaveTest, DefaultSettingsSaveThePageAloneWithFewWorkers)
{
    const std::unique_ptr<CDownloaderConfig> config = CQbEditor::CreateDownloaderConfig();
    EXPECT_EQ(config->threadCount, 3);
    EXPECT_EQ(config->pause.load(), 100u);
    EXPECT_EQ(config->GetLevel(), 0);
    EXPECT_FALSE(config->IsFollowOffsiteLinks());
    EXPECT_EQ(config->linkConversion, LINKCONVERSION_ABSOLUTE);
    EXPECT_TRUE(config->useBrowserCache);
    EXPECT_EQ(config->forcedMethod, 0);
    EXPECT_FALSE(config->ignoreItemSettings);
}

TEST_F(EditorSaveTest, BothRunsGoThroughTheProxyAndOnlyChecksSendTheUserAgent)
{
    testnet::ProxyTestServer proxy;
    CQuibelConfig& settings = CQuibelConfig::Instance();
    settings.UseProxy = TRUE;
    settings.ProxyAddress = "127.0.0.1";
    settings.PorxyPort = proxy.Port();
    settings.UserAgent = "QuibelTest/1.0";
    SelectInList({a1});
    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {}));
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(editor->SavePages(0, {}, "", nullptr));
    ASSERT_TRUE(WaitForEnd());

    Strings seen;
    for (const testnet::RecordedRequest& request : server.Requests()) {
        if (request.target == "/site/a.html")
            seen.push_back(request.method
                + (testnet::CameThroughProxy(request) ? " proxied " : " direct ")
                + request.Header("User-Agent"));
    }
    // A page-save worker keeps the download protocol's own user agent.
    ASSERT_EQ(seen.size(), 2u) << testing::PrintToString(seen);
    EXPECT_EQ(seen.front().substr(seen.front().find(' ')), " proxied QuibelTest/1.0");
    EXPECT_EQ(seen.back(), "GET proxied ");
}

// A page sent a few bytes a second never meets the idle time-out: the
// setting on a whole transfer ends it in every worker of either run, and
// each run's log says so for each page.
TEST_F(EditorSaveTest, BothRunsEndATrickledPageAtTheTransferTimeLimit)
{
    HttpResponse trickle = Html(std::string(600, 't'));
    trickle.trickleBytes = 1;
    trickle.trickleInterval = std::chrono::milliseconds(500);
    server.Route("/trickle.html", trickle);
    server.Route("/trickle2.html", trickle);
    CQuibelConfig& settings = CQuibelConfig::Instance();
    settings.TransferTimeLimit = 1500;
    // Two nodes give a run two workers, a copy of the first among them.
    a1->SetURL(server.Url("/trickle.html").c_str());
    a2->SetURL(server.Url("/trickle2.html").c_str());
    SelectInList({a1, a2});
    // The whole page would take five minutes.
    constexpr int kEndsWithin = 20000;

    ASSERT_TRUE(editor->StartCheck(RUN_FETCH_COMMENT, 0, {}, {}));
    EXPECT_TRUE(testenv::PumpUntil([this] { return !editor->IsBusy(); }, kEndsWithin));
    ASSERT_TRUE(editor->SavePages(0, {}, "", nullptr));
    EXPECT_TRUE(testenv::PumpUntil([this] { return !editor->IsBusy(); }, kEndsWithin));
    EXPECT_EQ(listener.saved, Strings());
    EXPECT_EQ(Requests("/trickle.html"), 2);
    EXPECT_EQ(Requests("/trickle2.html"), 2);
    const CString timeLimit
        = GetExceptionMessage(CInternetException(ERROR_INTERNET_TRANSFER_TIME_LIMIT));
    const std::vector<CString> lines = log.Lines();
    for (const char* page : {"/trickle.html", "/trickle2.html"}) {
        const CString told = timeLimit + ": " + server.Url(page).c_str();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), told), 2)
            << page << " " << testing::PrintToString(lines);
    }
}

// Answers that each come well inside the setting on a whole transfer, but
// a chain of them: the check of an entry (HEAD, then GET, each through every
// redirect) and the save of its page each end within about that setting.
TEST_F(EditorSaveTest, BothRunsEndAChainOfSlowRedirectsWithinOneTimeLimit)
{
    // The longest chain a check follows, each answer 0.6 of the limit.
    constexpr int kHops = 10;
    constexpr int kLimit = 2000;
    for (int hop = 0; hop < kHops; ++hop) {
        HttpResponse next
            = HttpResponse::Redirect(302, server.Url("/chain/" + std::to_string(hop + 1)));
        next.delay = std::chrono::milliseconds(kLimit * 6 / 10);
        server.Route("/chain/" + std::to_string(hop), next);
    }
    CQuibelConfig::Instance().TransferTimeLimit = kLimit;
    a1->SetURL(server.Url("/chain/0").c_str());
    a1->SetMethod(METHOD_HEAD | METHOD_GET);
    SelectInList({a1});
    // Each run ends after about one limit (2 s). The check alone would take
    // two chains of ten answers 1.2 s apart (24 s, 20 requests), the save
    // one such chain (12 s, 10 requests); within the limit two answers fit,
    // fewer on a loaded machine, which the bound gives five times the limit.
    constexpr long long kEndsWithin = 5 * kLimit;
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    const auto chainRequests = [this] {
        int count = 0;
        for (int hop = 0; hop < kHops; ++hop)
            count += Requests("/chain/" + std::to_string(hop));
        return count;
    };

    auto start = Clock::now();
    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {}));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_LT(milliseconds(Clock::now() - start), kEndsWithin);
    const int checkRequests = chainRequests();
    EXPECT_LE(checkRequests, 3);
    start = Clock::now();
    ASSERT_TRUE(editor->SavePages(0, {}, "", nullptr));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_LT(milliseconds(Clock::now() - start), kEndsWithin);
    EXPECT_LE(chainRequests() - checkRequests, 3);
    EXPECT_EQ(listener.saved, Strings());
}

// Answers whose headers never end, in every part of an answer, and a
// redirect whose too-long line comes before its short location: a link
// check, a title fetch and a page save each end the answer at the bound of
// its headers, and say so in the entry's message or in the log; nothing is
// saved and no title changes.
TEST_F(EditorSaveTest, EveryRunEndsAnAnswerWhoseHeadersNeverEndAndSaysWhy)
{
    using Endless = HttpResponse::Endless;
    const auto endless = [](HttpResponse response, Endless part, std::string text) {
        response.endless = part;
        response.endlessText = std::move(text);
        return response;
    };
    const struct
    {
        const char* path;
        HttpResponse response;
    } cases[] = {
        {"/endless/trailers.html", endless(Html("hello"), Endless::Trailers, "X-T: trailer\r\n")},
        {"/endless/long-trailer.html", endless(Html("hello"), Endless::Trailers, "X-T: t")},
        {"/endless/lines.html", endless(Html("page"), Endless::Headers, "X-Filler: x\r\n")},
        {"/endless/cookies.html",
            endless(
                Html("page"), Endless::Headers, "Set-Cookie: c=" + std::string(200, 'c') + "\r\n")},
        {"/endless/continue.html",
            endless(Html("page"), Endless::Interim, "HTTP/1.1 100 Continue\r\n\r\n")},
        {"/endless/moved.html",
            endless(
                HttpResponse::Redirect(302, "/site/b.html"), Endless::Headers, "X-Filler: x\r\n")},
        {"/cookie-first.html",
            HttpResponse::Text(302, "moved")
                .With("Set-Cookie", "c=" + std::string(1024 * 1024, 'c'))
                .With("Location", "/site/b.html")},
    };
    // Only a backstop: each answer ends at its bound within a second or
    // two, and one that did not would otherwise grow for the default ten
    // minutes.
    CQuibelConfig::Instance().TransferTimeLimit = 20000;
    CQbObjectVector nodes;
    for (const auto& c : cases) {
        server.Route(c.path, c.response);
        CQbObject* node = AddChild(E, new CProbeURL(c.path));
        // A login in the address is never written to the log.
        std::string url = server.Url(c.path);
        if (&c == &cases[0])
            url.insert(url.find("//") + 2, "me:secret@");
        node->SetURL(url.c_str());
        // Checked by reading the page: trailers come only after a body.
        node->SetMethod(METHOD_DEFAULT & ~METHOD_HEAD);
        nodes.push_back(node);
    }
    doc.InsertObjects(nodes);
    SelectInList(nodes);
    const CString tooLong = GetExceptionMessage(CInternetException(ERROR_HTTP_HEADER_TOO_LONG));
    EXPECT_EQ(tooLong, "サーバーの応答のヘッダーが長すぎるため、読み取りを打ち切りました");
    // Each run's log says it for each page, once.
    const auto told = [&](int runs) {
        const std::vector<CString> lines = log.Lines();
        for (const auto& c : cases) {
            const CString line = tooLong + ": " + server.Url(c.path).c_str();
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), runs)
                << c.path << " " << testing::PrintToString(lines);
        }
    };

    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {}));
    ASSERT_TRUE(WaitForEnd());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(nodes[i]->GetState(), STATE_ERROR);
        EXPECT_EQ(nodes[i]->GetCheckMessage(), tooLong);
    }
    ASSERT_TRUE(editor->StartCheck(RUN_FETCH_TITLE, 0, {}, {}));
    ASSERT_TRUE(WaitForEnd());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->GetTitle(), cases[i].path);
    told(1);
    ASSERT_TRUE(editor->SavePages(0, {}, "", nullptr));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(listener.saved, Strings());
    told(2);
}

// Redirects to addresses longer than an entry's address may be (3, 16 and
// 64 KB), whole or relative: a link check, a title fetch and a page save
// follow them as browsers do. Nothing keeps such an address: a permanent
// move to one is not recorded as the entry's check address, and each run
// that would record it says why it did not.
TEST_F(EditorSaveTest, EveryRunFollowsARedirectToALongAddress)
{
    CQbObjectVector nodes;
    std::vector<std::string> starts;
    std::vector<std::string> titles;
    for (std::size_t size : {3 * 1024, 16 * 1024, 64 * 1024}) {
        const std::string name = std::to_string(size / 1024) + "K";
        const std::string target = "/far/" + std::string(size, 'f') + ".html";
        server.Route(target, Html("<html><title>Far " + name + "</title>far</html>"));
        server.Route("/to-far/" + name + ".html", HttpResponse::Redirect(302, server.Url(target)));
        server.Route("/to-far/" + name + "-relative.html", HttpResponse::Redirect(301, target));
        for (const std::string& start : {name, name + "-relative"}) {
            starts.push_back("/to-far/" + start + ".html");
            titles.push_back("Far " + name);
            CQbObject* node = AddChild(E, new CProbeURL(start.c_str()));
            node->SetURL(server.Url(starts.back()).c_str());
            nodes.push_back(node);
        }
    }
    doc.InsertObjects(nodes);
    SelectInList(nodes);

    // Each permanent move is told once by each run that records moves, and
    // nothing else is told of any page: no failure, and no temporary move.
    const auto told = [&](int runs) {
        const std::vector<CString> lines = log.Lines();
        int movesTold = 0;
        for (const std::string& start : starts) {
            const bool permanent = start.find("-relative") != std::string::npos;
            const CString line
                = "ページの移動先のURLが長すぎるため、チェックするURLを変更しませんでした: "
                + CString(server.Url(start).c_str());
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), permanent ? runs : 0)
                << start << " " << testing::PrintToString(lines);
            movesTold += permanent ? runs : 0;
        }
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                [&](const CString& line) { return line.Find(server.Url("/").c_str()) != -1; }),
            movesTold)
            << testing::PrintToString(lines);
    };

    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {}));
    ASSERT_TRUE(WaitForEnd());
    for (CQbObject* node : nodes) {
        SCOPED_TRACE(node->GetTitle().Str());
        EXPECT_TRUE(IsNormalOrUpdated(node->GetState())) << node->GetState();
        EXPECT_EQ(node->GetCheckCode(), 200);
        EXPECT_EQ(node->GetCheckMessage(), "");
        EXPECT_EQ(node->GetCheckURL(), "");
    }
    told(1);
    ASSERT_TRUE(editor->StartCheck(RUN_FETCH_TITLE, 0, {}, {}));
    ASSERT_TRUE(WaitForEnd());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->GetTitle(), titles[i].c_str());
    told(2);
    // A page save records no address: it has nothing to tell.
    ASSERT_TRUE(editor->SavePages(0, {}, "", nullptr));
    ASSERT_TRUE(WaitForEnd());
    for (const std::string& start : starts) {
        EXPECT_NE(Saved(start).find("far</html>"), std::string::npos) << start;
    }
    told(2);
}

TEST_F(EditorSaveTest, ACapturedPageIsSavedFromItsTextWithoutAFetch)
{
    u->SetURL(server.Url("/site/captured.html#part").c_str());
    ASSERT_TRUE(editor->SavePages(0, {u}, "<html>captured</html>", nullptr));
    EXPECT_EQ(listener.started,
        Strings({server.Url("/site/captured.html") + " [<html>captured</html>]"}));
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(listener.saved.size(), 1u);
    EXPECT_EQ(SavedAs(listener.saved.front()), "<html>captured</html>");
    EXPECT_EQ(Requests("/site/captured.html"), 0);

    // Two pages cannot both be the captured one: both are fetched.
    ASSERT_TRUE(editor->SavePages(0, {a3, u}, "<html>captured</html>", nullptr));
    EXPECT_EQ(listener.started.back(), server.Url("/site/captured.html"));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Requests("/site/captured.html"), 1);
}

TEST_F(EditorSaveTest, AMissingSaveFolderIsShownAndNothingStarts)
{
    // A folder the user chose is never made; the default one, when a file
    // stands in its place, cannot be.
    const std::string standard = Text(GetDefaultSaveFolder());
    const std::string parent = std::filesystem::path(standard).parent_path().parent_path();
    std::filesystem::create_directories(std::filesystem::path(parent).parent_path());
    testenv::WriteFileBytes(parent, "a file");
    const std::string missing = saveFolder + "/missing";
    for (const std::string& setting : {missing, std::string()}) {
        CQuibelConfig::Instance().SaveDirPath = setting.c_str();
        CMessageBoxScript boxes;
        boxes.Answer(IDOK);
        EXPECT_FALSE(editor->SavePages(0, {a1}, "", nullptr));
        ASSERT_EQ(boxes.Count(), 1u) << setting;
        EXPECT_EQ(Text(boxes.Shown()[0].text),
            "保存先フォルダが存在しません " + (setting.empty() ? standard : setting));
        EXPECT_EQ(boxes.Shown()[0].type & 0xF, static_cast<UINT>(MB_OK));
        EXPECT_FALSE(editor->IsBusy());
        EXPECT_EQ(services.saveRunOwner, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(listener.started.empty());
    EXPECT_EQ(Requests("/site/a.html"), 0);
    std::filesystem::remove(parent);
}

TEST_F(EditorSaveTest, TheFirstSaveMakesTheDefaultFolderForTheUserAlone)
{
    namespace fs = std::filesystem;
    const std::string standard = Text(GetDefaultSaveFolder());
    // The program's own folder inside the documents folder.
    const fs::path own = fs::path(standard).parent_path().parent_path();
    // Left empty, and given as the default folder itself.
    for (const std::string& setting : {std::string(), standard}) {
        SCOPED_TRACE(setting);
        ASSERT_FALSE(fs::exists(own));
        CQuibelConfig::Instance().SaveDirPath = setting.c_str();
        ASSERT_TRUE(editor->SavePages(0, {a1}, "", nullptr));
        ASSERT_TRUE(WaitForEnd());
        for (const fs::path& folder : {own, own / "save"}) {
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
                << folder;
        }
        EXPECT_TRUE(
            fs::exists(standard + "127.0.0.1_" + std::to_string(server.Port()) + "/site/a.html"));
        fs::remove_all(own);
    }
}

TEST_F(EditorSaveTest, NothingStartsWithoutNodesTheWindowsListenerOrADocument)
{
    Focus(E);
    EXPECT_FALSE(editor->CanSavePages(0)) << "an empty folder holds no page";
    EXPECT_FALSE(editor->SavePages(0, {}, "", nullptr));

    class CPlainListener : public CDownloaderListener
    {
        void OnRunStarted(const std::vector<CWebPage*>&) override { }
        void OnItemStarted(CWebPage*) override { }
        void OnItemProgress(CWebPage*, std::int32_t) override { }
        void OnItemFinished(CWebPage*, const CCheckResult&) override { }
        void OnRunEnded(const std::vector<CWebPage*>&, BOOL) override { }
    } plain;
    editor->SetSaveListener(&plain);
    EXPECT_FALSE(editor->SavePages(0, {a1}, "", nullptr)) << "not a window's listener";
    editor->SetSaveListener(&listener);
    selector.active = nullptr;
    EXPECT_FALSE(editor->SavePages(0, {a1}, "", nullptr)) << "no active document";
    selector.active = &tree;
    services.downloader = nullptr;
    EXPECT_FALSE(editor->SavePages(0, {a1}, "", nullptr)) << "no downloader";
    EXPECT_EQ(editor->GetDownloader(), nullptr);
    EXPECT_EQ(services.saveRunOwner, nullptr);
    EXPECT_EQ(Requests("/site/a.html"), 0);
}

TEST_F(EditorSaveTest, ARefusedStartFreesTheRunAndRecordsNoOwner)
{
    // No thread could be made for the run.
    class CRefusingDownloader : public CDownloader
    {
    public:
        BOOL Start(const std::vector<CWebPage*>& items, Worker*, CCheckerConfig*) override
        {
            jobs = items.size();
            return FALSE;
        }
        std::size_t jobs = 0;
    } refusing;
    class CWatchedConfig : public CDownloaderConfig
    {
    public:
        explicit CWatchedConfig(bool& deleted)
            : m_deleted(deleted)
        {
        }
        ~CWatchedConfig() override { m_deleted = true; }

    private:
        bool& m_deleted;
    };
    services.downloader = &refusing;
    bool deleted = false;
    // The jobs, the worker and its filter are left to the leak checker.
    EXPECT_FALSE(editor->SavePages(0, {a1, a3}, "", std::make_unique<CWatchedConfig>(deleted)));
    EXPECT_EQ(refusing.jobs, 2u);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(services.saveRunOwner, nullptr);
    EXPECT_FALSE(editor->IsBusy());
}

TEST_F(EditorSaveTest, OneRunOfEitherKindAtATimeAcrossWindows)
{
    CMessageBoxScript boxes;
    ServeSilentPageTo(u);
    ASSERT_TRUE(other->SavePages(0, {}, "", nullptr));
    ASSERT_TRUE(WaitForRequest());
    for (CQbEditor* window : {editor.get(), other.get()}) {
        EXPECT_TRUE(window->IsBusy());
        EXPECT_TRUE(window->CanStop());
        EXPECT_FALSE(window->CanSavePages(0));
        EXPECT_FALSE(window->CanStartCheck(RUN_CHECK, 0));
        EXPECT_FALSE(window->CanDelete());
    }
    SelectInList({a1});
    EXPECT_FALSE(editor->StartCheck(RUN_CHECK, 0, {}, {}));
    EXPECT_FALSE(editor->SavePages(0, {}, "", nullptr));
    EXPECT_TRUE(listener.started.empty());

    // Any window stops the run another window started.
    editor->Stop();
    EXPECT_FALSE(other->IsBusy());
    EXPECT_EQ(otherListener.ended, "ended");
    EXPECT_EQ(boxes.Count(), 0u);

    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {}));
    EXPECT_FALSE(other->CanSavePages(0)) << "a check run blocks page saves";
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(other->CanSavePages(0));
}

// A title fetch and a page save stopped while they wait for their page say
// nothing of it in the log: the user stopped them, nothing failed.
TEST_F(EditorSaveTest, ARunStoppedWhileItWaitsForAPageLogsNothingOfIt)
{
    ServeSilentPageTo(u);
    SelectInList({u});
    const struct
    {
        const char* name;
        std::function<bool()> start;
    } runs[] = {
        {"title fetch", [&] { return editor->StartCheck(RUN_FETCH_TITLE, 0, {}, {}); }},
        {"page save", [&] { return editor->SavePages(0, {}, "", nullptr); }},
    };
    int requests = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const std::size_t linesBefore = log.Lines().size();
        ASSERT_TRUE(run.start());
        ++requests;
        ASSERT_TRUE(testenv::PumpUntil([&] { return Requests("/silent.html") == requests; }));
        editor->Stop();
        EXPECT_FALSE(editor->IsBusy());
        const std::vector<CString> lines = log.Lines();
        for (std::size_t i = linesBefore; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].Find(server.Url("/silent.html").c_str()), -1) << lines[i].Str();
    }
}

TEST_F(EditorSaveTest, ClosingTheWindowStopsItsSaveWithoutResults)
{
    ServeSilentPageTo(u);
    SelectInList({u});
    ASSERT_TRUE(editor->SavePages(0, {}, "", nullptr));
    ASSERT_TRUE(WaitForRequest());
    editor.reset();
    EXPECT_FALSE(downloader.IsRunning());
    EXPECT_EQ(listener.ended, "aborted");
    EXPECT_EQ(services.saveRunOwner, nullptr);
}

} // namespace
