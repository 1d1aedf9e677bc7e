/*
 * Writes and reads the in-process drag block: a count, a window value binding process ID and
 * window, the document address and one address per dragged node, then the record end. Loading
 * accepts the block only when its window value matches this process and the expected window. It
 * then maps the addresses back to live nodes through the open-document registry, keeping only
 * persistent ones.
 */
#include "model/QbDDData.h"

#include "model/OpenDocuments.h"
#include "platform/text/Numbers.h"
#include "platform/threads/WinSync.h"

#include <cstdint>
#include <vector>

namespace {

std::uintptr_t AddressValue(const void* address)
{
    return reinterpret_cast<std::uintptr_t>(address);
}

// 64-bit values: addresses and the window value do not fit the record
// format's 32-bit numbers. Only this program reads the drag data.
std::uint64_t ReadValue64(std::string_view value)
{
    return static_cast<std::uint64_t>(WinAtoi64(value.data()));
}

} // namespace

ULONGLONG MakeDragWindowValue(HWND window)
{
    // The process ID fills the upper 32 bits and the window's low 32 bits fill the rest. For
    // example, process 0x1234 and window 0xABCD give 0x000012340000ABCD.
    return (static_cast<ULONGLONG>(GetCurrentProcessId()) << 32)
        | (AddressValue(window) & 0xFFFFFFFFu);
}

CQbDDData::CQbDDData(HWND mainWindow, CQbDoc* document, const CQbObjectVector& objects)
    : mainWindow(mainWindow)
    , document(document)
    , objects(objects)
{
}

BOOL CQbDDData::HasObjects() const
{
    return objects.empty() ? FALSE : TRUE;
}

BOOL CQbDDData::Save(CQbStream& stream)
{
    if (!HasObjects())
        return FALSE;
    WriteKeyNumber(stream, "ROOTOBJECTCOUNT", static_cast<long long>(objects.size()));
    WriteKeyNumber(stream, "MAINHWND", static_cast<long long>(MakeDragWindowValue(mainWindow)));
    WriteKeyNumber(stream, "DOCUMENTPTR", static_cast<long long>(AddressValue(document)));
    for (const CQbObject* node : objects)
        WriteKeyNumber(stream, "OBJECTPTR", static_cast<long long>(AddressValue(node)));
    stream.WriteLine(CString(RECORD_END));
    return TRUE;
}

BOOL CQbDDData::Load(CQbStream& stream)
{
    // Cleared first so that every early FALSE leaves no objects and no document.
    objects.clear();
    mainWindow = nullptr;
    document = nullptr;

    const ULONGLONG expected = MakeDragWindowValue(expectedMainWindow);
    bool windowSeen = false;
    std::uintptr_t documentAddress = 0;
    std::vector<std::uintptr_t> addresses;
    CString line;
    while (true) {
        stream.ReadLine(line);
        if (IsRecordEnd(line))
            break;
        std::string_view key;
        std::string_view value;
        SplitKeyValue(std::string_view(line.Str()), key, value);
        if (key == "MAINHWND") {
            // Another process's addresses mean nothing here: the rest of
            // the block is never read.
            if (ReadValue64(value) != expected)
                return FALSE;
            windowSeen = true;
        } else if (key == "DOCUMENTPTR") {
            documentAddress = static_cast<std::uintptr_t>(ReadValue64(value));
        } else if (key == "OBJECTPTR") {
            addresses.push_back(static_cast<std::uintptr_t>(ReadValue64(value)));
        }
    }
    // A block with no MAINHWND line is refused as well, so a missing window value never lets the
    // addresses through.
    if (!windowSeen)
        return FALSE;

    mainWindow = expectedMainWindow;
    // An address of no registered document gives null, and FindDocumentNodes then returns nothing.
    document = FindOpenDocument(documentAddress);
    for (CQbObject* node : FindDocumentNodes(document, addresses)) {
        if (node->IsPersistent())
            objects.push_back(node);
    }
    return HasObjects();
}
