/*
 * Checks that ShellExecuteFile hands documents, addresses and folders to the opener as one
 * unchanged target together with the verb. Each request that reaches the opener shows up in the
 * recorder's requests. Refused targets set a last error and add no request. With no verb, an
 * executable file is started by ShellExecuteFile itself, while "open" always goes to the opener.
 */
#include "platform/process/ShellExecute.h"
#include "platform/errors/ErrorText.h"
#include "support/ShellOpenRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ShellOpenRecorder = testenv::CShellOpenRecorder;

TEST(ShellExecuteTest, DocumentsAndAddressesGoToTheOpenerAsOneArgument)
{
    std::string folder = testenv::MakeTempFolder("shellopen");
    std::string document = folder + "/page 1.html";
    testenv::WriteFileBytes(document, "");
    ShellOpenRecorder recorder;
    // The address holds a space, an ampersand and shell syntax; the test expects the opener to get
    // exactly these characters as one target.
    EXPECT_TRUE(ShellExecuteFile("open", "http://example.com/a b?x=1&y=$(id)", nullptr));
    EXPECT_TRUE(ShellExecuteFile(nullptr, document.c_str(), nullptr));
    EXPECT_TRUE(ShellExecuteFile("explore", folder.c_str(), nullptr));
    ASSERT_EQ(recorder.requests.size(), 3u);
    EXPECT_EQ(recorder.requests[0].verb, "open");
    EXPECT_EQ(recorder.requests[0].target, "http://example.com/a b?x=1&y=$(id)");
    // A null verb reaches the opener as an empty verb.
    EXPECT_EQ(recorder.requests[1].verb, "");
    EXPECT_EQ(recorder.requests[1].target, CString(document));
    EXPECT_EQ(recorder.requests[2].target, CString(folder));
}

TEST(ShellExecuteTest, RefusedTargetsNeverReachTheOpener)
{
    std::string folder = testenv::MakeTempFolder("shellrefuse");
    ShellOpenRecorder recorder;
    // A target that begins with a dash is refused as an invalid parameter.
    EXPECT_FALSE(ShellExecuteFile("open", "--help", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ShellExecuteFile("open", "", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // An empty target and a missing file both fail with ERROR_FILE_NOT_FOUND, so the opener is
    // never asked about a file that does not exist.
    EXPECT_FALSE(ShellExecuteFile("open", (folder + "/missing.html").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // "print" has no association for an address.
    EXPECT_FALSE(ShellExecuteFile("print", "http://example.com/", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
    EXPECT_TRUE(recorder.requests.empty());
}

TEST(ShellExecuteTest, DefaultVerbStartsAnExecutableItself)
{
    std::string folder = testenv::MakeTempFolder("shellrun");
    std::string program = folder + "/QuibelReg";
    // The script creates "ran" beside itself, so the file's existence proves that it ran.
    testenv::WriteFileBytes(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    chmod(program.c_str(), 0755);
    ShellOpenRecorder recorder;
    CChildProcess process;
    // Passing a CChildProcess lets the test wait until the script has ended before it looks for
    // "ran".
    ASSERT_TRUE(ShellExecuteFile(nullptr, program.c_str(), &process));
    ASSERT_TRUE(process.Wait());
    EXPECT_TRUE(std::filesystem::exists(folder + "/ran"));
    EXPECT_TRUE(recorder.requests.empty());

    // A bare name is the file in the current folder, not a program on PATH.
    std::string sh = folder + "/sh";
    testenv::WriteFileBytes(sh, "#!/bin/sh\ntouch \"$(dirname \"$0\")/local-sh\"\n");
    chmod(sh.c_str(), 0755);
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    CChildProcess local;
    BOOL started = ShellExecuteFile(nullptr, "sh", &local);
    // The current folder is put back before any assertion, because a failing ASSERT leaves the
    // function and would leave the rest of the tests in the temporary folder.
    std::filesystem::current_path(saved);
    ASSERT_TRUE(started);
    local.Wait();
    EXPECT_TRUE(std::filesystem::exists(folder + "/local-sh"));

    // "open" never runs a program: it is a document for the opener.
    EXPECT_TRUE(ShellExecuteFile("open", program.c_str(), nullptr));
    // The opener gets the program as a document, which is the only request this recorder sees.
    EXPECT_EQ(recorder.requests.size(), 1u);
}

} // namespace
