// Global memory blocks. Handles are values of one table in the shared
// platform library, so a block allocated by one library of the process can be
// read and freed by another, and a stale handle fails safely instead of
// touching freed memory. Every block keeps the size it was asked for; its
// bytes start zeroed whatever the flags.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <string_view>

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr DWORD ERROR_NOT_LOCKED = 158;

// Null (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had; blocks above
// 2 GiB are refused.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Keeps the handle. A locked block is only resized within the room it already
// has, so a pointer from GlobalLock stays valid. GMEM_MODIFY changes nothing
// here. Null on failure, the block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE when the last lock went
// (ERROR_SUCCESS), when it was not locked (ERROR_NOT_LOCKED) or for a stale
// handle (ERROR_INVALID_HANDLE).
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success and for a null handle; the handle itself when it is stale.
HGLOBAL GlobalFree(HGLOBAL block);

// A new block (flags as GlobalAlloc's) holding a copy of the bytes; null
// (ERROR_NOT_ENOUGH_MEMORY) when none can be had.
HGLOBAL GlobalAllocCopy(UINT flags, std::string_view bytes);
// All GlobalSize bytes of the block; FALSE (ERROR_INVALID_HANDLE), `bytes`
// unchanged, for a handle that is no live block.
BOOL GlobalCopyBytes(HGLOBAL block, std::string& bytes);
