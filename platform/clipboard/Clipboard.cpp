/*
 * Emulates the Windows clipboard calls over QClipboard, using one process-wide ClipboardState that
 * is guarded by its mutex. OpenClipboard claims the state for the calling thread. SetClipboardData
 * and EmptyClipboard stage formats in `pending`, GetClipboardData reads `pending` first and then
 * the live QClipboard, and CloseClipboard merges the staged formats into a new QMimeData and
 * publishes it. Blocks that are handed out or taken in are kept in `blocks` and freed on close or
 * empty. The viewer chain is a single head window, which gets WM_DRAWCLIPBOARD on each
 * QClipboard::dataChanged once WatchClipboard has connected it.
 */
#include "platform/clipboard/Clipboard.h"

#include "platform/errors/WinError.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/threads/WinSync.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QThread>

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct ClipboardState
{
    std::mutex mutex;
    // The opener's thread id; 0 means not open, and OpenHere rejects 0 explicitly.
    DWORD openThread = 0;
    HWND openOwner = nullptr;
    // OpenClipboard refuses while the current time is before this; the default value holds
    // nothing.
    Clock::time_point heldUntil {};
    bool failEmpty = false;
    // What this opening put on the clipboard, published when it closes:
    // `pending` alone after EmptyClipboard, otherwise over the content that
    // was there.
    bool emptied = false;
    // Set by EmptyClipboard and SetClipboardData; CloseClipboard replaces the QClipboard content
    // only when it is set.
    bool changed = false;
    std::map<UINT, std::string> pending;
    // Blocks handed out or taken in this opening, freed when it closes.
    std::vector<HGLOBAL> blocks;
    // Head of the viewer chain; null when no viewer has joined.
    HWND viewer = nullptr;
    // Set once the dataChanged connection is made or queued, so it is made only once.
    bool watching = false;
};

ClipboardState& State()
{
    // Allocated and never destroyed, so the state stays valid during static destruction.
    static ClipboardState* state = new ClipboardState;
    return *state;
}

bool OnUiThread()
{
    // Null without a QGuiApplication, in which case no thread counts as the user-interface thread.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

bool HeldElsewhere(const ClipboardState& state)
{
    return Clock::now() < state.heldUntil;
}

bool OpenHere(const ClipboardState& state)
{
    return state.openThread != 0 && state.openThread == GetCurrentThreadId();
}

void FreeBlocks(std::vector<HGLOBAL>& blocks)
{
    for (HGLOBAL block : blocks)
        GlobalFree(block);
    blocks.clear();
}

void NotifyViewers()
{
    // The head is read under the lock but messaged outside it, so a viewer handling
    // WM_DRAWCLIPBOARD can call back into the clipboard without blocking on the mutex.
    HWND head;
    {
        ClipboardState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        head = state.viewer;
    }
    if (head)
        SendMessage(head, WM_DRAWCLIPBOARD, 0, 0);
}

// Connects the chain to QClipboard once, on the user-interface thread.
void WatchClipboard()
{
    auto connect = [] {
        ClipboardState& state = State();
        {
            // Checking and setting `watching` under one lock keeps two callers from both
            // connecting; a queued call that finds it set does nothing.
            std::lock_guard<std::mutex> lock(state.mutex);
            if (state.watching)
                return;
            state.watching = true;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { NotifyViewers(); });
    };
    // Off the user-interface thread the connection is queued to the application's thread. Without
    // an application nothing happens and `watching` stays false, so a later call tries again.
    if (OnUiThread())
        connect();
    else if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QMetaObject::invokeMethod(app, connect, Qt::QueuedConnection);
}

bool RequireUiThread()
{
    if (OnUiThread()) {
        // Each data call that passes this check also makes sure the dataChanged watch is in place.
        WatchClipboard();
        return true;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    ClipboardState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Refused while the test hold lasts, or while a different thread has the clipboard open.
    if (HeldElsewhere(state) || (state.openThread != 0 && !OpenHere(state))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Only a fresh opening resets the staged content. Reopening on the same thread keeps what was
    // staged and only replaces the owner.
    if (!OpenHere(state)) {
        state.openThread = GetCurrentThreadId();
        state.emptied = false;
        state.changed = false;
        state.pending.clear();
    }
    state.openOwner = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& state = State();
    std::vector<HGLOBAL> blocks;
    std::map<UINT, std::string> content;
    bool changed;
    bool emptied;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!OpenHere(state)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        state.openThread = 0;
        state.openOwner = nullptr;
        changed = state.changed;
        emptied = state.emptied;
        // Content and blocks are moved out under the lock, so freeing and publishing run unlocked.
        content.swap(state.pending);
        blocks.swap(state.blocks);
    }
    // Blocks returned by GetClipboardData in this opening become invalid here.
    FreeBlocks(blocks);
    // Closed before the change is published, so viewers may open it.
    if (changed && OnUiThread()) {
        auto* mime = new QMimeData;
        const QMimeData* current = QGuiApplication::clipboard()->mimeData();
        // Unless the clipboard was emptied, the current formats are copied first, so each staged
        // format overrides only its own MIME types. Off the user-interface thread the staged
        // content is dropped unpublished.
        if (!emptied && current) {
            for (const QString& type : current->formats())
                mime->setData(type, current->data(type));
        }
        for (const auto& entry : content)
            ClipboardBytesToMime(entry.first, entry.second, mime);
        // QClipboard takes ownership of `mime`, and the dataChanged it emits reaches the viewer
        // chain.
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!RequireUiThread())
        return FALSE;
    ClipboardState& state = State();
    std::vector<HGLOBAL> blocks;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!OpenHere(state)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        if (state.failEmpty) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // From now until close, GetClipboardData ignores the live QClipboard content.
        state.emptied = true;
        state.changed = true;
        state.pending.clear();
        // Blocks handed out or taken in earlier in this opening are freed at once.
        blocks.swap(state.blocks);
    }
    FreeBlocks(blocks);
    return TRUE;
}

HGLOBAL GetClipboardData(UINT format)
{
    if (!RequireUiThread())
        return nullptr;
    ClipboardState& state = State();
    std::string bytes;
    bool found = false;
    bool emptied;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!OpenHere(state)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        emptied = state.emptied;
        auto it = state.pending.find(format);
        if (it != state.pending.end()) {
            bytes = it->second;
            found = true;
        }
    }
    // After EmptyClipboard, a format that is not staged reads as absent instead of falling back to
    // the live clipboard.
    if (!found && !emptied) {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        found = mime && ClipboardBytesFromMime(*mime, format, &bytes);
    }
    if (!found)
        return nullptr;
    // Each call makes a new block, tracked so that close frees it; reading the same format twice
    // gives two blocks.
    HGLOBAL block = GlobalAllocCopy(GMEM_MOVEABLE, bytes);
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> lock(state.mutex);
    state.blocks.push_back(block);
    return block;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data)
{
    if (!RequireUiThread())
        return nullptr;
    ClipboardState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!OpenHere(state)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
    }
    std::string bytes;
    // A block that cannot be read returns null, and the caller keeps ownership of `data`.
    if (!GlobalCopyBytes(data, bytes))
        return nullptr;
    // A throwaway conversion that tells whether the format has a Linux form; the real conversion
    // is done again at close.
    QMimeData probe;
    if (!ClipboardBytesToMime(format, bytes, &probe)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    state.changed = true;
    // Setting the same format twice replaces the staged bytes, but both blocks stay tracked and
    // are freed at close.
    state.pending[format] = std::move(bytes);
    state.blocks.push_back(data);
    return data;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (!RequireUiThread())
        return FALSE;
    // Looks only at the live clipboard, not at what an open session has staged.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    std::string bytes;
    return mime && ClipboardBytesFromMime(*mime, format, &bytes) ? TRUE : FALSE;
}

HWND SetClipboardViewer(HWND viewer)
{
    if (!IsWindow(viewer)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    WatchClipboard();
    HWND next;
    {
        ClipboardState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        next = state.viewer;
        state.viewer = viewer;
    }
    // The new head is messaged outside the lock; the old head is returned so the caller can pass
    // messages on to it.
    SendMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);
    return next;
}

BOOL ChangeClipboardChain(HWND remove, HWND next)
{
    HWND head;
    {
        ClipboardState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        // Only removing the head changes the state. Removing another window still messages the
        // head, so each viewer passes the notice down the chain.
        if (state.viewer == remove)
            state.viewer = next;
        head = state.viewer;
    }
    if (head)
        SendMessage(head, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove),
            reinterpret_cast<LPARAM>(next));
    return TRUE;
}

HWND GetClipboardViewer()
{
    ClipboardState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.viewer;
}

void HoldClipboardForTesting(DWORD milliseconds)
{
    ClipboardState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // With 0 milliseconds, heldUntil becomes the current time, which HeldElsewhere already treats
    // as not held.
    state.heldUntil = Clock::now() + std::chrono::milliseconds(milliseconds);
}

void FailEmptyClipboardForTesting(BOOL fail)
{
    ClipboardState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.failEmpty = fail != FALSE;
}

void ChangeClipboardFromOutsideForTesting(QMimeData* data)
{
    if (!RequireUiThread()) {
        // Ownership of `data` was taken, so it is deleted when it cannot be used.
        delete data;
        return;
    }
    // The resulting dataChanged reaches the viewers just as an outside copy would.
    QGuiApplication::clipboard()->setMimeData(data);
}
