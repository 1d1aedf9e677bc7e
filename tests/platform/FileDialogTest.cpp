/*
 * Checks CFileDialog and BrowseForFolderDialog in two ways. First a CFileDialogScript answers each
 * showing with the next queued choice and records what was asked for. Then the real QFileDialog is
 * driven through testenv::WhenModalOpens. ConvertFileDialogFilter must turn filters separated by
 * '|' and ended by '||' into Qt name filters. The script tests check the extension rules of save
 * and open dialogs, and that a folder browser called from a worker thread still reaches the
 * script.
 */
#include "platform/dialogs/FileDialog.h"
#include "platform/text/CodePage.h"
#include "support/FileDialogScript.h"
#include "support/ModalWindow.h"
#include "support/TestEnvironment.h"

#include <QFileDialog>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <thread>

namespace {

TEST(FileDialogTest, FiltersBecomeQtNameFilters)
{
    struct Case
    {
        const char* filter;
        std::vector<CString> expected;
    };
    // Semicolons between patterns become spaces, and a blank is put before the pattern list where
    // it is missing. "*.*" becomes "*".
    const Case cases[] = {
        {"Text (*.txt;*.csv)|*.txt;*.csv||", {"Text (*.txt *.csv)"}},
        {"Quibelデータファイル(*.qbd)|*.qbd|Quibelテキストデータファイル "
         "(*.qbt)|*.qbt|すべてのファイル (*.*)|*.*||",
            {"Quibelデータファイル (*.qbd)", "Quibelテキストデータファイル (*.qbt)",
                "すべてのファイル (*)"}},
        {"HTML|*.htm; *.html", {"HTML (*.htm *.html)"}},
        // "ポ" has '|' (0x7C) as its second byte: it is not a separator.
        {"ポ|*.txt||", {"ポ (*.txt)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertFileDialogFilter(c.filter), c.expected) << c.filter;
}

TEST(FileDialogTest, SaveDialogAddsTheDefaultExtension)
{
    CFileDialogScript script;
    // Choices are handed out in order, one per DoModal, and once they run out the dialog returns
    // IDCANCEL.
    script.Choose("/data/bookmarks");
    script.Choose("/data/bookmarks.qbt");
    // The default extension is passed with a leading dot and recorded without it. It is added only
    // to a name with no extension: "bookmarks" gets ".qbd", while "bookmarks.qbt" keeps its own.
    CFileDialog dialog(FALSE, ".qbd", "old.qbd", OFN_OVERWRITEPROMPT, "Quibel (*.qbd)|*.qbd||");
    dialog.m_ofn.lpstrInitialDir = "/data";
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "/data/bookmarks.qbd");
    EXPECT_EQ(dialog.GetFileName(), "bookmarks.qbd");
    EXPECT_EQ(dialog.GetFileExt(), "qbd");
    EXPECT_EQ(dialog.GetFileTitle(), "bookmarks");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "/data/bookmarks.qbt");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    std::vector<FileDialogRequest> shown = script.Shown();
    // The cancelled third showing is recorded too.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, FileDialogRequest::Save);
    EXPECT_EQ(shown[0].title, "名前を付けて保存");
    EXPECT_EQ(shown[0].initialFolder, "/data");
    EXPECT_EQ(shown[0].fileName, "old.qbd");
    EXPECT_EQ(shown[0].defaultExtension, "qbd");
    EXPECT_EQ(shown[0].nameFilters, std::vector<CString> {"Quibel (*.qbd)"});
    EXPECT_TRUE(shown[0].flags & OFN_OVERWRITEPROMPT);
}

TEST(FileDialogTest, OpenDialogAddsTheExtensionOnlyToFindAFile)
{
    std::string folder = testenv::MakeTempFolder("opendialog");
    testenv::WriteFileBytes(folder + "/list.txt", "");
    testenv::WriteFileBytes(folder + "/plain", "");
    CFileDialogScript script;
    script.Choose(CString(folder + "/list"));
    script.Choose(CString(folder + "/plain"));
    // For an open dialog the extension is added only where that names an existing file. "list"
    // becomes "list.txt", while "plain", which exists as given, stays as it is.
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), CString(folder + "/list.txt"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), CString(folder + "/plain"));
    EXPECT_EQ(script.Shown()[0].title, "開く");
}

TEST(FileDialogTest, FolderBrowserAndWorkerThreadsReachTheHook)
{
    CFileDialogScript script;
    script.Choose("/home/user/save/");
    CString folder;
    // The folder browser is called from another thread and must still reach the script. The
    // choice's trailing separator is dropped.
    std::thread worker(
        [&] { EXPECT_TRUE(BrowseForFolderDialog("フォルダの選択", "/home", folder)); });
    worker.join();
    EXPECT_EQ(folder, "/home/user/save");
    // No choices are left, so the browser returns false.
    EXPECT_FALSE(BrowseForFolderDialog("フォルダの選択", "/home", folder));
    std::vector<FileDialogRequest> shown = script.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, FileDialogRequest::Folder);
    EXPECT_EQ(shown[0].title, "フォルダの選択");
    EXPECT_EQ(shown[0].initialFolder, "/home");
}

} // namespace

namespace {

// Drives the real Qt dialog: once it is up, `act` works on it.
void WhenTheDialogOpens(std::function<void(QFileDialog*)> act)
{
    // Runs act only when the modal that came up is a QFileDialog, and reports whether it was one.
    testenv::WhenModalOpens([act](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog)
            act(dialog);
        return dialog != nullptr;
    });
}

TEST(FileDialogTest, RealDialogOpensWhereAskedAndGivesTheChoice)
{
    std::string folder = testenv::MakeTempFolder(u8"実ダイアログ");
    testenv::WriteFileBytes(folder + "/a.qbd", "");
    // An empty hook lets the real dialog open. The previous hook is kept in guard and put back at
    // the end.
    FileDialogHook guard = SetFileDialogHook({});

    QString shownFolder;
    QStringList shownFilters;
    WhenTheDialogOpens([&](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        shownFilters = dialog->nameFilters();
        // Chooses a name without an extension, so the save dialog must add ".qbd".
        dialog->selectFile(QString::fromUtf8((folder + "/new").c_str()));
        static_cast<QDialog*>(dialog)->accept();
    });
    CFileDialog save(
        FALSE, "qbd", nullptr, OFN_OVERWRITEPROMPT, "Quibelデータファイル(*.qbd)|*.qbd||");
    // The folder's name on disk is UTF-8; the program's name for it is code page 932.
    CString initial = FromFileSystemPath(folder);
    save.m_ofn.lpstrInitialDir = initial;
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), initial + "/new.qbd");
    // The dialog must have opened in the folder's UTF-8 path on disk and shown the filter in Qt
    // form.
    EXPECT_EQ(shownFolder, QString::fromUtf8(folder.c_str()));
    EXPECT_EQ(shownFilters, QStringList {QString::fromUtf8(u8"Quibelデータファイル (*.qbd)")});

    // Rejecting the folder browser makes it return false.
    WhenTheDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
    CString chosen;
    EXPECT_FALSE(BrowseForFolderDialog("フォルダの選択", initial, chosen));
    SetFileDialogHook(guard);
}

} // namespace
