// The settings of one check run, and the registered messages through which
// its workers reach the user-interface thread. The starter fills the settings
// before the run; from a successful start on the run driver owns them.
#pragma once

#include "platform/WinTypes.h"
#include "platform/threads/AfxSync.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct CCheckResult;

// What a worker reports when it has checked an item: its result and the
// item's place in the run. Both live on the worker's stack while the
// message is handled.
struct CCheckReport
{
    const CCheckResult* result = nullptr;
    std::size_t slot = 0;
};

// What the workers of a title or comment fetch, or of a look at a page's
// body, take from each page beside its result (CCheckResult::pageText).
enum PageTextKind : std::int32_t
{
    PAGE_TEXT_NONE = 0,
    PAGE_TEXT_TITLE = 1,
    PAGE_TEXT_DIGEST = 2,
    // The whole page as the program's text with CR LF line breaks, to be
    // shown.
    PAGE_TEXT_SOURCE = 3,
};

class CCheckerConfig
{
public:
    // A worker is about to check an item: wParam the item, lParam its place
    // in the run. Sent.
    static const UINT WM_CHECKSTARTED;
    // Bytes read so far of an item: wParam the item, lParam the count. Sent.
    static const UINT WM_CHECKPROGRESSED;
    // A worker has checked an item: wParam the item, lParam the address of
    // its CCheckReport. Sent.
    static const UINT WM_CHECKFINISHED;
    // Every worker of the run has ended. Posted by the run's waiter.
    static const UINT WM_CHECKERFINISHED;
    // Posted by each worker as its last act; no window handles it.
    static const UINT WM_CHECKERTHREADFINISHED;

    CCheckerConfig() = default;
    CCheckerConfig(const CCheckerConfig&) = delete;
    CCheckerConfig& operator=(const CCheckerConfig&) = delete;
    virtual ~CCheckerConfig();

    // The request kind every link-check worker sends for every item (REQUEST_HEAD
    // or REQUEST_GET); 0 takes the requests from each item's check flags.
    std::int32_t forcedMethod = 0;
    // The link-check workers neither send the item's conditional header nor
    // stop reading at its expression's first match.
    BOOL ignoreItemSettings = FALSE;
    // The link-check workers take each page's title, digest or text to show
    // (a PageTextKind): work that can take seconds on a large page is done
    // there, not on the user-interface thread that applies the results.
    std::int32_t pageText = PAGE_TEXT_NONE;
    // The results keep the bodies of the pages. A run whose listeners have
    // no use for them (all but those that read the body where the results
    // arrive) has its workers drop each body once they are done with it
    // (DropBodyUnlessKept): the results travel to the user-interface thread
    // and are kept there for the whole run.
    BOOL keepBodies = TRUE;
    // Milliseconds every message of a worker may wait for the user-interface
    // thread. Workers read it without a lock while the driver sets it to 0 to
    // stop them, hence atomic.
    std::atomic<UINT> messageTimeout {1000};
    // Workers asked for.
    std::int32_t threadCount = 5;
    // Milliseconds Stop waits for each worker.
    DWORD stopTimeout = 300000;
    // Milliseconds a worker pauses before each item; read without a lock.
    std::atomic<DWORD> pause {10};
    // Guards keep-alive and the fields that page-save runs add.
    CMutex lock;

    // FALSE as well when the lock cannot be had: a worker then ends.
    BOOL IsKeepAlive();
    void SetKeepAlive(BOOL keepAlive);

private:
    // A worker that finds the queue empty stays while other workers are still
    // busy, since they may queue more items.
    BOOL m_keepAlive = FALSE;
};
