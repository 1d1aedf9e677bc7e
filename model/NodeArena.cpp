#include "model/NodeArena.h"

#include "platform/memory/MemoryPages.h"

#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A deleted node's memory stays in its block: it is marked unusable, so
// that the address checker still catches a use after delete.
#define QUIBEL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#else
#define QUIBEL_POISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// Every node is preceded by the block it lies in (null for a node from the
// heap) and, in a block, the bytes it takes there, at a distance that keeps
// the node as aligned as the heap would.
struct NodeHeader
{
    void* block;
    std::size_t size;
};
constexpr std::size_t kHeader = alignof(std::max_align_t);
static_assert(sizeof(NodeHeader) <= kHeader);
constexpr std::size_t kFirstBlockSize = 4 * 1024;
// Blocks stop growing at a size small against a large tree. A tree read
// after another is laid out over the holes the first left: with blocks of a
// megabyte that layout reached into a few hundred kilobytes of heap no read
// had touched before (about 130 page faults on a tree of 100,000 favorites,
// several milliseconds where the system backs each new page late), with
// blocks of this size into none. A block also goes back sooner when part of
// its tree is deleted.
constexpr std::size_t kLargestBlockSize = 256 * 1024;

std::size_t RoundUp(std::size_t size)
{
    if (size > std::numeric_limits<std::size_t>::max() - 2 * kHeader)
        throw std::bad_alloc();
    return (size + kHeader - 1) / kHeader * kHeader;
}

} // namespace

struct alignas(std::max_align_t) CNodeArena::Block
{
    // While the arena fills the block this holds a large bias for the
    // arena's hold, so that nodes deleted meanwhile never bring it to zero;
    // leaving the block trades the bias for the number of nodes handed out.
    std::atomic<std::size_t> holds;
};

namespace {

constexpr std::size_t kArenaHold = std::numeric_limits<std::size_t>::max() / 2;

} // namespace

CNodeArena::~CNodeArena()
{
    LeaveBlock();
}

void CNodeArena::LeaveBlock() noexcept
{
    if (!m_block)
        return;
    Block* block = m_block;
    m_block = nullptr;
    m_next = m_end = nullptr;
    const std::size_t release = kArenaHold - m_handedOut;
    m_handedOut = 0;
    if (block->holds.fetch_sub(release, std::memory_order_acq_rel) == release) {
        block->~Block();
        ::operator delete(block);
    }
}

void* CNodeArena::Allocate(std::size_t size, CNodeArena& arena, Extra& extra)
{
    const std::size_t objectSize = RoundUp(size);
    const std::size_t total = kHeader + objectSize + RoundUp(extra.size);
    if (static_cast<std::size_t>(arena.m_end - arena.m_next) < total) {
        arena.LeaveBlock();
        std::size_t blockSize = arena.m_nextBlockSize ? arena.m_nextBlockSize : kFirstBlockSize;
        arena.m_nextBlockSize = blockSize < kLargestBlockSize ? 2 * blockSize : blockSize;
        if (blockSize < sizeof(Block) + total)
            blockSize = sizeof(Block) + total;
        void* memory = ::operator new(blockSize);
        // A block is filled whole, node after node, as a tree is read.
        BackWithPages(memory, blockSize);
        arena.m_block = new (memory) Block {{kArenaHold}};
        arena.m_next = static_cast<char*>(memory) + sizeof(Block);
        arena.m_end = static_cast<char*>(memory) + blockSize;
    }
    char* header = arena.m_next;
    arena.m_next += total;
    ++arena.m_handedOut;
    new (header) NodeHeader {arena.m_block, total - kHeader};
    char* object = header + kHeader;
    extra.storage = extra.size ? object + objectSize : nullptr;
    return object;
}

void* CNodeArena::Allocate(std::size_t size)
{
    char* header = static_cast<char*>(::operator new(kHeader + RoundUp(size)));
    new (header) NodeHeader {nullptr, 0};
    return header + kHeader;
}

void CNodeArena::Release(void* object) noexcept
{
    if (!object)
        return;
    char* header = static_cast<char*>(object) - kHeader;
    const NodeHeader* node = reinterpret_cast<const NodeHeader*>(header);
    Block* block = static_cast<Block*>(node->block);
    if (!block) {
        ::operator delete(header);
        return;
    }
    QUIBEL_POISON(object, node->size);
    if (block->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}
