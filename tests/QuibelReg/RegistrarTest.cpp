// The registrar's dialog and registry steps on a folder that holds a copy of
// the server library and the three pages, as the program folder's "server/"
// does.
#include "QuibelReg/MainDlg.h"
#include "QuibelReg/QuibelRegistry.h"
#include "QuibelReg/Resource.h"
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Per-user key under which each registered menu entry gets one subkey, named by its menu text.
const CString kMenuExt = "Software\\Microsoft\\Internet Explorer\\MenuExt";
// The server class's key. Its InprocServer32 default value must hold the library path, and
// unregistering must remove the whole key.
const CString kClassKey = "Software\\Classes\\CLSID\\{76F91443-E5E1-4578-9DCB-638D09C5CD03}";
// Paired by index with kMenuTexts: entry i's default value is the folder plus kPages[i], as
// ExpectMenuEntries checks.
const char* const kPages[] = {"save.htm", "savesel.htm", "add.htm"};
const char* const kMenuTexts[]
    = {"Quibelで全体を保存", "Quibelで選択範囲を保存", "QuibelにURLを追加"};

// A value that cannot be read comes back as "<missing>", so comparing it with an expected path
// fails and shows what was found.
CString ReadText(const CString& key, const char* name = "")
{
    RegistryValue value;
    if (CRegistryStore::QueryValue(key, name, value) != ERROR_SUCCESS)
        return "<missing>";
    return value.data;
}

class RegistrarTest : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary program folder whose "server/" holds a copy of the built
    // server module and three placeholder pages. m_folder ends with a slash, so file names are
    // appended to it directly.
    RegistrarTest()
    {
        const std::string folder = testenv::MakeTempFolder("program") + "/server/";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(QUIBEL_SERVER_MODULE, folder + "QuibelServer.so");
        for (const char* page : kPages)
            testenv::WriteFileBytes(folder + page, "<html></html>");
        m_folder = FromFileSystemPath(folder);
    }

    std::string Path(const char* name) const { return ToFileSystemPath(m_folder.Str()) + name; }
    // The whole registry file's bytes. Comparing two snapshots shows that a failed step wrote and
    // removed nothing.
    std::string Registry() const { return testenv::ReadFileBytes(CRegistryStore::GetFilePath()); }

    // Presses the buttons in the dialog, then closes it; the texts of the
    // boxes shown.
    std::vector<CString> Press(std::vector<int> buttons)
    {
        // Both scripts must exist before DoModal so that they see the dialog and its boxes. The
        // presses run in order, and the final IDCANCEL ends the dialog, which is why DoModal must
        // return IDCANCEL. Every box must have an empty caption and only an OK button.
        CDialogScript dialogs;
        CMessageBoxScript boxes;
        for (int button : buttons)
            dialogs.Press(button);
        dialogs.Press(IDCANCEL);
        CMainDlg dialog(m_folder);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        std::vector<CString> texts;
        for (const MessageBoxRequest& box : boxes.Shown()) {
            EXPECT_EQ(box.caption, "");
            EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
            texts.push_back(box.text);
        }
        return texts;
    }

    void ExpectMenuEntries()
    {
        // For each of the three entries, the default value is the page path, and Contexts is a
        // REG_DWORD whose stored bytes are exactly the four given here.
        for (int i = 0; i < 3; ++i) {
            const CString key = kMenuExt + "\\" + kMenuTexts[i];
            EXPECT_EQ(ReadText(key), m_folder + kPages[i]);
            RegistryValue contexts;
            ASSERT_EQ(CRegistryStore::QueryValue(key, "Contexts", contexts), ERROR_SUCCESS);
            EXPECT_EQ(contexts.type, REG_DWORD);
            EXPECT_EQ(contexts.data, std::string("\x7F\0\0\0", 4));
        }
    }

    CScopedConfigHome m_home;
    CString m_folder;
};

// The script's answer inspects the open dialog, and its return value becomes DoModal's result.
// IDOK here shows that the dialog ended through the script and not through a button.
TEST_F(RegistrarTest, TheDialogShowsTheServerPathAndItsIcon)
{
    CDialogScript dialogs;
    dialogs.Answer([this](CDialog& dialog) {
        EXPECT_EQ(dialog.GetTemplateId(), static_cast<UINT>(IDD_MAINDLG));
        EXPECT_EQ(FromQString(dialog.windowTitle()), "IEコンテキストメニューの登録");
        auto* path = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_SERVER_PATH));
        EXPECT_NE(path, nullptr);
        if (path) {
            EXPECT_TRUE(path->isReadOnly());
            EXPECT_EQ(FromQString(path->text()), m_folder + "QuibelServer.so");
        }
        const QList<QSize> sizes = dialog.windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        for (int id : {IDC_REGISTER, IDC_UNREGISTER, static_cast<int>(IDCANCEL)})
            EXPECT_NE(dialog.GetDlgItem(id), nullptr) << id;
        return IDOK;
    });
    CMainDlg dialog(m_folder);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Collects every label text, keeps the ones that mention Linux browsers and joins them, so the
// notice may be split over several labels.
TEST_F(RegistrarTest, TheDialogSaysThatNoLinuxBrowserUsesWhatItRegisters)
{
    CDialogScript dialogs;
    QStringList texts;
    dialogs.Answer([&texts](CDialog& dialog) {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        return IDOK;
    });
    CMainDlg dialog(m_folder);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const QString notice = texts.filter(QString::fromUtf8(u8"Linuxのブラウザ")).join(QString());
    EXPECT_TRUE(notice.contains(QString::fromUtf8(u8"コンテキストメニューを読み込まず")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QString::fromUtf8(u8"ActiveX"))) << notice.toStdString();
}

// The Escape key is sent to the path field, so it reaches the dialog from a control that is not a
// button.
TEST_F(RegistrarTest, EscapeClosesTheDialog)
{
    CDialogScript dialogs;
    dialogs.Answer([](CDialog& dialog) {
        if (QWidget* path = dialog.GetDlgItem(IDC_SERVER_PATH))
            QTest::keyClick(path, Qt::Key_Escape);
        return IDC_REGISTER;
    });
    CMainDlg dialog(m_folder);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The register button the script would have pressed next never was.
    EXPECT_FALSE(CRegistryStore::KeyExists(kMenuExt));
}

// Return with the read-only path edit focused ends the dialog with IDOK. With the Cancel button
// focused, Return presses that button and ends the dialog with IDCANCEL. In neither case is a
// message box shown.
TEST_F(RegistrarTest, EnterIsCommandOneUnlessAButtonHasTheFocus)
{
    struct Case
    {
        int focus;
        INT_PTR result;
    };
    // Each case builds its own scripts, so one case's presses and boxes do not carry into the
    // next.
    for (const Case& test : {Case {IDC_SERVER_PATH, IDOK}, Case {IDCANCEL, IDCANCEL}}) {
        CDialogScript dialogs;
        CMessageBoxScript boxes;
        dialogs.Answer([&test](CDialog& dialog) {
            if (QWidget* focus = dialog.GetDlgItem(test.focus)) {
                focus->setFocus();
                QTest::keyClick(focus, Qt::Key_Return);
            }
            return IDC_REGISTER;
        });
        CMainDlg dialog(m_folder);
        EXPECT_EQ(dialog.DoModal(), test.result) << test.focus;
        // The register button the script would have pressed next never was.
        EXPECT_EQ(boxes.Count(), 0u) << test.focus;
        EXPECT_FALSE(CRegistryStore::KeyExists(kMenuExt)) << test.focus;
    }
}

TEST_F(RegistrarTest, RegisteringWritesTheEntriesAndTheServerAndUnregisteringRemovesThem)
{
    // Twice: the second registration writes the same keys over the first.
    EXPECT_EQ(Press({IDC_REGISTER, IDC_REGISTER}),
        (std::vector<CString> {"登録に成功しました", "登録に成功しました"}));
    ExpectMenuEntries();
    std::vector<CString> entries;
    ASSERT_EQ(CRegistryStore::EnumKeys(kMenuExt, entries), ERROR_SUCCESS);
    // Exactly three subkeys: the second registration replaced the entries rather than adding more.
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(ReadText(kClassKey + "\\InprocServer32"), m_folder + "QuibelServer.so");

    EXPECT_EQ(Press({IDC_UNREGISTER}), std::vector<CString> {"登録解除に成功しました"});
    ASSERT_EQ(CRegistryStore::EnumKeys(kMenuExt, entries), ERROR_SUCCESS);
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(CRegistryStore::KeyExists(kClassKey));
    // Only the server's own class key goes; its parent, shared by all classes, stays.
    EXPECT_TRUE(CRegistryStore::KeyExists("Software\\Classes\\CLSID"));

    // With nothing registered there is nothing to remove, and no failure.
    EXPECT_EQ(Press({IDC_UNREGISTER}), std::vector<CString> {"登録解除に成功しました"});
}

// A missing file makes both registering and unregistering fail, with a box that names the full
// path, before any key is touched. The registry file stays byte for byte as it was after the first
// success.
TEST_F(RegistrarTest, AMissingPageOrLibraryIsNamedAndNothingIsWrittenOrRemoved)
{
    ASSERT_EQ(Press({IDC_REGISTER}), std::vector<CString> {"登録に成功しました"});
    std::filesystem::remove(Path("add.htm"));
    const std::string before = Registry();
    EXPECT_EQ(Press({IDC_REGISTER, IDC_UNREGISTER}),
        (std::vector<CString> {"登録に失敗しました\n" + m_folder + "add.htmが存在しません",
            "登録解除に失敗しました\n" + m_folder + "add.htmが存在しません"}));
    EXPECT_EQ(Registry(), before);

    // The page is still missing, yet the message names the library, so the library is checked
    // before the pages.
    std::filesystem::remove(Path("QuibelServer.so"));
    EXPECT_EQ(Press({IDC_REGISTER}),
        std::vector<CString> {"登録に失敗しました\n" + m_folder + "QuibelServer.soが存在しません"});
    EXPECT_EQ(Registry(), before);

    // CQuibelRegistry checks its menu entries when it is constructed. An empty menu text throws
    // CError with code BadMenu, so the try block must never reach ADD_FAILURE.
    try {
        CQuibelRegistry registry(m_folder + "save.htm", {{"", m_folder + "save.htm", 0x7F}});
        ADD_FAILURE() << "an empty menu text was taken";
    } catch (const CQuibelRegistry::CError& error) {
        EXPECT_EQ(error.GetCode(), CQuibelRegistry::CError::BadMenu);
        EXPECT_EQ(error.What(), "メニューが不正です");
    }
}

// A garbage library makes the server's registration fail after the menu entries were written. The
// entries are then put back, so the earlier entry for another folder keeps its old path and the
// file matches the snapshot.
TEST_F(RegistrarTest, AServerThatCannotBeRegisteredLeavesTheEntriesAsTheyWere)
{
    // An earlier registration of one entry for another folder.
    const CString oldEntry = kMenuExt + "\\QuibelにURLを追加";
    RegistryValue oldPath;
    oldPath.type = REG_SZ;
    oldPath.data = "/old/add.htm";
    ASSERT_EQ(CRegistryStore::SetValue(oldEntry, oldPath, TRUE), ERROR_SUCCESS);
    const std::string before = Registry();

    testenv::WriteFileBytes(Path("QuibelServer.so"), "not a library at all");
    EXPECT_EQ(Press({IDC_REGISTER}),
        std::vector<CString> {"登録に失敗しました\nサーバーモジュールの登録に失敗しました"});
    EXPECT_EQ(Registry(), before);
    EXPECT_EQ(ReadText(oldEntry), "/old/add.htm");
    // Unregistering with the same garbage library fails at the server step too, with its own
    // message.
    EXPECT_EQ(Press({IDC_UNREGISTER}),
        std::vector<CString> {
            "登録解除に失敗しました\nサーバーモジュールの登録解除に失敗しました"});
}

TEST_F(RegistrarTest, WhatARegistryFailureLeftWrittenIsNamed)
{
    // The entries cannot be written: nothing is, and the server is not
    // registered either.
    const std::string before = Registry();
    // The hook fails every write of a value named Contexts. SetRegistryWriteFailureHook returns
    // the hook it replaces, which is kept here and restored later.
    RegistryWriteFailureHook previous = SetRegistryWriteFailureHook(
        [](const CString&, const CString& name) { return name == "Contexts"; });
    EXPECT_EQ(Press({IDC_REGISTER}),
        std::vector<CString> {"登録に失敗しました\nIEのコンテキストメニューの登録に失敗しました"});
    EXPECT_EQ(Registry(), before);
    EXPECT_FALSE(CRegistryStore::KeyExists(kClassKey));

    // The entries are written, the server fails, and putting the entries
    // back fails too: the message says which keys stay.
    testenv::WriteFileBytes(Path("QuibelServer.so"), "not a library at all");
    int writes = 0;
    // Three entries with two values each, the default path and Contexts, make the six writes that
    // pass; the seventh write and every one after it fail.
    SetRegistryWriteFailureHook([&writes](const CString&, const CString&) {
        // The six values of the entries pass; what follows fails.
        return ++writes > 6;
    });
    std::vector<CString> shown = Press({IDC_REGISTER});
    // Restored right after the dialog, so the checks below and the later tests run without failing
    // writes.
    SetRegistryWriteFailureHook(previous);
    CString expected = "登録に失敗しました\nサーバーモジュールの登録に失敗しました\n"
                       "コンテキストメニューの次のキーは書き込まれたままです:";
    // The message lists each entry's full key under HKEY_CURRENT_USER, in kMenuTexts order.
    for (const char* text : kMenuTexts)
        expected += "\nHKEY_CURRENT_USER\\" + kMenuExt + "\\" + text;
    EXPECT_EQ(shown, std::vector<CString> {expected});
    // The entries named in the message really are still there, with the values that were written.
    ExpectMenuEntries();
}

// With every display variable removed, the program must report "no display" on standard error and
// exit with code 1 within 60 seconds rather than wait.
TEST(RegistrarProgramTest, WithoutADisplayItSaysSoAndEnds)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(QString::fromLocal8Bit(QUIBEL_REG_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("no display"));
}

} // namespace
