// The editor's start-up and shut-down in this process: a first start shows a
// new document, a data file named on the command line opens, the documents
// of the last session come back by the reopen rules, the main window takes
// the chosen show command, and the shut-down saves the settings and removes
// the temporary folder.
#include "shell/QuibelApp.h"

#include "MainWindowFixture.h"
#include "document/QbDDSource.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/afx/OleData.h"
#include "platform/settings/AppProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/text/CodePage.h"
#include "shell/ChildFrame.h"
#include "support/EventPump.h"
#include "support/FileDialogScript.h"
#include "support/LiveObjects.h"
#include "support/LockHolder.h"
#include "support/MessageBoxScript.h"
#include "support/PlantedIpcFolder.h"
#include "support/SettingsChecks.h"
#include "support/TestEnvironment.h"

#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testshell::CEditingWindow;

class QuibelAppTest : public testshell::EditorStartTest
{
protected:
    BOOL StartEditor(const std::vector<std::string>& arguments = {})
    {
        return EditorStartTest::StartEditor(RUNTIME_CLASS(CEditingWindow), arguments);
    }

    // The open documents' paths, in the order they were opened.
    std::vector<std::string> OpenPaths() const
    {
        std::vector<std::string> paths;
        for (CDocTemplate* docTemplate : m_app->m_pDocManager->GetDocTemplates()) {
            for (CDocument* document : docTemplate->GetDocuments())
                paths.push_back(document->GetPathName().GetString());
        }
        return paths;
    }

    std::string ActivePath() const
    {
        CMDIChildWnd* active = MainFrame()->MDIGetActive();
        CDocument* document = active ? active->GetActiveDocument() : nullptr;
        return document ? document->GetPathName().GetString() : "(none)";
    }

    // A data file whose root holds one folder of the name.
    std::string WriteDataFile(const std::string& name, const char* folderTitle)
    {
        const std::string path = m_folder + "/" + name;
        CQuibelDoc document;
        document.m_bAutoDelete = FALSE;
        EXPECT_TRUE(document.OnNewDocument());
        CQbObjectVector folder {new CQbFolder(folderTitle)};
        document.Insert(folder, CObjectSelection(document.GetRoot(), nullptr), FALSE);
        EXPECT_TRUE(document.OnSaveDocument(path.c_str()));
        return path;
    }

    std::string m_folder = testenv::MakeTempFolder("documents");
};

TEST_F(QuibelAppTest, AFirstStartShowsANewDocumentWithItsRootFolder)
{
    ASSERT_TRUE(StartEditor());
    ASSERT_NE(MainFrame(), nullptr);
    EXPECT_TRUE(MainFrame()->isVisible());
    EXPECT_TRUE(IsEditorWindow(MainFrame()->GetSafeHwnd()));
    EXPECT_NE(dynamic_cast<CQuibelDocManager*>(m_app->m_pDocManager), nullptr);
    ASSERT_EQ(m_app->GetOpenDocumentCount(), 1);
    auto* document = dynamic_cast<CQuibelDoc*>(MainFrame()->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetRoot()->GetTitle(), CString("ブックマーク"));
    EXPECT_TRUE(document->GetPathName().IsEmpty());
    CString title;
    MainFrame()->GetWindowText(title);
    EXPECT_EQ(title.Left(6), CString("Quibel"));
    // The per-process temporary folder exists while the editor runs.
    EXPECT_TRUE(DirectoryExists(m_app->GetTempDir().GetPath()));
}

TEST_F(QuibelAppTest, ADataFileOnTheCommandLineOpensAndTheReopenListIsIgnored)
{
    const std::string named = WriteDataFile("named.qbt", "名前付き");
    const std::string remembered = WriteDataFile("remembered.qbt", "Remembered");
    StoreSettings([&](CQuibelConfig& config) {
        config.InitialFileType = 1;
        config.RecentFiles = {remembered.c_str()};
    });

    ASSERT_TRUE(StartEditor({named}));
    EXPECT_EQ(OpenPaths(), std::vector<std::string> {named});
    auto* document = dynamic_cast<CQuibelDoc*>(MainFrame()->MDIGetActive()->GetActiveDocument());
    ASSERT_EQ(document->GetRoot()->GetChildren()->size(), 1u);
    EXPECT_EQ(document->GetRoot()->GetChildren()->front()->GetTitle(), CString("名前付き"));
}

TEST_F(QuibelAppTest, AMissingFileOnTheCommandLineEndsTheStart)
{
    CMessageBoxScript boxes;
    EXPECT_FALSE(StartEditor({m_folder + "/missing.qbd"}));
    EXPECT_EQ(boxes.Count(), 1u);
}

struct ReopenCase
{
    const char* name;
    std::vector<const char*> remembered;
    const char* defaultFile;
    // What is open afterwards ("" is a new document), in opening order, and
    // which window is active.
    std::vector<const char*> open;
    const char* active;
    std::size_t loadErrors;
};

TEST_F(QuibelAppTest, TheLastSessionsDocumentsComeBackByTheReopenRules)
{
    const std::string a = WriteDataFile("a.qbt", "A");
    const std::string b = WriteDataFile("b.qbt", "B");
    const std::string broken = m_folder + "/broken.qbd";
    testenv::WriteFileBytes(broken, "this is no archive");
    const std::string missing = m_folder + "/missing.qbt";
    auto resolve = [&](const char* key) -> std::string {
        const std::string k = key;
        return k == "a" ? a : k == "b" ? b : k == "broken" ? broken : k == "missing" ? missing : k;
    };

    const ReopenCase cases[] = {
        {"list and default", {"a", "missing", "b"}, "a", {"a", "b"}, "a", 0},
        {"default alone", {}, "b", {"b"}, "b", 0},
        {"nothing exists", {"missing"}, "missing", {""}, "", 0},
        {"nothing remembered", {}, "", {""}, "", 0},
        // The last attempt decides whether a new document is made too.
        {"last list entry fails", {"a", "broken"}, "missing", {"a", ""}, "", 1},
        {"last list entry opens", {"broken", "a"}, "missing", {"a"}, "a", 1},
        {"default fails", {"a"}, "broken", {"a", ""}, "", 1},
    };
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each start reads the settings the one before it saved: every case
        // has a registry of its own.
        CScopedConfigHome registry;
        StoreSettings([&](CQuibelConfig& config) {
            config.InitialFileType = 1;
            config.RecentFiles.clear();
            for (const char* key : c.remembered)
                config.RecentFiles.push_back(resolve(key).c_str());
            config.DefaultFile = resolve(c.defaultFile).c_str();
        });
        CMessageBoxScript boxes;
        ASSERT_TRUE(StartEditor());
        std::vector<std::string> expected;
        for (const char* key : c.open)
            expected.push_back(resolve(key));
        EXPECT_EQ(OpenPaths(), expected);
        EXPECT_EQ(ActivePath(), resolve(c.active));
        EXPECT_EQ(boxes.Count(), c.loadErrors);
        EndEditor();
    }
}

// A first start, a favourite, then ファイル > 終了 with the save question
// answered はい and the document saved as n3.qbd: the next start opens it.
TEST_F(QuibelAppTest, ADocumentFirstSavedOnTheWayOutOpensAtTheNextStart)
{
    ASSERT_TRUE(EditorStartTest::StartEditor(RUNTIME_CLASS(CChildFrame)));
    auto* document = dynamic_cast<CQuibelDoc*>(MainFrame()->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(document, nullptr);
    CQbObjectVector favourite {new CQbURL("n3", "http://example.com/n3")};
    document->Insert(favourite, CObjectSelection(document->GetRoot(), nullptr), FALSE);
    ASSERT_TRUE(document->IsModified());
    const std::string path = m_folder + "/n3.qbd";
    {
        CMessageBoxScript boxes;
        boxes.Answer(IDYES);
        CFileDialogScript dialogs;
        dialogs.Choose(path.c_str());
        ExecuteCommand(m_app.get(), ID_APP_EXIT);
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(dialogs.Shown().size(), 1u);
    }
    ASSERT_TRUE(FileExists(path.c_str()));
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
    EndEditor();

    ASSERT_TRUE(EditorStartTest::StartEditor(RUNTIME_CLASS(CChildFrame)));
    EXPECT_EQ(OpenPaths(), std::vector<std::string> {path});
    document = dynamic_cast<CQuibelDoc*>(MainFrame()->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetRoot()->GetChildren()->size(), 1u);
    EXPECT_EQ(document->GetRoot()->GetChildren()->front()->GetTitle(), CString("n3"));
}

TEST_F(QuibelAppTest, TheReopenListIsNotUsedForAnotherInitialFileType)
{
    const std::string a = WriteDataFile("a.qbt", "A");
    StoreSettings([&](CQuibelConfig& config) {
        config.InitialFileType = 0;
        config.RecentFiles = {a.c_str()};
        config.DefaultFile = a.c_str();
    });
    ASSERT_TRUE(StartEditor());
    EXPECT_EQ(OpenPaths(), std::vector<std::string> {""});
}

TEST(QuibelAppShowTest, TheShowCommandFollowsTheWindowStateThenTheTray)
{
    struct Case
    {
        int windowState;
        int tray;
        int system;
        int expected;
    };
    const Case cases[] = {
        {1, 0, SW_SHOWNORMAL, SW_MAXIMIZE},
        // Maximised wins over starting hidden in the tray.
        {1, 2 | 8, SW_SHOWNORMAL, SW_MAXIMIZE},
        {0, 2 | 8, SW_SHOWNORMAL, SW_SHOWMINIMIZED},
        {0, 2 | 4 | 8, SW_SHOWNORMAL, SW_SHOWMINIMIZED},
        {0, 8, SW_SHOWNORMAL, SW_SHOWNORMAL},
        {0, 2, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
        {0, 0, SW_SHOWNORMAL, SW_SHOWNORMAL},
    };
    for (const Case& c : cases) {
        CQuibelConfig config;
        config.MainWindowState = c.windowState;
        config.ShowTaskTray = c.tray;
        EXPECT_EQ(CQuibelApp::ChooseShowCommand(config, c.system), c.expected)
            << c.windowState << " " << c.tray;
    }
}

TEST_F(QuibelAppTest, TheMainWindowStartsAsChosen)
{
    StoreSettings([](CQuibelConfig& config) {
        config.MainWindowState = 1;
        config.ShowTaskTray = 2 | 8;
    });
    ASSERT_TRUE(StartEditor());
    EXPECT_TRUE(MainFrame()->isMaximized());
    EndEditor();

    StoreSettings([](CQuibelConfig& config) {
        config.MainWindowState = 0;
        config.ShowTaskTray = 2 | 8;
    });
    ASSERT_TRUE(StartEditor());
    EXPECT_TRUE(MainFrame()->isMinimized());
}

TEST_F(QuibelAppTest, TheShutDownSavesTheSettingsAndRemovesTheTemporaryFolder)
{
    ASSERT_TRUE(StartEditor());
    const CString tempFolder = m_app->GetTempDir().GetPath();
    ASSERT_TRUE(DirectoryExists(tempFolder));
    testenv::WriteFileBytes(std::string(tempFolder.GetString()) + "drag.url", "[InternetShortcut]");
    CQuibelConfig::Instance().AutoSaveTime = 240000;
    EndEditor();

    EXPECT_FALSE(DirectoryExists(tempFolder));
    EXPECT_EQ(AfxGetAppProfile().GetProfileInt("Options", "AutoSaveTime", -1), 240000);
}

TEST_F(QuibelAppTest, AFolderPlantedUnderTheTemporaryNameGetsNoShortcutOfADrag)
{
    // Another user made the folder of this process's temporary name before
    // the start, open to everyone, with a link to one of this user's files
    // under the name a dragged entry's shortcut takes.
    const std::string planted = ToFileSystemPath(GetTempFolderPath().Str());
    ASSERT_EQ(mkdir(planted.c_str(), 0777), 0);
    chmod(planted.c_str(), 0777);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0);
    }
    const std::string victim = std::string(std::getenv("HOME")) + "/.bashrc";
    testenv::WriteFileBytes(victim, "export KEEP=1\n");
    ASSERT_EQ(symlink(victim.c_str(), (planted + "Site.url").c_str()), 0);

    ASSERT_TRUE(StartEditor());
    auto* document = dynamic_cast<CQuibelDoc*>(MainFrame()->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(document, nullptr);
    std::unique_ptr<CQbObject> site(new CQbURL("Site", "http://example.com/"));
    QList<QUrl> offered;
    DragDropHook previous = SetDragDropHookForTesting([&](const QMimeData& mime, DROPEFFECT) {
        offered = mime.urls();
        return DROPEFFECT_NONE;
    });
    RunDragSource(document, {site.get()});
    SetDragDropHookForTesting(previous);

    EXPECT_EQ(testenv::ReadFileBytes(victim), "export KEEP=1\n");
    struct stat status;
    ASSERT_EQ(lstat((planted + "Site.url").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // The shortcut lies in the folder the editor made for itself.
    const CString own = m_app->GetTempDir().GetPath();
    ASSERT_FALSE(own.IsEmpty());
    EXPECT_NE(ToFileSystemPath(own.Str()), planted);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].toLocalFile().toStdString(), ToFileSystemPath(own.Str()) + "Site.url");

    EndEditor();
    EXPECT_EQ(testenv::ReadFileBytes(victim), "export KEEP=1\n");
    unlink((planted + "Site.url").c_str());
    rmdir(planted.c_str());
    unlink(victim.c_str());
}

TEST_F(QuibelAppTest, SettingsAnotherUserPlantedAreNotUsedAndTheUserIsToldAtStart)
{
    // A link of the user's own would be read through.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can plant a link as another user";
    // The settings folder was left open to everyone, and another user put a
    // link under the registry's name to one of this user's files, which holds
    // settings of theirs: a proxy for every check.
    const std::string folder = CRegistryStore::GetFolderPath();
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const std::string victim = std::string(std::getenv("HOME")) + "/.bashrc";
    const std::string planted = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                                "\"UseProxy\"=dword:00000001\n"
                                "\"ProxyAddress\"=\"proxy.example\"\n";
    testenv::WriteFileBytes(victim, planted);
    const std::string file = CRegistryStore::GetFilePath();
    ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
    ASSERT_EQ(lchown(file.c_str(), 65534, 65534), 0);
    {
        CMessageBoxScript boxes;
        ASSERT_TRUE(StartEditor());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.Find("他のユーザー"), -1)
            << boxes.Shown()[0].text.GetString();
        EXPECT_NE(boxes.Shown()[0].text.Find(FromFileSystemPath(file)), -1);
        EXPECT_EQ(CQuibelConfig::Instance().UseProxy, 0);
        EXPECT_TRUE(CQuibelConfig::Instance().ProxyAddress.IsEmpty());
        EndEditor();
    }
    // The settings saved at the end are the user's own, in the registry's
    // place; the file the link led to is as it was.
    EXPECT_EQ(testenv::ReadFileBytes(victim), planted);
    struct stat status;
    ASSERT_EQ(lstat(file.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    CMessageBoxScript boxes;
    ASSERT_TRUE(StartEditor());
    EXPECT_EQ(boxes.Count(), 0u);
    unlink(victim.c_str());
}

// The user keeps the registry as a link into a folder of dotfiles: the
// editor starts on the settings there and tells the user once that saving
// puts a file in the link's place; the settings saved as it ends are all in
// that file, and the file the link led to is as it was.
TEST_F(QuibelAppTest, ARegistryLinkOfTheUsersIsReadAndTheUserToldItBecomesAFile)
{
    ASSERT_EQ(mkdir(CRegistryStore::GetFolderPath().c_str(), 0700), 0);
    const std::string dotfile = testenv::MakeTempFolder("dotfiles") + "/registry";
    const std::string mine = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                             "\"ProxyAddress\"=\"proxy.example\"\n";
    testenv::WriteFileBytes(dotfile, mine);
    ASSERT_EQ(chmod(dotfile.c_str(), 0600), 0);
    const std::string file = CRegistryStore::GetFilePath();
    ASSERT_EQ(symlink(dotfile.c_str(), file.c_str()), 0);
    {
        CMessageBoxScript boxes;
        ASSERT_TRUE(StartEditor());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.Find("シンボリックリンク"), -1)
            << boxes.Shown()[0].text.GetString();
        EXPECT_NE(boxes.Shown()[0].text.Find(FromFileSystemPath(file)), -1);
        EXPECT_EQ(CQuibelConfig::Instance().ProxyAddress, "proxy.example");
        EndEditor();
    }
    EXPECT_EQ(testenv::ReadFileBytes(dotfile), mine);
    struct stat status;
    ASSERT_EQ(lstat(file.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    CMessageBoxScript boxes;
    ASSERT_TRUE(StartEditor());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(CQuibelConfig::Instance().ProxyAddress, "proxy.example");
}

// The user's own registry was made long ago under a permissive umask (mode
// 0666): whether or not others could enter its folder, the editor starts
// on defaults and tells the user where the file was kept, as it was, and
// how to take it back. Every setting the user had is still in the kept
// copy after the editor saved its own as it ended, and is there again at
// the next start once the user took the copy back as told.
TEST_F(QuibelAppTest, TheUsersOwnRegistryOthersCouldWriteIsKeptAndTakenBackAsTold)
{
    const std::string mine = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                             "\"UseProxy\"=dword:00000001\n"
                             "\"ProxyAddress\"=\"proxy.example\"\n"
                             "\"UserAgent\"=\"mine/1\"\n";
    for (const mode_t folderMode : {0700, 0777}) {
        SCOPED_TRACE(folderMode);
        CScopedConfigHome home;
        const std::string folder = CRegistryStore::GetFolderPath();
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), folderMode), 0);
        const std::string file = CRegistryStore::GetFilePath();
        const std::string copy = file + ".refused";
        testenv::WriteFileBytes(file, mine);
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        // A start of its own: nothing read before stays in the record.
        CQuibelConfig::Instance() = CQuibelConfig();
        CString notice;
        {
            CMessageBoxScript boxes;
            ASSERT_TRUE(StartEditor());
            ASSERT_EQ(boxes.Count(), 1u);
            const CString text = boxes.Shown()[0].text;
            EXPECT_NE(text.Find(FromFileSystemPath(copy)), -1) << text.GetString();
            EXPECT_EQ(CQuibelConfig::Instance().ProxyAddress, "");
            EndEditor();
            notice = text;
        }
        struct stat status;
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(testenv::ReadFileBytes(copy), mine);
        ASSERT_EQ(stat(copy.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666u);

        ASSERT_TRUE(testenv::TakeBackAsTold(notice, copy, file)) << notice.GetString();
        CQuibelConfig::Instance() = CQuibelConfig();
        CMessageBoxScript boxes;
        ASSERT_TRUE(StartEditor());
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(CQuibelConfig::Instance().ProxyAddress, "proxy.example");
        EXPECT_EQ(CQuibelConfig::Instance().UserAgent, "mine/1");
        EndEditor();
    }
}

// A process keeps the settings lock and never lets it go (another user's,
// where the settings folder lies on a file system that keeps no modes, or
// a stopped one): the editor still ends within seconds, after telling the
// user that its settings could not be saved. Until it ends, the process
// that keeps the lock is let go a long while later, so a quit waiting on
// it would end too, late.
TEST_F(QuibelAppTest, AQuitNeverWaitsLongOnASettingsLockSomeoneKeeps)
{
    ASSERT_TRUE(StartEditor());
    const std::string folder = CRegistryStore::GetFolderPath();
    mkdir(folder.c_str(), 0700);
    const std::string lock = folder + "/.lock";
    const int made = open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    close(made);
    testenv::CLockHolder holder(lock);
    ASSERT_TRUE(holder.Holding());
    std::promise<void> ended;
    std::thread letGo([&holder, waited = ended.get_future()] {
        waited.wait_for(std::chrono::seconds(90));
        holder.Release();
    });

    CMessageBoxScript boxes;
    const auto began = std::chrono::steady_clock::now();
    EndEditor();
    const auto took = std::chrono::steady_clock::now() - began;
    ended.set_value();
    letGo.join();
    EXPECT_LT(took, std::chrono::seconds(30))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    bool told = false;
    for (const MessageBoxRequest& box : boxes.Shown())
        told = told || box.caption == "エラー";
    EXPECT_TRUE(told);
}

TEST_F(QuibelAppTest, WithoutASingleInstanceLockTheEditorSaysSoAndEnds)
{
    // Another user holds the shared folder of the lock, and the private
    // fallback cannot be used either.
    testenv::CPlantedIpcFolder planted;
    ASSERT_TRUE(planted.Planted());
    ASSERT_TRUE(planted.PlantFallback());
    StoreSettings([](CQuibelConfig& config) { config.AllowMultipleInstance = 0; });
    {
        CMessageBoxScript boxes;
        EXPECT_FALSE(StartEditor());
        EXPECT_EQ(MainFrame(), nullptr);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text,
            "多重起動を確認するためのロックを作成できないため、Quibel を起動できません。");
    }
    EndEditor();

    // An editor that may run beside others needs no lock.
    StoreSettings([](CQuibelConfig& config) { config.AllowMultipleInstance = 1; });
    CMessageBoxScript boxes;
    EXPECT_TRUE(StartEditor());
    EXPECT_EQ(boxes.Count(), 0u);
}

// What a start and a stop leave alive in the process (windows, timers,
// event filters and other listeners are all Qt objects) does not grow from
// one start to the next: a tenth start costs what the first did.
TEST_F(QuibelAppTest, TheTenthStartInOneProcessLeavesNoMoreThanTheFirst)
{
    const std::string path = WriteDataFile("repeated.qbd", "フォルダ");
    testenv::CLiveObjects census;
    std::vector<testenv::CLiveObjects::Count> left;
    for (int start = 0; start < 10; ++start) {
        ASSERT_TRUE(EditorStartTest::StartEditor(RUNTIME_CLASS(CChildFrame), {path}));
        ASSERT_TRUE(testenv::PumpUntilIdle(30000));
        EndEditor();
        ASSERT_TRUE(testenv::PumpUntilIdle(30000));
        left.push_back(census.Take());
    }
    std::string grown;
    for (const auto& [name, count] : left.back().byClass) {
        const auto first = left.front().byClass.find(name);
        const std::size_t before = first == left.front().byClass.end() ? 0 : first->second;
        if (count > before)
            grown += " " + name + " " + std::to_string(before) + "->" + std::to_string(count);
    }
    EXPECT_LE(left.back().objects, left.front().objects) << "grown:" << grown;
    EXPECT_LE(left.back().timers, left.front().timers);
}

} // namespace
