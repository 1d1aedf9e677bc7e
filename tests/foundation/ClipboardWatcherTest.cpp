/*
 * Tests CClipboardWatcher against a recording target window and a frozen tick count. After Watch,
 * the watcher posts the given message once per watch: wParam 1 for a clipboard change, or 0 once
 * kWatchMilliseconds pass. A change seen in the deadline tick still gives 0. A chain viewer class
 * checks that the watcher joins the viewer chain on construction, passes notices on, relinks when
 * a neighbour leaves, and leaves the chain on destruction.
 */
#include "foundation/ClipboardWatcher.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/time/WinTime.h"
#include "support/EventPump.h"
#include "support/RecordingWindow.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <atomic>

using testenv::CRecordingWindow;
using testenv::PumpUntil;

namespace {

// A private message number, so the target's record can be filtered to watcher results only.
constexpr UINT kCaptured = WM_APP + 1203;

void CopyFromOutside(const char* text)
{
    auto* mime = new QMimeData;
    mime->setText(QString::fromLatin1(text));
    ChangeClipboardFromOutsideForTesting(mime);
}

// Counts its ticks, so a test can let a watch run a while.
class CCountingWatcher : public CClipboardWatcher
{
public:
    // Counts WM_TIMER before forwarding, so the test can wait for real timer ticks without
    // changing the watcher's behaviour.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER)
            ++ticks;
        return CClipboardWatcher::WindowProc(message, wParam, lParam);
    }
    std::atomic<int> ticks {0};
};

// A viewer that keeps the chain as viewers must.
class CChainViewer : public CRecordingWindow
{
public:
    CChainViewer()
    {
        // Forwards change notices to the next viewer. On a chain change it relinks when its own
        // next viewer is the one leaving, and otherwise passes the notice along.
        handler = [this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_DRAWCLIPBOARD && next)
                ::SendMessage(next, message, wParam, lParam);
            if (message == WM_CHANGECBCHAIN) {
                if (reinterpret_cast<HWND>(wParam) == next)
                    next = reinterpret_cast<HWND>(lParam);
                else if (next)
                    ::SendMessage(next, message, wParam, lParam);
            }
            return 0;
        };
        // SetClipboardViewer returns the previous head, which becomes this viewer's next.
        next = SetClipboardViewer(m_hWnd);
    }
    // Leaving hands the next viewer to whoever links to this one, so the chain stays whole.
    ~CChainViewer() override { ChangeClipboardChain(m_hWnd, next); }
    HWND next = nullptr;
};

class ClipboardWatcherTest : public ::testing::Test
{
protected:
    // The tick count is frozen at 1000000, so only AdvanceTickCountForTesting moves time toward
    // the deadline. TearDown unfreezes it.
    void SetUp() override { SetTickCountForTesting(1000000); }
    void TearDown() override { SetTickCountForTesting(std::nullopt); }

    std::vector<testenv::RecordedMessage> Results() const { return target.Messages(kCaptured); }

    CRecordingWindow target;
};

TEST_F(ClipboardWatcherTest, ChangePostsOne)
{
    CClipboardWatcher watcher;
    watcher.Watch(target.m_hWnd, kCaptured);
    CopyFromOutside("page");
    ASSERT_TRUE(PumpUntil([&] { return Results().size() == 1; }));
    EXPECT_EQ(Results()[0].wParam, 1u);
    EXPECT_EQ(Results()[0].lParam, 0);
    CopyFromOutside("later");
    // After one result, neither a later change nor the deadline posts a second time.
    AdvanceTickCountForTesting(CClipboardWatcher::kWatchMilliseconds);
    testenv::PumpFor(50);
    EXPECT_EQ(Results().size(), 1u) << "one result per watch";
}

TEST_F(ClipboardWatcherTest, JoiningIsNotAChangeAndTheDeadlinePostsZero)
{
    CopyFromOutside("already there");
    CCountingWatcher watcher;
    watcher.Watch(target.m_hWnd, kCaptured);
    // Five timer ticks prove the watcher has polled several times without taking the existing
    // clipboard as a change.
    ASSERT_TRUE(PumpUntil([&] { return watcher.ticks >= 5; }));
    testenv::PumpFor(20);
    EXPECT_TRUE(Results().empty());
    // Starting at 1000000, the clock stands one millisecond short of 1000000 + kWatchMilliseconds.
    // Two more ticks pass with no result, and the final millisecond then brings wParam 0.
    AdvanceTickCountForTesting(CClipboardWatcher::kWatchMilliseconds - 1);
    int seen = watcher.ticks;
    ASSERT_TRUE(PumpUntil([&] { return watcher.ticks >= seen + 2; }));
    EXPECT_TRUE(Results().empty()) << "a millisecond before the deadline";
    AdvanceTickCountForTesting(1);
    ASSERT_TRUE(PumpUntil([&] { return Results().size() == 1; }));
    EXPECT_EQ(Results()[0].wParam, 0u);
}

TEST_F(ClipboardWatcherTest, DeadlineWinsOverAChangeSeenInTheSameTick)
{
    CClipboardWatcher watcher;
    watcher.Watch(target.m_hWnd, kCaptured);
    CopyFromOutside("late");
    // The change and the deadline land before the same tick, and the deadline decides the result.
    AdvanceTickCountForTesting(CClipboardWatcher::kWatchMilliseconds);
    ASSERT_TRUE(PumpUntil([&] { return Results().size() == 1; }));
    EXPECT_EQ(Results()[0].wParam, 0u);
}

TEST_F(ClipboardWatcherTest, NewWatchForgetsAnEarlierChange)
{
    CClipboardWatcher watcher;
    CopyFromOutside("before the watch");
    // Watch resets change tracking, so a copy made before it never counts.
    watcher.Watch(target.m_hWnd, kCaptured);
    AdvanceTickCountForTesting(CClipboardWatcher::kWatchMilliseconds);
    ASSERT_TRUE(PumpUntil([&] { return Results().size() == 1; }));
    EXPECT_EQ(Results()[0].wParam, 0u);
}

TEST_F(ClipboardWatcherTest, ChainRelinksWhenTheNextViewerLeaves)
{
    CChainViewer last;
    auto middle = std::make_unique<CChainViewer>();
    CClipboardWatcher watcher;
    // The watcher joins the chain in its constructor, before any Watch call.
    EXPECT_EQ(GetClipboardViewer(), watcher.m_hWnd);
    // The middle viewer hands its place to last, and the watcher, as its predecessor, must pick
    // that up.
    middle.reset(); // leaves with ChangeClipboardChain(middle, last)
    std::size_t before = last.Count(WM_DRAWCLIPBOARD);
    watcher.Watch(target.m_hWnd, kCaptured);
    CopyFromOutside("relinked");
    // Exactly one more notice reaches last, through the watcher's relinked next.
    EXPECT_EQ(last.Count(WM_DRAWCLIPBOARD), before + 1) << "passed on past the viewer that left";
    ASSERT_TRUE(PumpUntil([&] { return Results().size() == 1; }));
    EXPECT_EQ(Results()[0].wParam, 1u);
}

TEST_F(ClipboardWatcherTest, WatcherLeavesTheChainWhenDeleted)
{
    CChainViewer viewer;
    std::size_t before;
    {
        CClipboardWatcher watcher;
        before = viewer.Count(WM_DRAWCLIPBOARD);
        // The viewer's count stays at its own joining notice: the watcher does not pass its
        // joining notice on.
        EXPECT_EQ(before, 1u) << "the watcher's joining notice went nowhere";
    }
    // Destroying the watcher restores the viewer as head, and later changes still reach it.
    EXPECT_EQ(GetClipboardViewer(), viewer.m_hWnd);
    CopyFromOutside("after");
    EXPECT_EQ(viewer.Count(WM_DRAWCLIPBOARD), before + 1);
}

} // namespace
