// The built editor on a real X server, used with the keyboard as a user uses
// it: it opens a data file (its title and tree are the file's), the
// automation server's request adds an entry to the tree's folder, that
// folder is copied and pasted as a new folder through the menu, a new folder
// is made through the tree's context menu and titled in the property dialog
// with the keys, Ctrl+S saves, the menu ends the program, and the saved
// file reads back with everything that was done.
#include "platform/ipc/WindowEndpoints.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "platform/x11/X11Input.h"
#include "shell/ChildProgram.h"
#include "shell/DataFiles.h"
#include "shell/link/EditorRequest.h"
#include "shell/link/QuibelFinder.h"
#include "support/EventPump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// X11's headers last: their macros would break Qt's.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "EditorOnX.h"

namespace {

using testshell::CChildProgram;
using EditorOnXTest = x11test::CEditorOnXFixture;

TEST_F(EditorOnXTest, AUserOpensEditsSavesAndEnds)
{
    const std::string path = testenv::MakeTempFolder("e2e") + "/e2e.qbt";
    // The tree opens on "Alpha", which the file stores as selected.
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha", "Beta"}, 0));

    QProcessEnvironment environment = testshell::EditorEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
    // The file's name in the title, its document window maximised.
    const HWND window = WaitForEditor(editor, "Quibel - [e2e.qbt]");
    ASSERT_NE(window, nullptr);
    // The capture hot keys (Ctrl+Shift+1, 2 and 3 by default) are the
    // editor's while it runs.
    for (KeySym key : {XK_1, XK_2, XK_3})
        EXPECT_TRUE(HeldElsewhere(key)) << key;

    // The editor takes the keyboard.
    TakeKeyboard(window);
    if (HasFatalFailure())
        return;

    // The automation server's request, from this process: a new entry in
    // the tree's folder, "Alpha".
    std::string request = "TITLE|Added,URL|http://added.example/";
    COPYDATASTRUCT block {
        COPYDATA_ADDOBJECT, static_cast<DWORD>(request.size() + 1), request.data()};
    const int shownBefore = ShownWindows();
    EXPECT_TRUE(SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block)));
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [e2e.qbt *]"; }))
        << TitleOf(window);
    // The notice of the added entry shows for a moment and goes by itself,
    // leaving the keyboard where it was.
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() == shownBefore; }, 30000))
        << "the notice did not go: " << DescribeShown();

    // "編集(&E)" > "コピー(&C)" on the tree's folder, up to the root,
    // "編集(&E)" > "貼り付け(&P)": a new folder, the copy, at the root's top.
    ChooseMenuItem('E', 'C');
    Press({VK_UP});
    ChooseMenuItem('E', 'P');

    // The tree's context menu from the keyboard, "新規作成(&N)" >
    // "フォルダの作成(&F)": the property dialog opens on the new folder, whose
    // title box takes the keys; Enter inserts it into the root.
    const int before = ShownWindows();
    Press({VK_APPS});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before; }, 30000))
        << "the context menu did not open";
    Press({'N'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindows() > before + 1; }, 30000))
        << "the new-entry menu did not open";
    Press({'F'});
    const std::string dialogTitle = u8"【追加】 新しいフォルダのプロパティ";
    Window dialog = None;
    ASSERT_TRUE(testenv::PumpUntil(
        [&] {
            dialog = ShownWindowTitled(dialogTitle);
            return dialog != None && ShownWindows() == before + 1 && FocusedXWindow() == dialog;
        },
        30000))
        << "the property dialog did not open with the keyboard: " << DescribeShown();
    // The box holds the new folder's default title: select it, type over it.
    Press({VK_CONTROL, 'A'});
    Press({VK_SHIFT, 'G'});
    for (UINT key : {'A', 'M', 'M', 'A'})
        Press({key});
    Press({VK_RETURN});
    ASSERT_TRUE(testenv::PumpUntil([&] { return ShownWindowTitled(dialogTitle) == None; }, 30000))
        << "the property dialog did not close";
    // With no window manager on this server, nothing hands the keyboard
    // back to the main window when the dialog goes.
    ASSERT_TRUE(SetForegroundWindow(window));
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return ShownWindowTitled("Quibel - [e2e.qbt *]") == FocusedXWindow(); }));

    Press({VK_CONTROL, 'S'});
    ASSERT_TRUE(testenv::PumpUntil([&] { return TitleOf(window) == "Quibel - [e2e.qbt]"; }))
        << TitleOf(window);
    // "ファイル(&F)" > "終了(&X)": nothing is left to save, so the program ends.
    ChooseMenuItem('F', 'X');
    EXPECT_EQ(editor.WaitForExit(testshell::kEditorWaitMs), 0)
        << editor.ReadAllErrors().toStdString();
    for (KeySym key : {XK_1, XK_2, XK_3})
        EXPECT_FALSE(HeldElsewhere(key)) << key;

    EXPECT_EQ(testshell::Outline(path),
        (std::vector<std::string> {
            "Gamma", "Alpha", "Alpha/Added", "Alpha", "Alpha/Added", "Beta"}));
}

// Run on the offscreen platform where a display offers OpenGL (as the start
// benchmark runs it under xvfb-run), the editor draws into memory: it starts,
// paints its window and keeps answering.
TEST_F(EditorOnXTest, TheEditorRunsOnTheOffscreenPlatformBesideADisplay)
{
    const std::string path = testenv::MakeTempFolder("offscreen") + "/offscreen.qbt";
    ASSERT_TRUE(testshell::WriteDataFile(path, {"Alpha"}, 0));
    QProcessEnvironment environment = testshell::EditorEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("QT_QPA_OFFSCREEN_NO_GLX");
    environment.remove("QT_QUICK_BACKEND");
    // What the GL driver keeps until the end is no leak of the editor's.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    CChildProgram editor(QUIBEL_PROGRAM, {QString::fromStdString(path)}, environment);
    const HWND window = WaitForEditor(editor, "Quibel - [offscreen.qbt]");
    ASSERT_NE(window, nullptr);
    // Each answer takes a turn of the editor's event loop, the first of
    // which painted the window.
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_EQ(TitleOf(window), "Quibel - [offscreen.qbt]")
            << editor.ReadAllErrors().toStdString();
    }
    EXPECT_TRUE(editor.IsRunning()) << editor.ReadAllErrors().toStdString();
    editor.Terminate();
    editor.WaitForExit();
}

} // namespace
