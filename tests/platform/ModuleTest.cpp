/*
 * Checks that the Win32 module calls answer with Linux paths. The program's module is the
 * executable that /proc/self/exe names, and an address inside the platform library finds that
 * library's file. Bad handles, unknown names and short buffers set Windows error codes.
 * RunningProgram gives the expected executable path, and EndsWith checks the library path's tail.
 */
#include "platform/process/Module.h"
#include "platform/errors/ErrorText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

namespace {

std::string RunningProgram()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size()
        && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Its address lies in the executable's own code, so looking the module up from it must give the
// program handle.
int FunctionOfTheProgram()
{
    return 1;
}

TEST(ModuleTest, ProgramModuleIsTheRunningExecutable)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(path, length), RunningProgram());
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, MAX_PATH), length);

    HMODULE fromAddress = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
        reinterpret_cast<LPCSTR>(&FunctionOfTheProgram), &fromAddress));
    EXPECT_EQ(fromAddress, GetModuleHandleA(nullptr));
}

TEST(ModuleTest, CodeInsideALibraryFindsTheLibrary)
{
    HMODULE library = nullptr;
    // The address of GetModuleFileNameA itself lies in the platform library, so it must not
    // resolve to the program handle.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
        reinterpret_cast<LPCSTR>(&GetModuleFileNameA), &library));
    EXPECT_NE(library, GetModuleHandleA(nullptr));
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(library, path, MAX_PATH), 0u);
    EXPECT_TRUE(EndsWith(path, "/bin/libQuibelPlatform.so")) << path;
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(GetModuleHandleA("libQuibelPlatform.so"), library);
}

TEST(ModuleTest, BadHandlesAndShortBuffersFailTheWindowsWay)
{
    char path[MAX_PATH];
    // A stack array's address is no module handle.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&path), path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleA("libNotLoaded.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    char small[5];
    // With 5 bytes the call writes 4 characters and a zero, returns the full buffer size 5, and
    // sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), RunningProgram().substr(0, 4));
}

} // namespace
