/*
 * Emulates window handles and message delivery on top of Qt. CreateWindowHandle puts each handle
 * in a process-wide table that ties it to its CWnd, its owner thread and a CWindowTarget QObject
 * living on that thread. PostMessage, and SendMessage from another thread, queue a CMessageEvent
 * on that target, and the target calls WindowProc on the owner thread. A send on the owner thread
 * calls WindowProc directly, and a handle missing from the table is tried as another process's
 * window. A SentMessage, guarded by SyncMutex, carries the result back to the waiting sender and
 * lets either side give it up. DestroyWindow delivers WM_DESTROY and WM_NCDESTROY, then removes
 * the record; from then on queued messages and timer ticks for the handle are dropped.
 */
#include "platform/window/Wnd.h"

#include "platform/errors/WinError.h"
#include "platform/ipc/ForeignWindow.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/threads/SyncCore.h"
#include "platform/threads/WinSync.h"
#include "platform/threads/WinThread.h"
#include "platform/time/WinTime.h"
#include "platform/window/Atoms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <unordered_map>

using namespace quibel_platform;

namespace {

class CWindowTarget;

// Copied out under the table lock by FindRecord. destroying marks a DestroyWindow in progress, so
// a nested call on the same handle fails.
struct WindowRecord
{
    CWnd* window = nullptr;
    DWORD ownerThread = 0;
    CWindowTarget* target = nullptr;
    std::string className;
    bool destroying = false;
};

struct WindowTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, WindowRecord> windows;
    // Even values below 2^31, never reused, so a handle stays unique for the
    // life of the process and fits where the system keeps 32 bits of it.
    std::uintptr_t next = 0x10010;
};

WindowTable& Windows()
{
    // Never deleted, so lookups still work during static destruction.
    static WindowTable* table = new WindowTable;
    return *table;
}

// Only the handle's value is used, as the map key; nothing is dereferenced.
std::uintptr_t Key(HWND window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

// A message sent across threads. Guarded by SyncMutex().
struct SentMessage
{
    // Pending means queued and not yet started; Taken means the receiver is running the handler;
    // Done means the result is set. Dropped means the event was destroyed undelivered; Withdrawn
    // means the sender gave up first. The receiver runs only Pending messages.
    enum State
    {
        Pending,
        Taken,
        Done,
        Dropped,
        Withdrawn
    };
    State state = Pending;
    LRESULT result = 0;
    // The thread whose wake condition Finish and the event destructor notify.
    std::shared_ptr<ThreadContext> sender;
};

void Finish(SentMessage& sent, SentMessage::State state, LRESULT result)
{
    // State and result change together under SyncMutex, so the waiting sender never sees Done
    // without its result.
    std::lock_guard<std::mutex> lock(SyncMutex());
    sent.state = state;
    sent.result = result;
    sent.sender->wake.notify_all();
}

QEvent::Type MessageEventType()
{
    // Registered once; a function-local static is initialised once even when several threads reach
    // it.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class CMessageEvent : public QEvent
{
public:
    CMessageEvent(
        HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<SentMessage> sent)
        : QEvent(MessageEventType())
        , window(window)
        , message(message)
        , wParam(wParam)
        , lParam(lParam)
        , sent(std::move(sent))
    {
    }
    // An event that is thrown away undelivered (its window went) releases a
    // sender that still waits for it.
    ~CMessageEvent() override
    {
        // Posted messages carry no SentMessage and need no wake-up.
        if (!sent)
            return;
        std::lock_guard<std::mutex> lock(SyncMutex());
        // A message already taken, finished or withdrawn has been settled elsewhere.
        if (sent->state == SentMessage::Pending) {
            sent->state = SentMessage::Dropped;
            sent->sender->wake.notify_all();
        }
    }

    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SentMessage> sent;
};

// The window object of a handle, for delivery on its owner thread by the
// window's own target; null when the window is gone.
CWnd* WindowForDelivery(HWND window, const CWindowTarget* target)
{
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.windows.find(Key(window));
    // Matching the target as well as the handle means an event is run only by the target made for
    // that window.
    if (it == table.windows.end() || it->second.target != target)
        return nullptr;
    return it->second.window;
}

// Exceptions never cross Qt's event dispatch.
template <class Call> LRESULT Guarded(UINT message, Call call)
{
    try {
        return call();
    } catch (const std::exception& error) {
        qCritical("Quibel: message 0x%X ended with an exception: %s", message, error.what());
    } catch (...) {
        qCritical("Quibel: message 0x%X ended with an exception", message);
    }
    // The message's result is 0 whenever the call throws; the exception is logged with the message
    // number.
    return 0;
}

LRESULT CallGuarded(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Guarded(message, [&] { return window->WindowProc(message, wParam, lParam); });
}

// Lives on the owner thread of one window and receives its queued messages
// and timer ticks.
class CWindowTarget : public QObject
{
public:
    explicit CWindowTarget(HWND window)
        : m_window(window)
    {
    }

    int SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
    {
        // Setting an id that already runs replaces its timer.
        KillTimer(id);
        // An elapse of 0 or 5 becomes 10 ms. Values above 0x7FFFFFFF are capped, so the int cast
        // never turns negative.
        int qtId = startTimer(static_cast<int>(std::clamp<UINT>(elapse, 10, 0x7FFFFFFF)));
        // startTimer returns 0 when Qt could not start the timer.
        if (qtId == 0)
            return 0;
        m_timers[id] = Timer {qtId, proc};
        return qtId;
    }
    bool KillTimer(UINT_PTR id)
    {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return false;
        killTimer(it->second.qtId);
        m_timers.erase(it);
        return true;
    }
    void KillAllTimers()
    {
        for (const auto& timer : m_timers)
            killTimer(timer.second.qtId);
        m_timers.clear();
    }
    // The window is gone: the target goes now, or when the outermost
    // delivery still running on it returns. Not deleteLater: a modal loop
    // inside a handler would run the deferred deletion while that handler
    // is still on the stack.
    void Release()
    {
        KillAllTimers();
        m_released = true;
        // Deletion waits while a handler on this target is still on the stack; EndDelivery
        // finishes it.
        if (m_delivering == 0)
            delete this;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != MessageEventType())
            return QObject::event(event);
        auto* message = static_cast<CMessageEvent*>(event);
        // A window destroyed while the message waited drops it; the event's
        // destructor releases a sender that still waits.
        CWnd* window = WindowForDelivery(message->window, this);
        if (!window)
            return true;
        // The claim is made under SyncMutex. A message the sender already withdrew after a timeout
        // or termination is skipped, and Taken stops the sender from withdrawing it now.
        if (message->sent) {
            std::lock_guard<std::mutex> lock(SyncMutex());
            if (message->sent->state != SentMessage::Pending)
                return true;
            message->sent->state = SentMessage::Taken;
        }
        // Counted before the call, so a DestroyWindow inside the handler only marks the target
        // released and does not delete it.
        ++m_delivering;
        LRESULT result = CallGuarded(window, message->message, message->wParam, message->lParam);
        if (message->sent)
            Finish(*message->sent, SentMessage::Done, result);
        // Must stay last: this object may be deleted inside it.
        EndDelivery();
        return true;
    }

    void timerEvent(QTimerEvent* event) override
    {
        UINT_PTR id = 0;
        TIMERPROC proc = nullptr;
        bool found = false;
        // Maps Qt's timer id back to the caller's id. A tick from a timer already killed finds
        // nothing and is ignored.
        for (const auto& timer : m_timers) {
            if (timer.second.qtId == event->timerId()) {
                id = timer.first;
                proc = timer.second.proc;
                found = true;
                break;
            }
        }
        if (!found)
            return;
        CWnd* window = WindowForDelivery(m_window, this);
        if (!window)
            return;
        ++m_delivering;
        // A TIMERPROC gets the tick count as its time argument. Without one, WindowProc gets
        // WM_TIMER with the id in wParam.
        if (proc) {
            Guarded(WM_TIMER, [&] {
                proc(m_window, WM_TIMER, id, GetTickCount());
                return LRESULT(0);
            });
        } else {
            CallGuarded(window, WM_TIMER, id, 0);
        }
        EndDelivery();
    }

private:
    // The last thing a delivery does: it may delete the target.
    void EndDelivery()
    {
        if (--m_delivering == 0 && m_released)
            delete this;
    }

    struct Timer
    {
        int qtId;
        TIMERPROC proc;
    };

    HWND m_window;
    std::map<UINT_PTR, Timer> m_timers;
    // Depth of deliveries running on this target; it exceeds 1 when a handler re-enters the event
    // loop, for example in a modal loop.
    int m_delivering = 0;
    bool m_released = false;
};

// The window's record while its owner thread uses it; null when it is gone.
bool FindRecord(HWND window, WindowRecord* out)
{
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The record is copied, so the caller reads it without holding the lock.
    auto it = table.windows.find(Key(window));
    if (it == table.windows.end())
        return false;
    *out = it->second;
    return true;
}

// Queues a message on the window's target; FALSE when the window is gone.
bool Queue(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::shared_ptr<SentMessage> sent)
{
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.windows.find(Key(window));
    if (it == table.windows.end())
        return false;
    // The table lock keeps the target alive while the event is queued: a
    // target is deleted only after its record left the table. Messages sent
    // from other threads go before posted ones, as the system handles them
    // first.
    int priority = sent ? Qt::HighEventPriority : Qt::NormalEventPriority;
    // Qt takes ownership of the event and delivers it on the target's thread.
    QCoreApplication::postEvent(
        it->second.target, new CMessageEvent(window, message, wParam, lParam, std::move(sent)),
        priority);
    return true;
}

enum class SendResult
{
    Handled,
    WindowGone,
    TimedOut,
    Aborted,
    Foreign
};

SendResult SendAcrossThreads(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result)
{
    std::shared_ptr<ThreadContext> self = CurrentThreadContext();
    auto sent = std::make_shared<SentMessage>();
    sent->sender = self;
    if (!Queue(window, message, wParam, lParam, sent))
        return SendResult::WindowGone;
    std::unique_lock<std::mutex> lock(SyncMutex());
    // Computed once, so spurious wake-ups do not extend the wait.
    const auto deadline = SyncClock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        switch (sent->state) {
        case SentMessage::Done:
            *result = sent->result;
            return SendResult::Handled;
        case SentMessage::Dropped:
        case SentMessage::Withdrawn:
            return SendResult::WindowGone;
        // The timeout and termination apply only while the message is Pending; once taken, the
        // sender waits until the handler finishes.
        case SentMessage::Taken:
            self->wake.wait(lock);
            break;
        case SentMessage::Pending:
            if (self->terminated) {
                // Withdrawn is set under the lock, so the receiver's check in event() skips the
                // handler.
                sent->state = SentMessage::Withdrawn;
                return SendResult::Aborted;
            }
            if (timeout != INFINITE && SyncClock::now() >= deadline) {
                sent->state = SentMessage::Withdrawn;
                return SendResult::TimedOut;
            }
            if (timeout == INFINITE)
                self->wake.wait(lock);
            else
                self->wake.wait_until(lock, deadline);
            break;
        }
    }
}

// Common path of SendMessage and SendMessageTimeout.
SendResult Send(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result)
{
    *result = 0;
    // A thread that was told to terminate sends nothing.
    if (IsCurrentThreadTerminated())
        return SendResult::Aborted;
    WindowRecord record;
    if (!FindRecord(window, &record)) {
        // A window of another process answers over its own channel, which
        // sets the error itself.
        if (auto foreign = FindForeignWindow(window))
            return foreign->Send(message, wParam, lParam, timeout, result) ? SendResult::Handled
                                                                           : SendResult::Foreign;
        return SendResult::WindowGone;
    }
    // On the owner thread the call is a direct nested call, with no queue and no waiting.
    if (record.ownerThread == GetCurrentThreadId()) {
        *result = record.window->WindowProc(message, wParam, lParam);
        return SendResult::Handled;
    }
    return SendAcrossThreads(window, message, wParam, lParam, timeout, result);
}

// Foreign failures have already set their own error.
void ReportSendFailure(SendResult outcome)
{
    switch (outcome) {
    case SendResult::WindowGone:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        break;
    case SendResult::TimedOut:
        SetLastError(ERROR_TIMEOUT);
        break;
    case SendResult::Aborted:
        SetLastError(ERROR_OPERATION_ABORTED);
        break;
    case SendResult::Handled:
    case SendResult::Foreign:
        break;
    }
}

// Removes the window's record; the target returned must be released by the
// caller.
CWindowTarget* Unregister(HWND window)
{
    WindowTable& table = Windows();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.windows.find(Key(window));
    if (it == table.windows.end())
        return nullptr;
    // Once the record is erased, Queue and WindowForDelivery cannot reach the target, so the
    // caller may release it.
    CWindowTarget* target = it->second.target;
    table.windows.erase(it);
    return target;
}

} // namespace

CWnd::~CWnd()
{
    // Without a handle nothing was registered.
    if (!m_hWnd)
        return;
    // On the owner thread the full destruction runs, including WM_DESTROY and WM_NCDESTROY.
    if (GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) {
        DestroyWindow();
        return;
    }
    // Destroyed on another thread: the window cannot get its last messages,
    // but it must stop receiving any, from this process or another.
    WithdrawWindow(m_hWnd);
    if (CWindowTarget* target = Unregister(m_hWnd))
        target->deleteLater();
    m_hWnd = nullptr;
}

BOOL CWnd::CreateWindowHandle(const char* className)
{
    if (m_hWnd)
        return FALSE;
    WindowTable& table = Windows();
    HWND window;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        // Handles come from a counter: the first is 0x10010, the next 0x10012.
        window = reinterpret_cast<HWND>(table.next);
        table.next += 2;
    }
    // Created on the calling thread, which becomes the owner thread, so its events and timers run
    // there.
    auto* target = new CWindowTarget(window);
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        WindowRecord& record = table.windows[Key(window)];
        record.window = this;
        record.ownerThread = GetCurrentThreadId();
        record.target = target;
        // A null class name is stored as empty.
        record.className = className ? className : "";
    }
    m_hWnd = window;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

CWnd* CWnd::FromHandle(HWND window)
{
    WindowRecord record;
    return FindRecord(window, &record) ? record.window : nullptr;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && OnCommand(wParam, lParam))
        return 0;
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word is the notification code. For example, wParam 0x00010064 gives id 100 and code
    // 1. With lParam 0, codes 0 and 1 come from a menu or an accelerator and run as commands;
    // control notifications go to OnCmdMsg.
    UINT id = static_cast<UINT>(wParam & 0xFFFF);
    int code = static_cast<SHORT>((wParam >> 16) & 0xFFFF);
    if (lParam == 0 && (code == 0 || code == 1))
        return ExecuteCommand(this, id);
    return OnCmdMsg(id, code, nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM)
{
    // Every unhandled message results in 0.
    return 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    return ::SetTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

BOOL CreateMessageWindow(CWnd* window)
{
    if (!window || window->m_hWnd)
        return FALSE;
    return window->CreateWindowHandle("Afx:MessageWindow");
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsCurrentThreadTerminated()) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    // Another process's window is tried before the local table.
    if (auto foreign = FindForeignWindow(window))
        return foreign->Post(message, wParam, lParam) ? TRUE : FALSE;
    if (!Queue(window, message, wParam, lParam, nullptr)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    SendResult outcome = Send(window, message, wParam, lParam, INFINITE, &result);
    ReportSendFailure(outcome);
    // Failures return 0, since Send clears the result first; the reason is in the last error.
    return result;
}

LRESULT SendMessageTimeout(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout, DWORD_PTR* result)
{
    LRESULT value;
    SendResult outcome = Send(window, message, wParam, lParam, timeout, &value);
    if (outcome != SendResult::Handled) {
        ReportSendFailure(outcome);
        return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(value);
    return 1;
}

UINT RegisterWindowMessageA(LPCSTR name)
{
    UINT atom = RegisterAtomName(name);
    // 0 means an empty or null name, or all numbers in use.
    if (atom == 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    return atom;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    WindowRecord record;
    if (!FindRecord(window, &record)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Timers run on the target's thread, so only the owner thread may set or kill them.
    if (record.ownerThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (record.target->SetTimer(id, elapse, proc) == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // An id of 0 returns 1, so success is never 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    WindowRecord record;
    if (!FindRecord(window, &record)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record.ownerThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!record.target->KillTimer(id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    WindowRecord record;
    if (FindRecord(window, &record))
        return TRUE;
    auto foreign = FindForeignWindow(window);
    // A window of another process counts only while it is alive.
    return foreign && foreign->IsAlive() ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord record;
    {
        WindowTable& table = Windows();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.windows.find(Key(window));
        // A second call made during the window's own destruction fails here.
        if (it == table.windows.end() || it->second.destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (it->second.ownerThread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        it->second.destroying = true;
        record = it->second;
    }
    // Timers go first, so no WM_TIMER arrives during destruction.
    record.target->KillAllTimers();
    // Other processes reach the window no more.
    WithdrawWindow(window);
    // Both messages run directly while the record is still in the table, so handlers can still
    // send to the window from this thread.
    record.window->WindowProc(WM_DESTROY, 0, 0);
    record.window->WindowProc(WM_NCDESTROY, 0, 0);
    // Release defers deletion if a delivery on this target is still running, for example when
    // DestroyWindow was called from a handler.
    if (CWindowTarget* target = Unregister(window))
        target->Release();
    // Cleared before PostNcDestroy, so afterwards the object no longer holds the handle.
    record.window->m_hWnd = nullptr;
    record.window->PostNcDestroy();
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    WindowRecord record;
    if (!FindRecord(window, &record)) {
        // Another process's window: its main thread, whose id is the process's.
        if (auto foreign = FindForeignWindow(window)) {
            if (processId)
                *processId = foreign->ProcessId();
            return foreign->ProcessId();
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = GetCurrentProcessId();
    // A local window reports the id of the thread that created it.
    return record.ownerThread;
}

int GetClassNameA(HWND window, LPSTR buffer, int bufferSize)
{
    WindowRecord record;
    if (!FindRecord(window, &record)) {
        auto foreign = FindForeignWindow(window);
        if (!foreign) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        record.className = foreign->ClassName().Str();
    }
    if (!buffer || bufferSize <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The name is cut to fit the buffer with its terminator. For example, "Afx:MessageWindow" (17
    // bytes) with bufferSize 8 copies 7 bytes and returns 7.
    int length = std::min(static_cast<int>(record.className.size()), bufferSize - 1);
    std::memcpy(buffer, record.className.data(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}
