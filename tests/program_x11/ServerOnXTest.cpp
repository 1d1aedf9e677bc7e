// The automation server end to end: the built editor runs on a data file, the
// server is registered in the registry that the editor and every other
// program of the test share, and a script host of its own process (no user
// interface) adds a page through "QuibelServer.API". The page lands in the
// folder the editor's tree shows, and Ctrl+S keeps it in the file.
#include "platform/com/ComRuntime.h"
#include "platform/process/DynamicLibrary.h"
#include "shell/ChildProgram.h"
#include "shell/DataFiles.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "EditorOnX.h"

namespace {

using testshell::CChildProgram;
using ServerOnXTest = x11test::CEditorOnXFixture;

// The built server library, registered where it lies, as its installer
// leaves it; it stays loaded in this process until the test ends.
class CRegisteredServer
{
public:
    CRegisteredServer()
    {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        m_module = LoadLibraryA(QUIBEL_SERVER_MODULE);
        EXPECT_NE(m_module, nullptr) << QUIBEL_SERVER_MODULE;
        auto registerServer = m_module ? reinterpret_cast<DllRegisterServerFunction>(
                                  GetProcAddress(m_module, "DllRegisterServer"))
                                       : nullptr;
        m_registered = registerServer && registerServer() == S_OK;
    }
    ~CRegisteredServer()
    {
        if (m_module)
            FreeLibrary(m_module);
        CoUninitialize();
    }
    CRegisteredServer(const CRegisteredServer&) = delete;
    CRegisteredServer& operator=(const CRegisteredServer&) = delete;

    bool Registered() const { return m_registered; }

private:
    HMODULE m_module = nullptr;
    bool m_registered = false;
};

// The title and URL of every entry of the root's folder `folder` in a data
// file; empty when the file or the folder is missing.
std::vector<std::pair<std::string, std::string>> EntriesOf(
    const std::string& path, const std::string& folder)
{
    CQuibelDoc document;
    document.m_bAutoDelete = FALSE;
    std::vector<std::pair<std::string, std::string>> entries;
    if (!document.OnOpenDocument(path.c_str()) || !document.GetRoot())
        return entries;
    for (CQbObject* node : *document.GetRoot()->GetChildren()) {
        if (node->GetTitle().GetString() != folder || !node->GetChildren())
            continue;
        for (CQbObject* child : *node->GetChildren())
            entries.emplace_back(child->GetTitle().GetString(), child->GetURL().GetString());
    }
    return entries;
}

TEST_F(ServerOnXTest, AProgramAddsAPageToTheRunningEditor)
{
    const std::string path = testenv::MakeTempFolder("server") + "/server.qbt";
    // The tree opens on "Beta", not on the first folder: the page goes where
    // the user looks.
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 1));
    CRegisteredServer server;
    ASSERT_TRUE(server.Registered());

    QProcessEnvironment environment = testshell::EditorEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
    const HWND window = WaitForEditor(editor, "Quibel - [server.qbt]");
    ASSERT_NE(window, nullptr);

    // The script host's own process, with the test's registry and sanitizer
    // settings; it asks nothing, so it never waits for this process.
    QProcess client;
    client.setProcessEnvironment(testshell::EditorEnvironment());
    const int shownBefore = ShownWindows();
    client.start(QString::fromLocal8Bit(QUIBEL_TEST_CLIENT),
        {"Pages, added", "http://added.example/page?a=1&b=2"});
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << client.readAllStandardError().data();
    EXPECT_EQ(client.exitCode(), 0)
        << client.readAllStandardOutput().data() << client.readAllStandardError().data();
    ASSERT_TRUE(
        testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [server.qbt *]"; }, 30000))
        << TitleOf(window);
    // The notice of the added entry goes by itself.
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shownBefore; }, 30000))
        << "the notice did not go: " << DescribeShown();

    TakeKeyboard(window);
    if (HasFatalFailure())
        return;
    Press({VK_CONTROL, 'S'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [server.qbt]"; }))
        << TitleOf(window);
    // "ファイル(&F)" > "終了(&X)": nothing is left to save, so the program ends.
    ChooseMenuItem('F', 'X');
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();

    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(
        EntriesOf(path, "Beta"), (Entries {{"Pages, added", "http://added.example/page?a=1&b=2"}}));
    EXPECT_EQ(EntriesOf(path, "Alpha"), Entries {});
}

} // namespace
