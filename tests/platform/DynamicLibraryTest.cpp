/*
 * Checks the Win32-style loader calls. Loading the test module yields a handle whose exports are
 * found by name, and repeated loads return one reference-counted handle. A freed handle stops
 * answering, with ERROR_INVALID_HANDLE. Names that cannot load give null with ERROR_MOD_NOT_FOUND.
 * The last test expects GetModuleHandleA and GetModuleFileNameA to agree with the handle
 * LoadLibraryA returned.
 */
#include "platform/process/DynamicLibrary.h"
#include "platform/errors/WinError.h"
#include "platform/process/Module.h"

#include <gtest/gtest.h>

namespace {

TEST(DynamicLibraryTest, LoadsFindsExportsAndFrees)
{
    HMODULE module = LoadLibraryA(QUIBEL_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "DllGetVersion"), nullptr);
    // Clears the last error first, so the check below proves that the failed look-up set
    // ERROR_PROC_NOT_FOUND itself.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // The first FreeLibrary dropped the only load, so a second free of the same handle must fail.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(module, "DllGetVersion"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(DynamicLibraryTest, SecondLoadGivesTheSameHandleAndCountsIt)
{
    HMODULE first = LoadLibraryA(QUIBEL_TEST_MODULE);
    HMODULE second = LoadLibraryA(QUIBEL_TEST_MODULE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Two loads were counted, so after one free the handle must still find exports.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddress(second, "DllGetVersion"), nullptr) << "one load is still held";
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(FreeLibrary(second));
}

TEST(DynamicLibraryTest, MissingLibraryGivesNull)
{
    // A Windows-only name, a missing absolute path, an empty name and null must all fail the same
    // way.
    for (const char* name :
        {"UxTheme.dll", "/no/such/library.so", "", static_cast<const char*>(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    EXPECT_FALSE(FreeLibrary(nullptr));
}

} // namespace

namespace {

TEST(DynamicLibraryTest, LoadedLibrariesAndModuleLookUpsShareOneHandle)
{
    HMODULE loaded = LoadLibraryA(QUIBEL_TEST_MODULE);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetModuleHandleA(QUIBEL_TEST_MODULE), loaded);
    char path[4096];
    ASSERT_GT(GetModuleFileNameA(loaded, path, sizeof path), 0u);
    // The file name reported for the handle is expected to be the very name it was loaded by.
    EXPECT_EQ(CString(path), CString(QUIBEL_TEST_MODULE));
    // A handle from a look-up finds exports as well.
    HMODULE program = GetModuleHandleA(nullptr);
    // GetModuleHandleA with null gives the program itself, and the test expects malloc to be found
    // through that handle.
    EXPECT_NE(GetProcAddress(program, "malloc"), nullptr);
    EXPECT_TRUE(FreeLibrary(loaded));
}

} // namespace
