#include "foundation/HandleGuards.h"
#include "platform/DynamicLibrary.h"
#include "platform/GlobalMemory.h"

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
    EXPECT_EQ(GlobalFree(block), block) << "already freed";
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
    EXPECT_FALSE(FreeLibrary(handle)) << "freed by the holder";
}

TEST(HandleGuardsTest, LoadOverAHeldLibraryFreesItFirst)
{
    CDllModule module;
    HMODULE first = module.Load(QUIBEL_TEST_MODULE);
    ASSERT_NE(first, nullptr);
    HMODULE second = module.Load(QUIBEL_TEST_MODULE);
    ASSERT_NE(second, nullptr);
    // Had the first load been kept, the second would share its handle.
    EXPECT_NE(second, first);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(module.Load("/no/such/library.so"), nullptr);
    EXPECT_EQ(module.Get(), nullptr);
    EXPECT_FALSE(FreeLibrary(second)) << "freed before the failed load";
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
