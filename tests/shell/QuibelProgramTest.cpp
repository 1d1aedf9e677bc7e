// The built editor as other processes meet it: without a display it says so
// and ends, a second start brings the running editor forward and ends, and
// the automation server's request from another process adds an entry.
#include "ChildProgram.h"
#include "DataFiles.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/settings/AppProfile.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "shell/link/EditorRequest.h"
#include "shell/link/QuibelFinder.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testshell::CChildProgram;

std::unique_ptr<CChildProgram> StartEditor(const QStringList& arguments = {})
{
    return std::make_unique<CChildProgram>(
        QUIBEL_PROGRAM, arguments, testshell::EditorEnvironment());
}

// Every file under the settings folder with its size and time, so that a test
// can tell that nothing there changed whatever earlier tests left behind.
QStringList SettingsSnapshot()
{
    QStringList files;
    QDirIterator walk(QString::fromStdString(testenv::RunFolder() + "/config"),
        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo file(walk.next());
        files << file.filePath() + ' ' + QString::number(file.size()) + ' '
                + file.lastModified().toString(Qt::ISODateWithMs);
    }
    files.sort();
    return files;
}

// The editor's main window once it answers; null when none comes in time.
HWND WaitForEditor()
{
    HWND editor = nullptr;
    testenv::PumpUntil([&] { return (editor = CQuibelFinder().FindRunningEditor()) != nullptr; },
        testshell::kEditorWaitMs);
    return editor;
}

// Whether the window's title becomes `wanted` in time; `title` is the last
// one read.
bool TitleBecomes(HWND window, const std::string& wanted, std::string& title)
{
    return testenv::PumpUntil(
        [&] {
            char text[256] = "";
            GetWindowTextA(window, text, sizeof text);
            title = text;
            return title == wanted;
        },
        60000);
}

TEST(QuibelProgramTest, WithoutADisplayItSaysSoInOneLineAndEnds)
{
    QProcessEnvironment environment = testshell::EditorEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    const QStringList settingsBefore = SettingsSnapshot();
    CChildProgram editor(QUIBEL_PROGRAM, {}, environment);
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 1);
    const QByteArray errors = editor.ReadAllErrors();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith("Quibel: ")) << errors.toStdString();
    // Nothing of the user's settings was touched.
    EXPECT_EQ(SettingsSnapshot(), settingsBefore);
}

TEST(QuibelProgramTest, ASecondStartBringsTheFirstForwardAndEnds)
{
    // The editors of this test share its registry.
    AfxGetAppProfile().SetRegistryKey("Dorvane");
    AfxGetAppProfile().SetProfileName("Quibel Korvelle");
    ASSERT_TRUE(AfxGetAppProfile().WriteProfileInt("Options", "AllowMultipleInstance", 0));
    auto first = StartEditor();
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(ShowWindow(editor, SW_MINIMIZE));
    ASSERT_TRUE(testenv::PumpUntil([&] { return IsIconic(editor); }));

    auto second = StartEditor();
    EXPECT_EQ(second->WaitForExit(testshell::kEditorWaitMs), 0);
    EXPECT_TRUE(testenv::PumpUntil([&] { return !IsIconic(editor); }, 60000));
    EXPECT_TRUE(first->IsRunning());
    EXPECT_EQ(CQuibelFinder().FindRunningEditors(), HwndVector {editor});
    first->Terminate();
    first->WaitForExit();
}

TEST(QuibelProgramTest, TheAutomationRequestFromAnotherProcessAddsAnEntry)
{
    const std::string path = testenv::MakeTempFolder("program") + "/request.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 1));
    auto program = StartEditor({QString::fromStdString(path)});
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, nullptr);
    // The window shows the file, with the tree on the folder it stored.
    std::string title;
    ASSERT_TRUE(TitleBecomes(editor, "Quibel - [request.qbt]", title)) << title;

    std::string text = "TITLE|From outside,URL|http://outside.example/";
    COPYDATASTRUCT request {COPYDATA_ADDOBJECT, static_cast<DWORD>(text.size() + 1), text.data()};
    EXPECT_TRUE(SendMessage(editor, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)));
    // The entry makes the document modified: its title says so.
    EXPECT_TRUE(TitleBecomes(editor, "Quibel - [request.qbt *]", title)) << title;
    program->Terminate();
    program->WaitForExit();
}

} // namespace
