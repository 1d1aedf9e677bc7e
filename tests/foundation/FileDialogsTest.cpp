/*
 * Runs the folder and file dialogs against scripted answers, then checks both the returned paths
 * and what each dialog was asked to show.
 */
#include "foundation/FileDialogs.h"
#include "support/FileDialogScript.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileDialogsTest, BrowseForFolderEndsTheChoiceWithOneSeparator)
{
    CFileDialogScript script;
    // Answers are used in order, one for each dialog shown.
    script.Choose("/home/user/save");
    script.Choose("/");
    script.Cancel();
    // One separator is added to the choice, but / already ends in one and stays as it is; a cancel
    // gives an empty text.
    EXPECT_EQ(BrowseForFolder("/home/user"), "/home/user/save/");
    EXPECT_EQ(BrowseForFolder(""), "/");
    EXPECT_EQ(BrowseForFolder("/home"), "");
    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "フォルダの選択");
    EXPECT_EQ(shown[0].initialFolder, "/home/user");
}

TEST(FileDialogsTest, StartPathIsTheFolderOrTheProposedFile)
{
    std::string folder = testenv::MakeTempFolder("dialogs");
    std::string file = folder + "/bookmark.html";
    testenv::WriteFileBytes(file, "");
    CFileDialogScript script;
    script.Choose(CString(file));
    script.Choose(CString(folder + "/export"));
    script.Choose(CString(folder + "/other"));
    const char* filter = "HTMLファイル (*.html)|*.html||";

    EXPECT_EQ(SelectFileToOpen(CString(folder), "html", filter), CString(file));
    // The default extension is added to a chosen name that lacks one.
    EXPECT_EQ(SelectFileToSave(CString(file), "html", filter), CString(folder + "/export.html"));
    EXPECT_EQ(
        ShowSaveFileDialog(CString(folder + "/missing"), "", filter), CString(folder + "/other"));
    // With no scripted answer left, this dialog gives an empty text.
    EXPECT_EQ(ShowOpenFileDialog(CString(folder), "html", filter), "");

    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, FileDialogRequest::Open);
    EXPECT_EQ(shown[0].initialFolder, CString(folder));
    EXPECT_EQ(shown[0].fileName, "");
    EXPECT_EQ(shown[0].flags & 0xFFFF, 0x1804u);
    // Only the description part of the filter reaches the dialog.
    EXPECT_EQ(shown[0].nameFilters, std::vector<CString> {"HTMLファイル (*.html)"});
    EXPECT_EQ(shown[1].kind, FileDialogRequest::Save);
    EXPECT_EQ(shown[1].initialFolder, "");
    // An existing file as the start path becomes the proposed name instead of the start folder,
    // and a path that is neither leaves both empty.
    EXPECT_EQ(shown[1].fileName, CString(file));
    EXPECT_EQ(shown[1].flags & 0xFFFF, 6u);
    EXPECT_EQ(shown[2].initialFolder, "");
    EXPECT_EQ(shown[2].fileName, "");
}

TEST(FileDialogsTest, PlainMessageBox)
{
    CMessageBoxScript boxes;
    EXPECT_EQ(ShowMessageBox("本文", "見出し"), IDOK);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "見出し");
    EXPECT_EQ(boxes.Shown()[0].type, MB_OK);
}

} // namespace
