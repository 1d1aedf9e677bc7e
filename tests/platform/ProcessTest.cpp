/*
 * Tests the child-process wrapper: Windows-rule splitting of a command line, starting a program
 * from an argument list and collecting its exit code, waiting from another thread, and the errors
 * reported when nothing can start. A small shell script writes the arguments it receives to a
 * file, so each argument can be checked to arrive whole and untouched by any shell.
 */
#include "platform/process/Process.h"
#include "platform/errors/ErrorText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A script that writes its arguments, one a line, to the file named first.
std::string MakeEchoScript(const std::string& folder)
{
    // The script shifts off the output path, writes every other argument on its own line and exits
    // 7, a code distinct from plain success or failure.
    std::string script = folder + "/echo-args";
    testenv::WriteFileBytes(script,
        "#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
        "\"$out\"\nexit 7\n");
    chmod(script.c_str(), 0755);
    return script;
}

TEST(ProcessTest, CommandLinesSplitByTheWindowsRules)
{
    struct Case
    {
        const char* line;
        std::vector<CString> arguments;
    };
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  \"/my prog\"  \"a b\" c", {"/my prog", "a b", "c"}},
        {"prog a\\\\b \\\"q\\\" \"x\\\"y\"", {"prog", "a\\\\b", "\"q\"", "x\"y"}},
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},
        {"prog \"\"\"\"", {"prog", "\""}},
        {"prog x;touch y", {"prog", "x;touch", "y"}},
        // The second byte of "表" is 0x5C, the backslash: it escapes nothing.
        {"prog \"表\" 表\"", {"prog", "表", "表"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineToArguments(c.line), c.arguments) << c.line;
}

TEST(ProcessTest, RunsAProgramWithItsArgumentsAndGivesTheExitCode)
{
    std::string folder = testenv::MakeTempFolder("process");
    std::string script = MakeEchoScript(folder);
    std::string out = folder + "/out";
    CChildProcess process;
    ASSERT_TRUE(
        process.Start({CString(script), CString(out), "a b", "$(touch x)", "x;touch y", "表示"}));
    EXPECT_TRUE(process.IsStarted());
    DWORD code = 0;
    ASSERT_TRUE(process.Wait(&code));
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(process.IsStarted());
    EXPECT_EQ(testenv::ReadFileBytes(out), u8"a b\n$(touch x)\nx;touch y\n表示\n");
    // The arguments held shell syntax; no x or y file shows none of it was run.
    EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/y"));
}

TEST(ProcessTest, WaitsOnAWorkerThreadToo)
{
    CChildProcess process;
    ASSERT_TRUE(process.Start({"sh", "-c", "exit 3"}));
    DWORD code = 0;
    std::thread worker([&] { process.Wait(&code); });
    worker.join();
    EXPECT_EQ(code, 3u);
}

TEST(ProcessTest, ProgramsThatCannotStartAreReported)
{
    std::string folder = testenv::MakeTempFolder("noprocess");
    CChildProcess process;
    EXPECT_FALSE(process.Start({CString(folder + "/missing")}));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(process.Start({"quibel-no-such-program"}));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The name -rf is refused as a parameter, not looked up as a program.
    EXPECT_FALSE(process.Start({"-rf"}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // An empty list fails too, and Wait with no started process reports ERROR_INVALID_HANDLE.
    EXPECT_FALSE(process.Start({}));
    EXPECT_FALSE(process.Wait());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
