/*
 * Checks BackWithPages on anonymous mappings. On fresh memory, every page should be backed (where
 * the kernel takes MADV_POPULATE_WRITE) and read as zeros. On memory already written, every byte
 * must stay as it was, including around block edges that fall inside pages and for a null start.
 * BackedPages counts resident pages through mincore.
 */
#include "platform/memory/MemoryPages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// How many of the region's pages the system has backed.
std::size_t BackedPages(void* region, std::size_t size)
{
    // mincore fills one byte per page, so the size is rounded up. For example, one byte past a
    // page needs 2 entries.
    std::vector<unsigned char> resident((size + kPage - 1) / kPage);
    // A failed query counts as no pages backed.
    if (mincore(region, size, resident.data()) != 0)
        return 0;
    std::size_t backed = 0;
    for (unsigned char page : resident)
        backed += page & 1;
    return backed;
}

} // namespace

TEST(MemoryPagesTest, FreshMemoryIsBackedWholeAndReadsAsZeros)
{
    const std::size_t size = 64 * kPage;
    auto* region = static_cast<char*>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // The untouched mapping starts with no pages backed, so the later count shows what
    // BackWithPages did.
    EXPECT_EQ(BackedPages(region, size), 0u);
    BackWithPages(region, size);
    // A system without the advice leaves the pages to their faults.
#ifdef MADV_POPULATE_WRITE
    if (madvise(region, kPage, MADV_POPULATE_WRITE) == 0) {
        EXPECT_EQ(BackedPages(region, size), size / kPage);
    }
#endif
    // The step of 997 samples bytes across all 64 pages without reading every one.
    for (std::size_t i = 0; i < size; i += 997)
        ASSERT_EQ(region[i], 0) << i;
    munmap(region, size);
}

TEST(MemoryPagesTest, WrittenBytesAndTheBytesAroundAnUnalignedBlockStay)
{
    const std::size_t size = 8 * kPage;
    auto* region = static_cast<char*>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // The pattern i * 7 + 1 puts varied, mostly nonzero values in the bytes, so a byte cleared by
    // BackWithPages shows up.
    for (std::size_t i = 0; i < size; ++i)
        region[i] = static_cast<char>(i * 7 + 1);
    // A block that starts and ends inside pages, as the heap gives them.
    BackWithPages(region + 100, size - 300);
    BackWithPages(region + 5, 10);
    // A null start with a full size is also passed, and the check below still expects every byte
    // unchanged.
    BackWithPages(nullptr, size);
    for (std::size_t i = 0; i < size; ++i)
        ASSERT_EQ(region[i], static_cast<char>(i * 7 + 1)) << i;
    munmap(region, size);
}
