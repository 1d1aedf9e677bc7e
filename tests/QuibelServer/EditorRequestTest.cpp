// What reaches an editor when a page calls the automation object: the text,
// its code and length, the editor chosen among several, started when none
// runs, and nothing at all when no editor can be had.
#include "ServerFixture.h"

#include "QuibelServer/Resource.h"
#include "QuibelServer/TargetEditor.h"
#include "model/PropertyList.h"
#include "platform/com/ComRuntime.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowFunctions.h"
#include "shell/link/EditorRequest.h"
#include "support/DialogScript.h"
#include "support/EventPump.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace servertest;

namespace {

std::string WithZero(const std::string& text)
{
    return text + std::string(1, '\0');
}

// The values as the editor reads them back from the text.
void ExpectReadsBack(
    const ReceivedRequest& request, const CString& title, const CString& url, const CString& option)
{
    ASSERT_FALSE(request.bytes.empty());
    CPropertyList list(CString(request.bytes.c_str()));
    CString value;
    EXPECT_TRUE(list.Get("TITLE", value));
    EXPECT_EQ(value, title);
    EXPECT_TRUE(list.Get("URL", value));
    EXPECT_EQ(value, url);
    EXPECT_TRUE(list.Get("OPTION", value));
    EXPECT_EQ(value, option);
}

class EditorRequestTest : public ::testing::Test
{
protected:
    CScopedRuntimeFolder m_runtime;
    CScopedConfigHome m_home;
};

TEST_F(EditorRequestTest, TheEditorGetsEachValueAsThePageGaveIt)
{
    CServerInstall install;
    CTestEditor editor("Quibel");
    CComPtr<IAPI> api;
    api.p = install.CreateApi();
    ASSERT_NE(api.p, nullptr);

    struct Case
    {
        const char16_t* title;
        const char16_t* url;
        const char16_t* content; // null: AddObject
        ULONG_PTR code;
        std::string text;
    };
    const Case cases[] = {
        {u"", u"", nullptr, COPYDATA_ADDOBJECT, "TITLE|,URL|,OPTION|"},
        {u"A,B", u"x", nullptr, COPYDATA_ADDOBJECT, "TITLE|A\\,B,URL|x,OPTION|"},
        {u"a|b\\c", u"http://h/?q=1|2", u"10,20", COPYDATA_SAVEOBJECT,
            "TITLE|a|b\\c,URL|http://h/?q=1|2,OPTION|10\\,20"},
        {u"日本語の表題", u"http://h/", u"", COPYDATA_SAVEOBJECT,
            "TITLE|日本語の表題,URL|http://h/,OPTION|"},
        // A character the ANSI code page lacks arrives as its default character.
        {u"雪\u2603だるま", u"http://h/\u00e9", nullptr, COPYDATA_ADDOBJECT,
            "TITLE|雪?だるま,URL|http://h/e,OPTION|"},
        // Only the last entry may end in a backslash: the title goes there.
        {u"C:\\", u"x", nullptr, COPYDATA_ADDOBJECT, "URL|x,OPTION|,TITLE|C:\\"},
    };
    std::size_t sent = 0;
    for (const Case& test : cases) {
        CComBSTR title(test.title);
        CComBSTR url(test.url);
        CComBSTR content(test.content ? test.content : u"");
        HRESULT result
            = test.content ? api->SaveObject(title, url, content) : api->AddObject(title, url);
        EXPECT_EQ(result, S_OK);
        std::vector<ReceivedRequest> requests = editor.WaitForRequests(++sent);
        ASSERT_EQ(requests.size(), sent);
        const ReceivedRequest& got = requests.back();
        EXPECT_EQ(got.code, test.code);
        EXPECT_EQ(got.bytes, WithZero(test.text));
        EXPECT_EQ(got.size, test.text.size() + 1);
        // Characters the code page lacks read back as their best fit or '?'
        // like this.
        ExpectReadsBack(got, Utf16ToCp932(test.title), Utf16ToCp932(test.url),
            test.content ? Utf16ToCp932(test.content) : std::string());
    }
    // The cases of the reviewer's list, as bytes.
    EXPECT_EQ(editor.Requests()[0].size, 20u);
    EXPECT_EQ(editor.Requests()[1].size, 25u);

    // Null strings are empty texts.
    EXPECT_EQ(api->AddObject(nullptr, nullptr), S_OK);
    EXPECT_EQ(editor.WaitForRequests(++sent).back().bytes, WithZero("TITLE|,URL|,OPTION|"));
}

TEST_F(EditorRequestTest, ValuesTheListCannotCarryAreRefusedWithABoxAndNothingIsSent)
{
    CServerInstall install;
    CTestEditor editor("Quibel");
    CComPtr<IAPI> api;
    api.p = install.CreateApi();
    ASSERT_NE(api.p, nullptr);
    CMessageBoxScript boxes;
    // Two values ending in a backslash: one of them would swallow the comma
    // after it.
    EXPECT_EQ(api->SaveObject(CComBSTR(u"a\\"), CComBSTR(u"b\\"), CComBSTR(u"")), S_OK);
    // A content larger than an editor takes is not even converted.
    CComBSTR large;
    large.Attach(SysAllocStringLen(nullptr, kMaximumCopyDataSize / 2));
    ASSERT_NE(large.m_str, nullptr);
    std::fill(large.m_str, large.m_str + large.Length(), u'a');
    EXPECT_EQ(api->SaveObject(CComBSTR(u"t"), CComBSTR(u"u"), large), S_OK);
    ASSERT_EQ(boxes.Count(), 2u);
    for (const MessageBoxRequest& box : boxes.Shown())
        EXPECT_EQ(box.caption, "");
    // A later request shows that the refused ones never went.
    EXPECT_EQ(api->AddObject(CComBSTR(u"t"), CComBSTR(u"u")), S_OK);
    std::vector<ReceivedRequest> requests = editor.WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, WithZero("TITLE|t,URL|u,OPTION|"));
}

TEST_F(EditorRequestTest, WithTwoEditorsTheUserChoosesOneOrNone)
{
    CServerInstall install;
    CTestEditor first("エディタ一");
    CTestEditor second("エディタ二");
    CComPtr<IAPI> api;
    api.p = install.CreateApi();
    ASSERT_NE(api.p, nullptr);

    CDialogScript dialogs;
    std::vector<std::vector<CString>> listed;
    auto chooseRow = [&](int row, int button) {
        dialogs.Answer([&listed, row, button](CDialog& dialog) {
            auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_WINDOW_LIST));
            std::vector<CString> texts;
            if (list) {
                EXPECT_TRUE(list->selectedItems().isEmpty());
                for (int i = 0; i < list->count(); ++i)
                    texts.push_back(FromQString(list->item(i)->text()));
                if (row >= 0)
                    list->item(row)->setSelected(true);
            }
            listed.push_back(texts);
            return button;
        });
    };
    chooseRow(-1, IDOK);
    chooseRow(0, IDCANCEL);
    chooseRow(1, IDOK);
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(api->AddObject(CComBSTR(u"t"), CComBSTR(u"u")), S_OK);

    ASSERT_EQ(dialogs.Shown(), (std::vector<UINT>(3, IDD_SELECTDLG)));
    for (const auto& texts : listed)
        EXPECT_EQ(texts, (std::vector<CString> {"エディタ一", "エディタ二"}));
    // Choosing an editor brings it to the front.
    EXPECT_FALSE(WaitForLine(first.LogPath(), "activated").empty());
    EXPECT_FALSE(WaitForLine(second.LogPath(), "activated").empty());
    // Only the confirmed choice got the page; the first editor's next
    // request shows that nothing went to it before.
    EXPECT_EQ(second.WaitForRequests(1).size(), 1u);
    chooseRow(0, IDOK);
    EXPECT_EQ(api->AddObject(CComBSTR(u"second"), CComBSTR(u"u")), S_OK);
    std::vector<ReceivedRequest> requests = first.WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bytes, WithZero("TITLE|second,URL|u,OPTION|"));
    EXPECT_EQ(second.Requests().size(), 1u);
}

TEST_F(EditorRequestTest, TheChoiceIsAskedOnTheUserInterfaceThreadAndWithoutOneNothingIsSent)
{
    CServerInstall install;
    CTestEditor first("エディタ一");
    CTestEditor second("エディタ二");

    // A script host without a user interface cannot ask the user: it goes
    // on as after a cancel.
    QProcess client;
    client.start(QString::fromLocal8Bit(QUIBEL_TEST_CLIENT), {"t", "u"});
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << client.readAllStandardError().data();
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardOutput().data();

    // A call on another thread of a host that has one: the choice is asked
    // on the user-interface thread.
    CDialogScript dialogs;
    bool askedOnInterfaceThread = false;
    dialogs.Answer([&askedOnInterfaceThread](CDialog& dialog) {
        askedOnInterfaceThread = QThread::currentThread() == qApp->thread();
        if (auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_WINDOW_LIST)))
            list->item(1)->setSelected(true);
        return IDOK;
    });
    CComPtr<IAPI> api;
    api.p = install.CreateApi();
    ASSERT_NE(api.p, nullptr);
    std::atomic<bool> called {false};
    std::thread caller([&] {
        CoInitialize(nullptr);
        api->AddObject(CComBSTR(u"t"), CComBSTR(u"u"));
        CoUninitialize();
        called = true;
    });
    const bool returned = testenv::PumpUntil([&] { return called.load(); }, 60000);
    caller.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(askedOnInterfaceThread);
    ASSERT_EQ(second.WaitForRequests(1).size(), 1u);
    EXPECT_TRUE(first.Requests().empty());
}

TEST_F(EditorRequestTest, WindowsThatAnswerOtherwiseAreNoEditors)
{
    CServerInstall install;
    CTestEditor wrong("Quibel", 1000);
    CTestEditor close("Quibel", 1002);
    CTestEditor editor("Quibel");
    // The one editor among them is taken without a choice.
    CComPtr<IAPI> api;
    api.p = install.CreateApi();
    ASSERT_NE(api.p, nullptr);
    EXPECT_EQ(api->AddObject(CComBSTR(u"t"), CComBSTR(u"u")), S_OK);
    EXPECT_EQ(editor.WaitForRequests(1).size(), 1u);
    EXPECT_TRUE(wrong.Requests().empty());
    EXPECT_TRUE(close.Requests().empty());
}

TEST_F(EditorRequestTest, WithoutAnEditorOrAProgramTheUserIsToldAtOnce)
{
    CServerInstall install;
    CMessageBoxScript boxes;
    CComPtr<IAPI> api;
    api.p = install.CreateApi();
    ASSERT_NE(api.p, nullptr);
    EXPECT_EQ(api->AddObject(CComBSTR(u"t"), CComBSTR(u"u")), S_OK);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Quibelの起動に失敗しました");
    EXPECT_EQ(boxes.Shown()[0].caption, "");
    EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_OK));

    // No program started, so no poll waited.
    int waits = 0;
    EXPECT_FALSE(StartEditorFrom(install.ProgramFolder() + "server/", [&] { ++waits; }));
    EXPECT_EQ(waits, 0);
}

TEST_F(EditorRequestTest, TheEditorBesideTheServerIsStartedWithoutAShellFoundAndReaped)
{
    // Blanks, quotes and shell characters in the folder are only bytes of a
    // path: no shell ever reads it.
    const std::string marker = "QUIBEL_SHELL_RAN";
    CServerInstall install("program $(touch " + marker + ") 'q';x");
    install.AddEditorProgram("Quibel");
    CComPtr<IAPI> api;
    api.p = install.CreateApi();
    ASSERT_NE(api.p, nullptr);
    EXPECT_EQ(api->AddObject(CComBSTR(u"t"), CComBSTR(u"u")), S_OK);

    // Started by its path alone, with no argument, and found by the polls.
    std::string start = WaitForLine(install.EditorLog(), "start ");
    ASSERT_FALSE(start.empty());
    std::istringstream words(start.substr(6));
    long pid = 0;
    int argc = 0;
    std::string argv0;
    words >> pid >> argc;
    std::getline(words, argv0);
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(argv0, " " + ToFileSystemPath(install.ProgramFolder().Str()) + "server/../Quibel");
    std::vector<ReceivedRequest> requests;
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return !(requests = ReadRequests(install.EditorLog())).empty(); }, 60000));
    EXPECT_EQ(requests[0].bytes, WithZero("TITLE|t,URL|u,OPTION|"));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(ToFileSystemPath(install.ProgramFolder().Str()) + marker));

    // Once it ends it is reaped, not left a zombie of the browser.
    HWND window = WindowOfProcess(static_cast<DWORD>(pid));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QuitEditor(window, static_cast<DWORD>(pid)));
}

TEST_F(EditorRequestTest, AStartedEditorThatNeverAnswersFailsAfterTenPolls)
{
    CServerInstall install;
    install.AddEditorProgram("server/Quibel", true);
    install.AddEditorProgram("Quibel");
    int waits = 0;
    EXPECT_FALSE(StartEditorFrom(install.ProgramFolder() + "server/", [&] { ++waits; }));
    EXPECT_EQ(waits, 10);
    // The later candidate was never tried.
    ASSERT_FALSE(WaitForLine(install.EditorLog(), "start ").empty());
    std::vector<std::string> log = ReadLog(install.EditorLog());
    ASSERT_EQ(log.size(), 1u);
    long pid = std::atol(log[0].substr(6).c_str());
    ASSERT_GT(pid, 0);
    kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(testenv::PumpUntil(
        [pid] { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }, 60000));
}

} // namespace
