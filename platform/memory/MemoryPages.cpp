#include "platform/memory/MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void BackWithPages(void* memory, std::size_t size) noexcept
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + size) & ~(page - 1);
    if (!memory || last <= first)
        return;
    // Memory the process had before (a block of the heap used again) is
    // backed already, and asking again costs a walk over every page: a
    // block whose first page is backed is taken for such memory.
    unsigned char backed = 0;
    if (mincore(reinterpret_cast<void*>(first), page, &backed) == 0 && (backed & 1))
        return;
    // An older system refuses the advice (EINVAL); the pages then come one
    // fault at a time, as without it.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)memory;
    (void)size;
#endif
}
