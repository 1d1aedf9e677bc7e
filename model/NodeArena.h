// Memory for the nodes of a tree being read. A data file of 100,000
// favorites reads into as many nodes: taken one by one from the heap, each
// costs the allocator's work twice (when it is made and when its tree is
// deleted), and freeing so many small blocks makes the allocator tidy them
// when the next large block is asked for. An arena hands out the nodes of
// one tree from a few large blocks instead.
//
// Nodes keep their ownership rules: each is still deleted by itself, by
// whoever owns it, on any thread. A block goes back to the heap when its last
// node is deleted and the arena has moved on from it, so the arena may end
// before the nodes it made. The memory of a deleted node is reused only once
// its whole block is free.
#pragma once

#include <atomic>
#include <cstddef>

class CNodeArena
{
public:
    CNodeArena() = default;
    // Gives up the current block; its nodes keep it alive.
    ~CNodeArena();
    CNodeArena(const CNodeArena&) = delete;
    CNodeArena& operator=(const CNodeArena&) = delete;

    // Bytes taken with an object and placed right after it, for what the
    // object keeps beside itself (a node's texts); `storage` is set by the
    // allocation.
    struct Extra
    {
        std::size_t size = 0;
        char* storage = nullptr;
    };

    // Node memory of `size` bytes, with `extra.size` more behind it, from
    // the arena. Raises std::bad_alloc.
    static void* Allocate(std::size_t size, CNodeArena& arena, Extra& extra);
    // Node memory of `size` bytes from the heap, for a node made on its own.
    // Raises std::bad_alloc.
    static void* Allocate(std::size_t size);
    // Gives back memory of either kind.
    static void Release(void* object) noexcept;

private:
    struct Block;

    // Lets go of the current block: the arena's hold on it ends.
    void LeaveBlock() noexcept;

    Block* m_block = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    // Nodes handed out from the current block.
    std::size_t m_handedOut = 0;
    // The size of the next block: small for a small tree (a drop, a paste),
    // growing with a large one.
    std::size_t m_nextBlockSize = 0;
};
