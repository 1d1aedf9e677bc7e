// A library that tests load at run time: it exports a version function in
// the form the common-controls probe calls, and functions that allocate,
// read and free global memory blocks from inside another library. It carries
// no version texts.
#include "platform/memory/GlobalMemory.h"

#include <cstring>

namespace {

struct VersionRecord
{
    DWORD cbSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformID;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) LONG DllGetVersion(VersionRecord* info)
{
    if (!info || info->cbSize != sizeof(VersionRecord))
        return static_cast<LONG>(0x80070057); // E_INVALIDARG
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 10;
    info->dwBuildNumber = 7601;
    return 0;
}

__attribute__((visibility("default"))) HGLOBAL QuibelTestMakeBlock(const char* text)
{
    SIZE_T size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (void* data = GlobalLock(block)) {
        std::memcpy(data, text, size);
        GlobalUnlock(block);
    }
    return block;
}

// Copies the block's bytes into `out` and frees the block; -1 when the block
// cannot be locked or freed.
__attribute__((visibility("default"))) int QuibelTestReadAndFree(HGLOBAL block, char* out, int room)
{
    const void* data = GlobalLock(block);
    if (!data)
        return -1;
    int size = static_cast<int>(GlobalSize(block));
    int count = size < room ? size : room;
    std::memcpy(out, data, static_cast<std::size_t>(count));
    GlobalUnlock(block);
    return GlobalFree(block) == nullptr ? count : -1;
}
}
