/*
 * Checks the window-message layer against the Win32 rules a window depends on. Posts are queued in
 * order and run on the owner thread, and sends either call the window directly or block the sender
 * until the owner pumps. Timed-out sends are withdrawn, and messages to destroyed or forged
 * handles fail. Each test builds a CRecordingWindow on the test thread, drives it from worker
 * threads, timers or nested loops, and pumps with PumpUntil until a recorded count or flag shows
 * the expected delivery. Several tests post kMarker last, so once it is seen, anything queued
 * before it has already been handled or dropped.
 */
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/errors/WinError.h"
#include "platform/threads/WinSync.h"
#include "platform/window/Wnd.h"
#include "support/EventPump.h"
#include "support/RecordingWindow.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using testenv::CRecordingWindow;
using testenv::PumpUntil;

namespace {

// Both numbers sit above WM_APP so they cannot clash with system messages; kTest carries the
// traffic under test and kMarker works only as a queue barrier.
constexpr UINT kTest = WM_APP + 1;
constexpr UINT kMarker = WM_APP + 2;

// An event handle closed at the end of the test.
struct Event
{
    // The event starts unsignalled; with the default manual reset it stays signalled once set, so
    // a late wait still succeeds.
    explicit Event(BOOL manual = TRUE)
        : handle(CreateEventA(nullptr, manual, FALSE, nullptr))
    {
    }
    ~Event() { CloseHandle(handle); }
    HANDLE handle;
};

TEST(WindowMessageTest, PostedMessagesArriveInOrderOnTheOwnerThread)
{
    CRecordingWindow window;
    HWND hwnd = window.m_hWnd;
    std::thread worker([hwnd] {
        for (WPARAM i = 1; i <= 3; ++i)
            EXPECT_TRUE(PostMessage(hwnd, kTest, i, static_cast<LPARAM>(10 * i)));
    });
    // Joining before any pumping queues all three posts first, so the next check shows that
    // posting alone runs no handler.
    worker.join();
    EXPECT_EQ(window.Count(kTest), 0u) << "delivered before the loop ran";
    ASSERT_TRUE(PumpUntil([&] { return window.Count(kTest) == 3; }));
    auto messages = window.Messages(kTest);
    for (WPARAM i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].wParam, i + 1);
        EXPECT_EQ(messages[i].lParam, static_cast<LPARAM>(10 * (i + 1)));
        // The worker posted, but every message is handled on the thread that owns the window and
        // pumps it.
        EXPECT_EQ(messages[i].threadId, GetCurrentThreadId());
    }
}

TEST(WindowMessageTest, SendMessageOnTheOwnerThreadCallsTheWindowDirectly)
{
    CRecordingWindow window;
    window.handler = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == kTest ? static_cast<LRESULT>(wParam * 2) : 0;
    };
    // The sender owns the window, so no pumping is needed: 21 * 2 = 42 comes straight back from
    // SendMessage.
    EXPECT_EQ(SendMessage(window.m_hWnd, kTest, 21, 0), 42);
    EXPECT_EQ(window.Count(kTest), 1u);
}

TEST(WindowMessageTest, CrossThreadSendMessageBlocksUntilHandled)
{
    CRecordingWindow window;
    std::atomic<bool> senderReturned {false};
    // Starting at true makes the later EXPECT_FALSE fail if the handler never ran.
    bool returnedBeforeHandler = true;
    window.handler = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == kTest)
            returnedBeforeHandler = senderReturned.load();
        return static_cast<LRESULT>(wParam + 1);
    };
    HWND hwnd = window.m_hWnd;
    LRESULT result = 0;
    std::thread worker([&] {
        result = SendMessage(hwnd, kTest, 41, 0);
        senderReturned = true;
    });
    // The worker's SendMessage can only be handled while this thread pumps, and senderReturned is
    // set only after that call returns.
    ASSERT_TRUE(PumpUntil([&] { return senderReturned.load(); }));
    worker.join();
    EXPECT_FALSE(returnedBeforeHandler);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(window.Messages(kTest)[0].threadId, GetCurrentThreadId());
}

TEST(WindowMessageTest, SendMessageTimeoutThatTimesOutIsNeverDeliveredLater)
{
    CRecordingWindow window;
    HWND hwnd = window.m_hWnd;
    Event sent;
    LRESULT ok = 1;
    DWORD error = 0;
    std::thread worker([&] {
        DWORD_PTR result = 0;
        // The test thread is blocked in WaitForSingleObject and never pumps, so the 100 ms limit
        // always runs out.
        ok = SendMessageTimeout(hwnd, kTest, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 100, &result);
        error = GetLastError();
        SetEvent(sent.handle);
    });
    // The user-interface thread stays busy past the time-out.
    ASSERT_EQ(WaitForSingleObject(sent.handle, 10000), WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(error, ERROR_TIMEOUT);
    // Anything still queued for the window arrives before the marker.
    window.PostMessage(kMarker);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(kMarker) == 1; }));
    // A count of zero after the marker shows the withdrawn message was never delivered later.
    EXPECT_EQ(window.Count(kTest), 0u);
}

TEST(WindowMessageTest, TakenMessageWaitsForItsHandlerWhateverTheTimeOut)
{
    constexpr DWORD kTimeout = 300;
    CRecordingWindow window;
    std::atomic<bool> handlerDone {false};
    std::chrono::steady_clock::time_point sent;
    window.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != kTest)
            return 0;
        // Runs past the sender's time-out, however late it took the message.
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(kTimeout + 300));
        handlerDone = true;
        return 7;
    };
    HWND hwnd = window.m_hWnd;
    // A busy machine may leave the message unhandled for the whole time-out;
    // it is then withdrawn and never handled, and the send is tried again.
    for (int attempt = 0; attempt < 10 && window.Count(kTest) == 0; ++attempt) {
        std::atomic<bool> finished {false};
        LRESULT ok = 0;
        DWORD_PTR result = 0;
        bool handlerDoneAtReturn = false;
        sent = std::chrono::steady_clock::now();
        std::thread worker([&] {
            ok = SendMessageTimeout(hwnd, kTest, 0, 0, SMTO_BLOCK, kTimeout, &result);
            // This is read as soon as the send returns, and proves the sender waited for the
            // handler once the message had been taken.
            handlerDoneAtReturn = handlerDone.load();
            finished = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return finished.load(); }));
        worker.join();
        // No recorded kTest means this attempt's message was withdrawn unhandled, so the send must
        // have failed.
        if (window.Count(kTest) == 0) {
            EXPECT_EQ(ok, 0);
            continue;
        }
        EXPECT_NE(ok, 0);
        EXPECT_TRUE(handlerDoneAtReturn);
        EXPECT_EQ(result, 7u);
    }
    // The loop stops after the first handled attempt, so exactly one message was ever handled; ten
    // withdrawn attempts fail here.
    EXPECT_EQ(window.Count(kTest), 1u);
}

TEST(WindowMessageTest, MessagesToADestroyedWindowAreDropped)
{
    CRecordingWindow marker;
    auto window = std::make_unique<CRecordingWindow>();
    HWND hwnd = window->m_hWnd;
    ASSERT_TRUE(PostMessage(hwnd, kTest, 1, 0));
    window.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    // This clears any stale code, so the next check sees only the error set by the failed post.
    SetLastError(0);
    EXPECT_FALSE(PostMessage(hwnd, kTest, 2, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // A send to a gone window returns 0 and sets the same invalid-handle error.
    EXPECT_EQ(SendMessage(hwnd, kTest, 3, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    marker.PostMessage(kMarker);
    ASSERT_TRUE(PumpUntil([&] { return marker.Count(kMarker) == 1; }));
    EXPECT_EQ(marker.Count(kTest), 0u);
}

TEST(WindowMessageTest, SenderIsReleasedWhenTheWindowGoesBeforeItsMessageIsHandled)
{
    auto window = std::make_unique<CRecordingWindow>();
    HWND hwnd = window->m_hWnd;
    std::atomic<bool> finished {false};
    LRESULT result = 1;
    DWORD error = 0;
    std::thread worker([&] {
        result = SendMessage(hwnd, kTest, 0, 0);
        error = GetLastError();
        finished = true;
    });
    // Whether the message was queued already or not, the send must end.
    window.reset();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
}

// Deletes itself when it gets kTest, as a run's receiver window is deleted
// from inside its own message handler.
class CSelfDeletingWindow : public CWnd
{
public:
    explicit CSelfDeletingWindow(int* handled)
        : m_handled(handled)
    {
        CreateMessageWindow(this);
    }
    // This runs when the handler deletes the object, destroying the window it is still handling.
    ~CSelfDeletingWindow() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kTest) {
            ++*m_handled;
            // Nothing touches members after the delete; the handler returns at once.
            delete this;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    int* m_handled;
};

TEST(WindowMessageTest, WindowDeletedInsideItsOwnHandlerDropsLaterMessages)
{
    CRecordingWindow marker;
    int handled = 0;
    // No owner holds the object; it frees itself on its first kTest.
    HWND hwnd = (new CSelfDeletingWindow(&handled))->m_hWnd;
    PostMessage(hwnd, kTest, 0, 0);
    // This post is queued before the first one is handled, so it reaches a window already
    // destroyed and must be dropped, leaving handled at 1.
    PostMessage(hwnd, kTest, 1, 0);
    marker.PostMessage(kMarker);
    ASSERT_TRUE(PumpUntil([&] { return marker.Count(kMarker) == 1; }));
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(IsWindow(hwnd));
}

// A handler that runs a modal loop, as a message box does, while its window
// is destroyed: the window's last delivery still returns through it.
TEST(WindowMessageTest, WindowDestroyedInAModalLoopOfItsOwnHandlerGoesAfterTheHandler)
{
    // The handler is reached by a post, by a cross-thread send, or by a WM_TIMER.
    enum class Via
    {
        Post,
        Send,
        Timer
    };
    for (Via via : {Via::Post, Via::Send, Via::Timer}) {
        CRecordingWindow window;
        HWND hwnd = window.m_hWnd;
        std::atomic<int> handled {0};
        bool existedAfterLoop = true;
        window.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message != kTest && message != WM_TIMER)
                return 0;
            // The timer is killed first so a repeating WM_TIMER cannot re-enter the handler during
            // the nested loop.
            if (message == WM_TIMER)
                window.KillTimer(1);
            QEventLoop loop;
            // The window is destroyed inside the nested Qt loop while the handler is still on the
            // stack; quit is queued after it, so the loop returns only after destruction.
            QTimer::singleShot(0, &loop, [&] {
                window.DestroyWindow();
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            });
            loop.exec();
            existedAfterLoop = IsWindow(hwnd) != FALSE;
            ++handled;
            return 5;
        };
        LRESULT sent = 0;
        std::thread sender;
        if (via == Via::Post)
            window.PostMessage(kTest);
        else if (via == Via::Timer)
            window.SetTimer(1, 10);
        else
            sender = std::thread([&] { sent = SendMessage(hwnd, kTest, 0, 0); });
        bool done = PumpUntil([&] { return handled == 1; });
        if (!done)
            window.DestroyWindow(); // releases a sender still waiting
        if (sender.joinable())
            sender.join();
        // The assert waits until after the join, because a joinable std::thread destroyed by an
        // early return would terminate the program.
        ASSERT_TRUE(done) << static_cast<int>(via);
        EXPECT_FALSE(existedAfterLoop) << static_cast<int>(via);
        if (via == Via::Send) {
            // Even though the window was destroyed mid-handler, the blocked sender receives 5.
            EXPECT_EQ(sent, 5) << "the sender gets the handler's result";
        }
    }
}

TEST(WindowMessageTest, DestroyingSendsDestroyThenNcDestroy)
{
    CRecordingWindow window;
    HWND hwnd = window.m_hWnd;
    bool existedDuringDestroy = false;
    window.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY)
            existedDuringDestroy = IsWindow(hwnd) != FALSE;
        return 0;
    };
    // The window is destroyed through the raw handle, not through the wrapper, so the wrapper must
    // still see both messages.
    ASSERT_TRUE(DestroyWindow(hwnd));
    auto messages = window.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_DESTROY);
    EXPECT_EQ(messages[1].message, WM_NCDESTROY);
    EXPECT_TRUE(existedDuringDestroy);
    // After WM_NCDESTROY the wrapper no longer holds a handle, and a second destroy of the stale
    // handle fails.
    EXPECT_EQ(window.m_hWnd, nullptr);
    EXPECT_FALSE(DestroyWindow(hwnd));
}

TEST(WindowMessageTest, OnlyTheOwnerThreadSetsTimersAndDestroys)
{
    CRecordingWindow window;
    HWND hwnd = window.m_hWnd;
    std::thread other([hwnd] {
        // Another thread can neither set a timer on the window nor destroy it; each attempt fails
        // with ERROR_ACCESS_DENIED.
        EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(DestroyWindow(hwnd));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
}

TEST(WindowMessageTest, TimerDeliversWmTimerUntilKilled)
{
    CRecordingWindow window;
    // SetTimer with a window returns the id it was given.
    EXPECT_EQ(window.SetTimer(5, 10), 5u);
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER) >= 3; }));
    EXPECT_EQ(window.Messages(WM_TIMER)[0].wParam, 5u);
    EXPECT_TRUE(window.KillTimer(5));
    // A second kill fails because the timer no longer exists.
    EXPECT_FALSE(window.KillTimer(5));
    std::size_t seen = window.Count(WM_TIMER);
    // 100 ms spans ten 10 ms periods, so any surviving timer would have added messages.
    testenv::PumpFor(100);
    EXPECT_EQ(window.Count(WM_TIMER), seen);
}

TEST(WindowMessageTest, HandlerExceptionsStayInsideTheLoop)
{
    CRecordingWindow window;
    window.handler = [](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == kTest)
            throw std::runtime_error("handler failed");
        return 0;
    };
    window.PostMessage(kTest);
    window.PostMessage(kMarker);
    // The marker still arrives, so the thrown exception did not end the pumping loop, and the
    // failing message was still recorded.
    ASSERT_TRUE(PumpUntil([&] { return window.Count(kMarker) == 1; }));
    EXPECT_EQ(window.Count(kTest), 1u);

    // A timer procedure is called at the same boundary.
    static std::atomic<int> procCalls {0};
    procCalls = 0;
    TIMERPROC failing = [](HWND, UINT, UINT_PTR, DWORD) {
        ++procCalls;
        throw std::runtime_error("timer procedure failed");
    };
    ASSERT_NE(window.SetTimer(3, 10, failing), 0u);
    // Two calls prove the timer kept firing after its procedure threw.
    ASSERT_TRUE(PumpUntil([&] { return procCalls >= 2; }));
    EXPECT_TRUE(window.KillTimer(3));
}

TEST(WindowMessageTest, RegisteredMessagesShareOneNumberPerName)
{
    UINT first = RegisterWindowMessageA("CCheckerConfig::WM_CHECKFINISHED");
    // Registered numbers start at 0xC000, and names are compared without regard to case.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("ccheckerconfig::wm_checkfinished"), first);
    EXPECT_NE(RegisterWindowMessageA("CCheckerConfig::WM_CHECKSTARTED"), first);
    // Window messages and clipboard formats draw on one table.
    EXPECT_EQ(RegisterClipboardFormatA("CCheckerConfig::WM_CHECKFINISHED"), first);
    // An empty name and a null name both fail with 0.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST(WindowMessageTest, ForgedHandlesFailSafely)
{
    // An arbitrary value that was never a window handle.
    HWND forged = reinterpret_cast<HWND>(std::uintptr_t(0x12345678));
    EXPECT_FALSE(IsWindow(forged));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(PostMessage(forged, kTest, 0, 0));
    EXPECT_EQ(SendMessage(forged, kTest, 0, 0), 0);
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeout(forged, kTest, 0, 0, SMTO_BLOCK, 10, &result), 0);
    // On failure, the result slot is left untouched.
    EXPECT_EQ(result, 99u);
    char name[16] = "unchanged";
    EXPECT_EQ(GetClassNameA(forged, name, sizeof name), 0);
}

TEST(WindowMessageTest, MessageWindowHasItsClassNameCutToTheBuffer)
{
    CWnd window;
    ASSERT_TRUE(CreateMessageWindow(&window));
    // A CWnd that already has a window cannot be given a second one.
    EXPECT_FALSE(CreateMessageWindow(&window));
    char name[64];
    ASSERT_GT(GetClassNameA(window.m_hWnd, name, sizeof name), 0);
    EXPECT_STREQ(name, "Afx:MessageWindow");
    char small[4];
    // A 4-byte buffer holds three characters and the terminator, and the return value counts only
    // the copied characters.
    EXPECT_EQ(GetClassNameA(window.m_hWnd, small, sizeof small), 3);
    EXPECT_STREQ(small, "Afx");
}

} // namespace
