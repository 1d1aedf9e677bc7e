/*
 * Puts the GlobalAlloc family over a process-wide table of blocks, keyed by made-up handle values.
 * A block owns zeroed bytes, the size last asked for, the room actually allocated (never less than
 * the size, at least one byte) and a count of locks. GlobalLock hands out a pointer into the
 * bytes. GlobalReAlloc therefore never moves a locked block's bytes and fails instead when the
 * block must grow past its room. Every function takes the table's mutex.
 */
#include "platform/GlobalMemory.h"

#include "platform/WinError.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// A tag of its own, so handles of this table never equal those of the module table in
// DynamicLibrary.cpp.
constexpr std::uintptr_t kHandleTag = std::uintptr_t(0x47) << 40;
// No block grows beyond 2^31 bytes, neither in its size nor in its room.
constexpr SIZE_T kMaxBlock = 0x80000000u;

struct Block
{
    std::unique_ptr<unsigned char[]> data;
    SIZE_T size = 0;
    SIZE_T room = 0;
    int locks = 0;
};

struct BlockTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Block> blocks;
    std::uintptr_t next = 1;
};

BlockTable& Blocks()
{
    static BlockTable* table = new BlockTable;
    return *table;
}

Block* Find(BlockTable& table, HGLOBAL handle)
{
    auto it = table.blocks.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.blocks.end() ? nullptr : &it->second;
}

// At least one byte, so that even an empty block locks to a real address.
std::unique_ptr<unsigned char[]> NewBytes(SIZE_T bytes)
{
    // The trailing () zeroes the bytes; nothrow makes a failed allocation a null result.
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes ? bytes : 1]());
}

} // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block block;
    block.data = NewBytes(bytes);
    if (!block.data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block.size = bytes;
    block.room = bytes ? bytes : 1;
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::uintptr_t value = kHandleTag | (table.next++ << 2);
    table.blocks.emplace(value, std::move(block));
    return reinterpret_cast<HGLOBAL>(value);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags)
{
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // GMEM_MODIFY returns the handle unchanged, without resizing.
    if (flags & GMEM_MODIFY)
        return handle;
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Growing within the room zeroes the new part, since a shrink leaves old bytes there. Size 100
    // shrunk to 10 and grown to 50 gets bytes 10-49 as zeros.
    if (bytes <= block->room) {
        if (bytes > block->size)
            std::memset(block->data.get() + block->size, 0, bytes - block->size);
        block->size = bytes;
        return handle;
    }
    if (block->locks > 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Writers grow a block in small steps (a memory file by 4096 bytes):
    // the room doubles, so that writing a block costs time in proportion to
    // its size, not to its square. The size stays what was asked for.
    SIZE_T room = std::min(std::max(bytes, block->room * 2), kMaxBlock);
    // With a room of 8192, a request for 12288 bytes gives a room of 16384 and a size of 12288.
    auto data = NewBytes(room);
    // When the doubled room can't be had, the exact size is tried once more.
    if (!data && room > bytes) {
        room = bytes;
        data = NewBytes(room);
    }
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(data.get(), block->data.get(), block->size);
    block->data = std::move(data);
    block->size = bytes;
    block->room = room;
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle)
{
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // Releasing the last lock gives FALSE with ERROR_SUCCESS, so a caller tells it from a failure
    // only by the error.
    if (--block->locks == 0) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->size;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    if (!handle)
        return nullptr;
    std::unique_ptr<unsigned char[]> data;
    {
        BlockTable& table = Blocks();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.blocks.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            // A handle not in the table is returned, which marks the failure.
            return handle;
        }
        // The bytes are freed when this function returns, after the mutex is released.
        data = std::move(it->second.data);
        table.blocks.erase(it);
    }
    return nullptr;
}

HGLOBAL GlobalAllocCopy(UINT flags, std::string_view bytes)
{
    HGLOBAL handle = GlobalAlloc(flags, bytes.size());
    if (!handle)
        return nullptr;
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(handle), bytes.data(), bytes.size());
        GlobalUnlock(handle);
    }
    return handle;
}

BOOL GlobalCopyBytes(HGLOBAL handle, std::string& bytes)
{
    // Under one lock, so that the size and the bytes are of one moment.
    BlockTable& table = Blocks();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Block* block = Find(table, handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Copies size bytes, not the room.
    bytes.assign(reinterpret_cast<const char*>(block->data.get()), block->size);
    return TRUE;
}
