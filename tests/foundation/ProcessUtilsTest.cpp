/*
 * Tests the process and message helpers. They cover running a program to its end, passing a
 * command line as separate arguments without a shell, and handing a target to a hookable
 * shell-open call. They also cover turning error codes and exception messages into text, command
 * tooltips from registered string tables, and the computer name. Scripts are written to a
 * temporary folder and made executable first, and the replaced hooks and string tables are reset
 * after use.
 */
#include "foundation/ProcessUtils.h"
#include "platform/errors/ErrorText.h"
#include "platform/process/ShellExecute.h"
#include "platform/process/StringResources.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string MakeScript(const std::string& path, const std::string& body)
{
    // The #! line lets the file run as a program once chmod gives it execute permission.
    testenv::WriteFileBytes(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

TEST(ProcessUtilsTest, ShellExecuteAndWaitRunsAProgramToItsEnd)
{
    std::string folder = testenv::MakeTempFolder("execwait");
    std::string script
        = MakeScript(folder + "/QuibelReg", "sleep 0.3\ntouch \"$(dirname \"$0\")/done\"\n");
    EXPECT_TRUE(ShellExecuteAndWait(script.c_str()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/done"));

    EXPECT_FALSE(ShellExecuteAndWait((folder + "/missing").c_str()));
    // A missing program gives FALSE with ERROR_FILE_NOT_FOUND as the last error.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ProcessUtilsTest, RunProcessPassesArgumentsWithoutAShell)
{
    std::string folder = testenv::MakeTempFolder("runprocess");
    std::string script
        = MakeScript(folder + "/args", "printf '%s|' \"$@\" > \"$(dirname \"$0\")/out\"\nexit 4\n");
    // Quotes keep "a b" as one argument, while ';' and $(...) stay literal text. The printf output
    // and the absent y and z files confirm that no shell ran.
    std::string line = "\"" + script + "\" x;touch y \"a b\" $(touch z)";
    DWORD code = 0;
    // The script's exit status 4 comes back through the last argument.
    ASSERT_TRUE(RunProcessAndWait(line.data(), TRUE, &code));
    EXPECT_EQ(code, 4u);
    EXPECT_EQ(testenv::ReadFileBytes(folder + "/out"), "x;touch|y|a b|$(touch|z)|");
    EXPECT_FALSE(std::filesystem::exists(folder + "/y"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/z"));
    // y is also checked in the working directory, where a shell running the line would have
    // created it.
    EXPECT_FALSE(std::filesystem::exists("y"));

    std::string missing = folder + "/missing arg";
    // The path holds a space and no quotes, so it is split there, and no program of that name
    // exists; both calls fail.
    EXPECT_FALSE(RunProcessAndWait(missing.data(), FALSE));
    EXPECT_FALSE(RunProcess(missing.data(), FALSE));
    std::string quick = "true";
    EXPECT_TRUE(RunProcess(quick.data(), FALSE));
}

TEST(ProcessUtilsTest, ShellExecuteOpenHandsTheTargetOverAsOneArgument)
{
    std::vector<ShellOpenRequest> requests;
    // The hook records each request and returns FALSE, so nothing is opened.
    ShellOpenHook previous = SetShellOpenHook([&](const ShellOpenRequest& request) {
        requests.push_back(request);
        return FALSE;
    });
    EXPECT_TRUE(ShellExecuteOpen(nullptr, "http://example.com/?q=a b;touch y"));
    EXPECT_TRUE(ShellExecuteOpen(nullptr, "-x")); // refused, and still TRUE
    SetShellOpenHook(previous);
    // Only the URL reached the hook, whole, with its spaces and ';', as one target; "-x" was
    // stopped before it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, "open");
    EXPECT_EQ(requests[0].target, "http://example.com/?q=a b;touch y");
}

TEST(ProcessUtilsTest, LastErrorTexts)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Error text comes in Japanese and ends in CR LF. AppendLastErrorText puts a line feed between
    // the given text and it, and adds nothing when the text is empty.
    EXPECT_EQ(GetLastErrorText(), "アクセスが拒否されました。\r\n");
    EXPECT_EQ(AppendLastErrorText("x"), std::string("x\nアクセスが拒否されました。\r\n"));
    EXPECT_EQ(AppendLastErrorText(""), std::string("アクセスが拒否されました。\r\n"));
    SetLastError(99999);
    // A code with no text gives an empty string.
    EXPECT_EQ(GetLastErrorText(), "");

    SetLastError(ERROR_FILE_NOT_FOUND);
    // The script object records the message boxes shown while it exists, so caption, text and type
    // can be checked.
    CMessageBoxScript boxes;
    ShowLastErrorBox();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_EQ(boxes.Shown()[0].text, "指定されたファイルが見つかりません。\r\n");
    EXPECT_EQ(boxes.Shown()[0].type, MB_ICONINFORMATION);
}

// Reports a fixed text through GetErrorMessage, so GetExceptionMessage can be tested with any
// string.
class CTextException : public CException
{
public:
    explicit CTextException(const char* text)
        : m_text(text)
    {
    }
    BOOL GetErrorMessage(LPSTR error, UINT maxError, UINT* /*helpContext*/) const override
    {
        // Copies at most maxError - 1 bytes and always writes a zero byte at the end.
        std::strncpy(error, m_text, maxError - 1);
        error[maxError - 1] = '\0';
        return TRUE;
    }

private:
    const char* m_text;
};

TEST(ProcessUtilsTest, ExceptionMessagesLoseOneClosingCrLf)
{
    struct Case
    {
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {"名前が解決できません\r\n", "名前が解決できません"},
        {"line\n", "line\n"},
        {"\r\n", ""},
        {"\n", "\n"},
        {"a\r\n\r\n", "a\r\n"},
        {"", ""},
    };
    // Exactly one closing CR LF is removed: a bare LF stays, and of two CR LF pairs one is kept.
    for (const Case& c : cases)
        EXPECT_EQ(GetExceptionMessage(CTextException(c.message)), c.expected) << c.message;
    // A plain CException gives empty text.
    EXPECT_EQ(GetExceptionMessage(CException()), "");
}

TEST(ProcessUtilsTest, CommandTooltipsAreTheTextAfterTheLastLineFeed)
{
    // The tooltip is the text after the last line feed, or the whole text when there is none, and
    // an unknown id gives an empty string. The empty table afterwards replaces these entries for
    // later tests.
    RegisterStringTable(
        nullptr, {{57600, "新規ファイル\n新規"}, {32781, "ツリー表示"}, {32782, "a\nb\nc"}});
    EXPECT_EQ(LoadCommandTooltip(57600), "新規");
    EXPECT_EQ(LoadCommandTooltip(32781), "ツリー表示");
    EXPECT_EQ(LoadCommandTooltip(32782), "c");
    EXPECT_EQ(LoadCommandTooltip(1), "");
    RegisterStringTable(nullptr, {});
}

TEST(ProcessUtilsTest, ComputerNameFitsItsSixteenByteBuffer)
{
    // The name must fit 15 characters plus the terminating zero and holds no '.' part.
    CString name = GetComputerNameText();
    EXPECT_LE(name.GetLength(), 15);
    EXPECT_EQ(name.Find('.'), -1);
}

} // namespace
