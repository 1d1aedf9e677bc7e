/*
 * Checks the platform layer's string resources, computer name and base exception against a string
 * table the test registers, the host's name and an empty exception. The string table is shared
 * state, so the first test clears it before it ends.
 */
#include "platform/errors/CException.h"
#include "platform/errors/ErrorText.h"
#include "platform/process/ComputerName.h"
#include "platform/process/Module.h"
#include "platform/process/StringResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

TEST(StringResourcesTest, StringsComeFromTheModulesTable)
{
    RegisterStringTable(nullptr, {{57600, "新規作成\n新規"}, {32802, "表表表"}});
    CString text;
    // The table was registered under a null module, yet the program's own handle finds it.
    ASSERT_TRUE(LoadResourceString(GetModuleHandleA(nullptr), 57600, text));
    EXPECT_EQ(text, "新規作成\n新規");
    EXPECT_FALSE(LoadResourceString(nullptr, 1, text));

    char buffer[6];
    // Five bytes fit two double-byte characters; the third is not cut in half.
    EXPECT_EQ(LoadStringA(nullptr, 32802, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "表表");
    // An id missing from the table returns zero and still leaves an empty string in the buffer.
    EXPECT_EQ(LoadStringA(nullptr, 2, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // Clears the table so later tests see none of these strings.
    RegisterStringTable(nullptr, {});
}

TEST(ComputerNameTest, NameIsTheHostNameWithoutDomain)
{
    char host[256] = {};
    // One byte is held back so the zeroed array always ends the name.
    gethostname(host, sizeof host - 1);
    std::string expected = host;
    expected = expected.substr(0, expected.find('.'));

    char buffer[256];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetComputerNameA(buffer, &size));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(size, expected.size());

    // A size equal to the name's length leaves no room for its terminator; the call then reports
    // the size it needs, one more.
    DWORD tooSmall = static_cast<DWORD>(expected.size());
    EXPECT_FALSE(GetComputerNameA(buffer, &tooSmall));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(tooSmall, expected.size() + 1);
}

TEST(CExceptionTest, BaseExceptionHasNoMessage)
{
    CException exception;
    // The buffer and help id start filled so the test can show that both are cleared.
    char buffer[8] = "junk";
    UINT help = 99;
    EXPECT_FALSE(exception.GetErrorMessage(buffer, sizeof buffer, &help));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(help, 0u);
}

} // namespace
