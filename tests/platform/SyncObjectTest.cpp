/*
 * Checks the Win32-style events, mutexes and waits, and the CEvent, CMutex and CSingleLock
 * wrappers over them. Events latch until a wait consumes them (auto-reset) or they are reset
 * (manual). Mutexes are recursive and owned per thread. Bad handle lists, closed handles and
 * made-up handles fail with a last error.
 */
#include "platform/errors/WinError.h"
#include "platform/threads/AfxSync.h"
#include "platform/threads/WinSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SyncObjectTest, ManualResetEventStaysSetAutoResetLetsOneWaiterThrough)
{
    // As used here, the first argument is the initial state and the second selects manual reset.
    CEvent manual(FALSE, TRUE);
    CEvent automatic(FALSE, FALSE);
    // A timeout of 0 only polls.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    manual.SetEvent();
    automatic.SetEvent();
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    // The first successful wait on the auto-reset event cleared it.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    manual.ResetEvent();
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
}

TEST(SyncObjectTest, WaiterWakesWhenAnotherThreadSetsTheEvent)
{
    CEvent ready(FALSE, TRUE);
    CEvent go(FALSE, FALSE);
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] {
        // The waiter signals before it waits, so the main thread knows it has started. If go is
        // set before the waiter reaches its wait, the event stays set and the wake is not lost.
        ready.SetEvent();
        result = WaitForSingleObject(go, INFINITE);
    });
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    go.SetEvent();
    waiter.join();
    // result is read only after join, so the threads never touch it at the same time.
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST(SyncObjectTest, WaitForMultipleObjectsAnyAndAll)
{
    CEvent first(FALSE, TRUE);
    CEvent second(FALSE, TRUE);
    HANDLE both[] = {first, second};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    second.SetEvent();
    // "Any" returns WAIT_OBJECT_0 plus the index of the set handle, which is 1 here.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    // "All" needs both handles; first is still unset, so this times out after 20 ms and leaves the
    // manual second set.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    std::thread setter([&] { first.SetEvent(); });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(SyncObjectTest, WaitForMultipleObjectsRefusesBadHandleLists)
{
    std::vector<std::unique_ptr<CEvent>> events;
    std::vector<HANDLE> handles;
    // Uses <= to make MAXIMUM_WAIT_OBJECTS + 1 events, all of them initially set and manual, so
    // the 64-handle wait succeeds at once and the 65-handle case exceeds the limit. unique_ptr
    // keeps each event in place while the vector grows.
    for (DWORD i = 0; i <= MAXIMUM_WAIT_OBJECTS; ++i) {
        events.push_back(std::make_unique<CEvent>(TRUE, TRUE));
        handles.push_back(*events.back());
    }
    struct Case
    {
        const char* name;
        DWORD count;
        const HANDLE* list;
        BOOL all;
        DWORD result;
        DWORD error;
    };
    // A duplicate is refused when waiting for all, but allowed when waiting for any.
    HANDLE twice[] = {handles[0], handles[0]};
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    // The handle is closed before use, so the list holds a handle that is no longer valid.
    CloseHandle(closed);
    HANDLE withClosed[] = {handles[0], closed};
    const Case cases[] = {
        {"no handles", 0, handles.data(), FALSE, WAIT_FAILED, ERROR_INVALID_PARAMETER},
        {"65 handles", MAXIMUM_WAIT_OBJECTS + 1, handles.data(), TRUE, WAIT_FAILED,
            ERROR_INVALID_PARAMETER},
        {"64 handles", MAXIMUM_WAIT_OBJECTS, handles.data(), TRUE, WAIT_OBJECT_0, 0},
        {"one handle twice, all", 2, twice, TRUE, WAIT_FAILED, ERROR_INVALID_PARAMETER},
        {"one handle twice, any", 2, twice, FALSE, WAIT_OBJECT_0, 0},
        {"a closed handle", 2, withClosed, FALSE, WAIT_FAILED, ERROR_INVALID_HANDLE},
    };
    for (const Case& test : cases) {
        // Clearing the last error first means the error checked below comes from this call.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(test.count, test.list, test.all, 0), test.result)
            << test.name;
        if (test.result == WAIT_FAILED) {
            EXPECT_EQ(GetLastError(), test.error) << test.name;
        }
    }
}

TEST(SyncObjectTest, MutexIsRecursiveAndHeldUntilFullyReleased)
{
    CMutex mutex;
    // The second Lock succeeds on the owning thread, which leaves a count of two.
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock(0));
    // Ownership is per thread, so attempts come from a new thread, and a successful one unlocks
    // again to leave the count as it was.
    auto otherGets = [&](DWORD timeout) {
        BOOL got = FALSE;
        std::thread other([&] {
            got = mutex.Lock(timeout);
            if (got)
                mutex.Unlock();
        });
        other.join();
        return got;
    };
    EXPECT_FALSE(otherGets(0));
    EXPECT_FALSE(otherGets(30));
    EXPECT_TRUE(mutex.Unlock());
    // One Unlock leaves a count of one, so the mutex is still held.
    EXPECT_FALSE(otherGets(0));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(otherGets(0));
    SetLastError(0);
    // Releasing a mutex that this thread no longer owns fails with ERROR_NOT_OWNER.
    EXPECT_FALSE(mutex.Unlock());
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(SyncObjectTest, SingleLockUnlocksOnlyWhatItHolds)
{
    CMutex mutex;
    CEvent held(FALSE, TRUE);
    CEvent release(FALSE, TRUE);
    std::thread owner([&] {
        // TRUE locks the mutex at construction, and the thread keeps it until release is set.
        CSingleLock lock(&mutex, TRUE);
        held.SetEvent();
        WaitForSingleObject(release, INFINITE);
    });
    ASSERT_EQ(WaitForSingleObject(held, INFINITE), WAIT_OBJECT_0);
    {
        CSingleLock lock(&mutex);
        // The other thread owns the mutex, so the 20 ms wait fails and this lock holds nothing.
        EXPECT_FALSE(lock.Lock(20));
        EXPECT_FALSE(lock.IsLocked());
        // Unlock of a lock that holds nothing still succeeds, without touching the owner's hold.
        EXPECT_TRUE(lock.Unlock());
    }
    // The other thread still owns it.
    EXPECT_FALSE(mutex.Lock(0));
    release.SetEvent();
    owner.join();
    CSingleLock lock(&mutex);
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_TRUE(lock.Lock(0)) << "a second Lock of a held lock takes nothing more";
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    // One Unlock released it completely.
    std::thread other([&] {
        EXPECT_TRUE(mutex.Lock(0));
        mutex.Unlock();
    });
    other.join();
}

TEST(SyncObjectTest, MutexOfAThreadThatEndedIsAbandonedToTheNextWaiter)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    // The thread takes the mutex and ends without releasing it.
    std::thread owner([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); });
    owner.join();
    // The next waiter gets WAIT_ABANDONED_0 and now owns the mutex, which is why ReleaseMutex
    // succeeds.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(SyncObjectTest, StaleAndForgedHandlesFailSafely)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    struct Call
    {
        const char* name;
        BOOL result;
    };
    // A value that no create call returned.
    HANDLE forged = reinterpret_cast<HANDLE>(std::uintptr_t(0x1234));
    // Each call runs while the array is built, in order, so the CloseHandle entry closes the
    // handle a second time.
    const Call calls[] = {
        {"SetEvent", SetEvent(event)},
        {"ResetEvent", ResetEvent(event)},
        {"ReleaseMutex", ReleaseMutex(event)},
        {"CloseHandle", CloseHandle(event)},
        {"forged SetEvent", SetEvent(forged)},
        {"forged CloseHandle", CloseHandle(forged)},
    };
    for (const Call& call : calls)
        EXPECT_FALSE(call.result) << call.name;
    // Waiting on the closed handle fails and sets ERROR_INVALID_HANDLE.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Named mutexes span processes (tests/platform_ui); named events do not exist.
TEST(SyncObjectTest, NamedEventsAreNotSupported)
{
    // Any name makes event creation fail with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "Quibel"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(SyncObjectTest, InitiallyOwnedMutexBelongsToItsCreator)
{
    // TRUE gives ownership to the constructing thread, so another thread's Lock(0) fails while the
    // creator can Unlock.
    CMutex mutex(TRUE);
    std::thread other([&] { EXPECT_FALSE(mutex.Lock(0)); });
    other.join();
    EXPECT_TRUE(mutex.Unlock());
}

} // namespace
