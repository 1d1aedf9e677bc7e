/*
 * Checks the error-text layer. FormatMessageA must give the Japanese system messages, each ending
 * in CR LF. It must also follow the Windows rules for allocated and too-small buffers and for
 * unknown codes. ErrorFromErrno must map POSIX errno values to Windows error codes. For ENOENT it
 * takes an optional path to tell a missing folder from a missing file.
 */
#include "platform/errors/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Formats a system message into a fixed buffer and keeps exactly the length returned, so a failed
// call gives an empty string.
std::string SystemText(DWORD code)
{
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
    return std::string(buffer, length);
}

TEST(ErrorTextTest, SystemTextsAreTheJapaneseOnes)
{
    struct Case
    {
        DWORD code;
        const char* text;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, "指定されたファイルが見つかりません。\r\n"},
        {ERROR_PATH_NOT_FOUND, "指定されたパスが見つかりません。\r\n"},
        {ERROR_ACCESS_DENIED, "アクセスが拒否されました。\r\n"},
        {ERROR_SHARING_VIOLATION,
            "プロセスはファイルにアクセスできません。別のプロセスが使用中です。\r\n"},
        {ERROR_FILE_EXISTS, "ファイルがあります。\r\n"},
        {ERROR_INVALID_PARAMETER, "パラメーターが間違っています。\r\n"},
        {ERROR_DISK_FULL, "ディスクに十分な空き領域がありません。\r\n"},
        {ERROR_ALREADY_EXISTS, "既に存在するファイルを作成することはできません。\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemText(c.code), c.text) << c.code;
}

TEST(ErrorTextTest, BuffersFollowTheWindowsRules)
{
    char* allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, the buffer argument is the address of a pointer that
    // receives an allocated block. That block is freed below with LocalFree, which returns null on
    // success.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::string(allocated, length), "アクセスが拒否されました。\r\n");
    EXPECT_EQ(LocalFree(allocated), nullptr);

    char small[4];
    // A 4-byte buffer cannot hold the message, so the call returns 0 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small,
                  sizeof small, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    char buffer[64];
    // Code 99999 has no system message, and the call fails with ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageA(
                  FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buffer, sizeof buffer, nullptr),
        0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // FORMAT_MESSAGE_FROM_STRING is expected to be refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(
        FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "x", 0, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ErrorTextTest, ErrnoValuesBecomeWindowsErrors)
{
    struct Case
    {
        int error;
        DWORD code;
    };
    // Several errno values fold into one code: EACCES, EPERM and EISDIR all give
    // ERROR_ACCESS_DENIED, and ENOSPC and EDQUOT both give ERROR_DISK_FULL.
    const Case cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {EEXIST, ERROR_FILE_EXISTS},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EROFS, ERROR_WRITE_PROTECT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorFromErrno(c.error), c.code) << c.error;

    // A missing folder on the way is "path not found", as on Windows.
    EXPECT_EQ(ErrorFromErrno(ENOENT, "/no-such-folder/file"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ErrorFromErrno(ENOENT, "/no-such-file"), ERROR_FILE_NOT_FOUND);
    // SetLastErrorFromErrno must store the mapped code where GetLastError reads it.
    SetLastErrorFromErrno(EACCES);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

} // namespace
