/*
 * Tests CClipboardAccess. Open retries while another holder keeps the clipboard, and gives up
 * after a fixed number of tries with a runtime_error. A failed empty closes the clipboard before
 * throwing. Text round-trips through the Qt clipboard, and GetText stops at the first zero byte.
 * Test hooks simulate a holder and a failing empty, and helpers turn Open's error into a message
 * and probe from another thread whether the clipboard was released.
 */
#include "foundation/ClipboardAccess.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/memory/GlobalMemory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The message of the error Open raises; "" when it raises none.
std::string OpenError(BOOL empty)
{
    // Close runs only when Open succeeded. After a throw, nothing is left to close.
    CClipboardAccess access;
    try {
        access.Open(empty);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    access.Close();
    return "";
}

bool OpenOnAnotherThread()
{
    bool opened = false;
    // OpenClipboard from a separate thread succeeds only when no one, including this thread, still
    // holds the clipboard.
    std::thread other([&] {
        opened = OpenClipboard(nullptr) != FALSE;
        if (opened)
            CloseClipboard();
    });
    other.join();
    return opened;
}

TEST(ClipboardAccessTest, OpenWaitsOutABriefHolder)
{
    auto began = Clock::now();
    // The simulated holder keeps the clipboard for 350 ms, so success proves Open retried for at
    // least that long.
    HoldClipboardForTesting(350);
    EXPECT_EQ(OpenError(FALSE), "");
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(350));
}

TEST(ClipboardAccessTest, OpenGivesUpAfterTenTries)
{
    // Held far longer than ten tries take, even on a busy machine: the
    // failure shows that Open gave up before the holder let go.
    HoldClipboardForTesting(60000);
    auto began = Clock::now();
    EXPECT_EQ(OpenError(FALSE), "Open failed!");
    // Giving up still takes at least a second of retries. Holding for 0 releases the simulated
    // holder for later tests.
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(1000));
    HoldClipboardForTesting(0);
}

TEST(ClipboardAccessTest, FailedEmptyClosesTheClipboardBeforeRaising)
{
    FailEmptyClipboardForTesting(TRUE);
    EXPECT_EQ(OpenError(TRUE), "Empty failed!");
    FailEmptyClipboardForTesting(FALSE);
    // Succeeding from another thread proves the failed Open released the clipboard.
    EXPECT_TRUE(OpenOnAnotherThread());
}

TEST(ClipboardAccessTest, TextGoesOnAndComesBack)
{
    CClipboardAccess access;
    access.Open(TRUE);
    EXPECT_TRUE(access.SetText("ブックマーク", CF_TEXT));
    EXPECT_TRUE(access.Close());
    // CF_TEXT written here is seen by Qt as the same UTF-8 text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(u8"ブックマーク"));
    access.Open(FALSE);
    EXPECT_EQ(access.GetText(CF_TEXT), "ブックマーク");
    // A format with no data gives an empty string from GetText and nullptr from GetData.
    EXPECT_EQ(access.GetText(RegisterClipboardFormatA("HTML Format")), "");
    EXPECT_EQ(access.GetData(RegisterClipboardFormatA("HTML Format")), nullptr);
    access.Close();
    EXPECT_TRUE(OpenOnAnotherThread()) << "closed";
}

TEST(ClipboardAccessTest, GetTextStopsAtTheBlockEndOrItsFirstZero)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        CString text;
    };
    const Case cases[] = {
        {"no zero", QByteArray("abc", 3), "abc"},
        {"a zero inside", QByteArray("ab\0cd", 5), "ab"},
        {"empty", QByteArray(), ""},
    };
    for (const Case& test : cases) {
        auto* mime = new QMimeData;
        // The registered format is read from this MIME type, so the cases can place arbitrary
        // bytes there.
        mime->setData("application/x-quibel", test.bytes);
        ChangeClipboardFromOutsideForTesting(mime);
        CClipboardAccess access;
        access.Open(FALSE);
        EXPECT_EQ(access.GetText(RegisterClipboardFormatA("Quibel")), test.text) << test.name;
        access.Close();
    }
}

TEST(ClipboardAccessTest, RefusedTextIsNotLeftBehind)
{
    CClipboardAccess access;
    access.Open(TRUE);
    // The sanitizers report the block if SetText does not free it.
    // A predefined format without a Linux form (the bitmap).
    EXPECT_FALSE(access.SetText("x", 2));
    // CF_TEXT is accepted, unlike format 2 above.
    EXPECT_TRUE(access.SetData(CF_TEXT, GlobalAlloc(GHND, 1)));
    access.Close();
}

} // namespace
