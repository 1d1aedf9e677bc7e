/*
 * Checks the handle holders: the memory guard frees its block when it leaves scope, and the
 * library holder frees its load only once, and also before loading another, after a failed load
 * and when destroyed.
 */
#include "foundation/HandleGuards.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/process/DynamicLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(HandleGuardsTest, GlobalMemGuardFreesItsBlock)
{
    HGLOBAL block = GlobalAlloc(GHND, 16);
    {
        CGlobalMemGuard guard(block);
        EXPECT_EQ(guard.Get(), block);
        EXPECT_EQ(GlobalSize(block), 16u);
    }
    EXPECT_EQ(GlobalSize(block), 0u);
    // GlobalFree gives the handle back when it cannot free it, so equality shows the block was
    // already gone.
    EXPECT_EQ(GlobalFree(block), block) << "already freed";
    // A guard over a null handle is built and destroyed to show it needs no block.
    CGlobalMemGuard none(nullptr);
}

TEST(HandleGuardsTest, DllModuleFreesOnce)
{
    CDllModule module;
    EXPECT_EQ(module.Free(), 0);
    HMODULE handle = module.Load(QUIBEL_TEST_MODULE);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(module.Get(), handle);
    EXPECT_NE(module.Free(), 0);
    EXPECT_EQ(module.Free(), 0);
    EXPECT_EQ(module.Get(), nullptr);
    // FreeLibrary fails because the holder's Free already gave back the only load.
    EXPECT_FALSE(FreeLibrary(handle)) << "freed by the holder";
}

TEST(HandleGuardsTest, LoadOverAHeldLibraryFreesItFirst)
{
    CDllModule module;
    HMODULE first = module.Load(QUIBEL_TEST_MODULE);
    ASSERT_NE(first, nullptr);
    HMODULE second = module.Load(QUIBEL_TEST_MODULE);
    ASSERT_NE(second, nullptr);
    // Only the second load is left to give back: had the first been kept,
    // a load would remain after the holder frees its own.
    EXPECT_NE(module.Free(), 0);
    EXPECT_FALSE(FreeLibrary(second)) << "the first load was kept";

    HMODULE held = module.Load(QUIBEL_TEST_MODULE);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(module.Load("/no/such/library.so"), nullptr);
    // A failed load still frees the held library first and leaves the holder empty.
    EXPECT_EQ(module.Get(), nullptr);
    EXPECT_FALSE(FreeLibrary(held)) << "freed before the failed load";
}

TEST(HandleGuardsTest, DllModuleFreesWhenItGoes)
{
    HMODULE handle;
    {
        CDllModule module;
        handle = module.Load(QUIBEL_TEST_MODULE);
        ASSERT_NE(handle, nullptr);
    }
    EXPECT_FALSE(FreeLibrary(handle));
}

} // namespace
