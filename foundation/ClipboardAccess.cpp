/*
 * Wraps the platform clipboard calls. Opening retries while another program holds the clipboard,
 * and reading text goes through TextFromGlobal. Writing text copies it, with its terminating zero,
 * into a movable global block that is handed to the clipboard.
 */
#include "foundation/ClipboardAccess.h"

#include "foundation/GlobalText.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/threads/WinSync.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr int kOpenTries = 10;
constexpr DWORD kRetryPause = 100;

} // namespace

BOOL CClipboardAccess::TryOpen()
{
    // At worst, ten tries take about a second, counting the pause after the last failure.
    for (int i = 0; i < kOpenTries; ++i) {
        if (OpenClipboard(nullptr))
            return TRUE;
        Sleep(kRetryPause);
    }
    return FALSE;
}

CClipboardAccess& CClipboardAccess::Open(BOOL empty)
{
    if (!TryOpen())
        throw std::runtime_error("Open failed!");
    if (empty && !EmptyClipboard()) {
        // Left open, the clipboard would stay locked for every program.
        CloseClipboard();
        throw std::runtime_error("Empty failed!");
    }
    return *this;
}

BOOL CClipboardAccess::Close()
{
    return CloseClipboard();
}

HGLOBAL CClipboardAccess::GetData(UINT format)
{
    return GetClipboardData(format);
}

CString CClipboardAccess::GetText(UINT format)
{
    return TextFromGlobal(GetData(format));
}

BOOL CClipboardAccess::SetData(UINT format, HGLOBAL data)
{
    return SetClipboardData(format, data) ? TRUE : FALSE;
}

BOOL CClipboardAccess::SetText(const CString& text, UINT format)
{
    // One byte more for the terminating zero: "abc" needs a 4-byte block.
    SIZE_T size = static_cast<SIZE_T>(text.GetLength()) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block)
        return FALSE;
    void* data = GlobalLock(block);
    if (!data) {
        GlobalFree(block);
        return FALSE;
    }
    // The zero is copied as well, so a reader of the block finds where the text ends.
    std::memcpy(data, text.GetString(), size);
    // The block is unlocked before being handed over, because the clipboard takes it as a whole.
    GlobalUnlock(block);
    if (!SetData(format, block)) {
        // A refused block still belongs to this code and is freed here; an accepted one must not
        // be.
        GlobalFree(block);
        return FALSE;
    }
    return TRUE;
}
