#include "platform/memory/GlobalMemory.h"

#include "platform/errors/WinError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr std::uintptr_t kHandleTag = std::uintptr_t(0x47) << 40;
constexpr SIZE_T kMaxBlock = 0x80000000u;

struct FreeBytes
{
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// A block's bytes come from the C library's allocator, so that a block that
// grows keeps its pages where it can (the allocator remaps a large block
// instead of copying it): a block written in small steps, such as an
// exchange block of a large collection, would otherwise take fresh memory
// and copy itself at each doubling of its room.
using BlockBytes = std::unique_ptr<unsigned char, FreeBytes>;

struct Block
{
    BlockBytes data;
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

// Zeroed, and at least one byte, so that even an empty block locks to a real
// address.
BlockBytes NewBytes(SIZE_T bytes)
{
    return BlockBytes(static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1)));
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
    if (flags & GMEM_MODIFY)
        return handle;
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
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
    // the room grows by a quarter, so that writing a block costs time in
    // proportion to its size, not to its square, and a large block holds
    // little room it never fills (a doubling left up to as much again; the
    // allocator remaps a large block rather than copying it). The size
    // stays what was asked for.
    SIZE_T room = std::min(std::max(bytes, block->room + block->room / 4), kMaxBlock);
    void* grown = std::realloc(block->data.get(), room);
    if (!grown && room > bytes) {
        room = bytes;
        grown = std::realloc(block->data.get(), room);
    }
    if (!grown) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    static_cast<void>(block->data.release());
    block->data.reset(static_cast<unsigned char*>(grown));
    // The room past the size is never shown before it is zeroed.
    std::memset(block->data.get() + block->size, 0, bytes - block->size);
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
    BlockBytes data;
    {
        BlockTable& table = Blocks();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.blocks.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return handle;
        }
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
    bytes.assign(reinterpret_cast<const char*>(block->data.get()), block->size);
    return TRUE;
}
