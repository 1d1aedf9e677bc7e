// The running-editor finder against real second processes: only a window
// that answers 1001 is an editor, the enumeration order is kept, and a hung
// window costs the search its time-out and is passed over.
#include "shell/link/QuibelFinder.h"

#include "ChildProgram.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "support/RecordingWindow.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testshell::CChildProgram;

std::unique_ptr<CChildProgram> StartPeer(const QStringList& arguments)
{
    auto peer = std::make_unique<CChildProgram>(QUIBEL_FINDER_PEER, arguments);
    EXPECT_TRUE(peer->Ready()) << arguments.join(' ').toStdString();
    return peer;
}

HWND WindowOf(const CChildProgram& peer)
{
    for (HWND window : CQuibelFinder().FindRunningEditors()) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == static_cast<DWORD>(peer.Pid()))
            return window;
    }
    return nullptr;
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

TEST(QuibelFinderTest, NoEditorRunningFindsNothing)
{
    // A window that admits the message but is no editor.
    testenv::CRecordingWindow other;
    ASSERT_TRUE(PublishWindow(other.GetSafeHwnd()));
    EXPECT_TRUE(CQuibelFinder().FindRunningEditors().empty());
    EXPECT_EQ(CQuibelFinder().FindRunningEditor(), nullptr);
}

TEST(QuibelFinderTest, OnlyTheExactAnswerMakesAnEditorInEnumerationOrder)
{
    // Published one after the other, so the enumeration gives them in this
    // order.
    auto below = StartPeer({"answer", "1000"});
    auto first = StartPeer({"answer", "1001"});
    auto above = StartPeer({"answer", "1002"});
    auto second = StartPeer({"answer", "1001"});

    HwndVector editors = CQuibelFinder().FindRunningEditors();
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(ProcessOf(editors[0]), static_cast<DWORD>(first->Pid()));
    EXPECT_EQ(ProcessOf(editors[1]), static_cast<DWORD>(second->Pid()));
    EXPECT_EQ(CQuibelFinder().FindRunningEditor(), editors[0]);
    EXPECT_EQ(WindowOf(*below), nullptr);
    EXPECT_EQ(WindowOf(*above), nullptr);
}

TEST(QuibelFinderTest, AWindowOfThisThreadIsAskedDirectly)
{
    testenv::CRecordingWindow own;
    own.handler = [](UINT message, WPARAM, LPARAM) -> LRESULT {
        return message == WM_FINDEDITOR ? FINDEDITOR_ANSWER : 0;
    };
    ASSERT_TRUE(PublishWindow(own.GetSafeHwnd()));
    EXPECT_TRUE(IsEditorWindow(own.GetSafeHwnd()));
    EXPECT_EQ(CQuibelFinder().FindRunningEditor(), own.GetSafeHwnd());
    // Each search asked it once, without an event loop running.
    EXPECT_EQ(own.Messages(WM_FINDEDITOR).size(), 2u);
}

TEST(QuibelFinderTest, AHungEditorIsPassedOverAfterTheTimeOut)
{
    auto hung = StartPeer({"hang"});
    auto editor = StartPeer({"answer", "1001"});

    QElapsedTimer timer;
    timer.start();
    HWND found = CQuibelFinder().FindRunningEditor();
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(ProcessOf(found), static_cast<DWORD>(editor->Pid()));
    // The hung window held the search for its 200 ms, not for ever.
    EXPECT_GE(elapsed, 150);
    EXPECT_LT(elapsed, 10000);
    HwndVector editors = CQuibelFinder().FindRunningEditors();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0], found);
    hung->Write("release\n");
}

} // namespace
