/*
 * Tests the path helpers, the default save folder and the fixed setting ranges. Program-relative
 * paths are compared with the folder of the running test binary, which must end in "/tests/". The
 * temporary folder depends on TMPDIR and the process id. The save folder depends on
 * HOME/Documents, and each failed lookup shows one message box and falls back beside the program.
 */
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The folder of the running test program, with a trailing separator.
CString TestProgramFolder()
{
    // readlink does not add a terminator, so its returned length is used instead of the buffer
    // contents.
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // On failure n is -1, so the path is empty. rfind then gives npos, npos + 1 wraps to 0, and an
    // empty folder results.
    std::string path(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    return CString(path.substr(0, path.rfind('/') + 1));
}

TEST(AppPathsTest, FixedPathsLieBesideTheProgram)
{
    CString folder = TestProgramFolder();
    // The later expectations assume the test binary sits in a folder named tests.
    ASSERT_EQ(folder.Right(7), "/tests/");
    EXPECT_EQ(GetProgramFolderPath(), folder);
    EXPECT_EQ(GetConfFolderPath(), folder + "conf/");
    EXPECT_EQ(GetDdeConfigPath(), folder + "conf/dde.txt");
    EXPECT_EQ(GetRegexpTemplateFilePath(), folder + "conf/regex.txt");
    EXPECT_EQ(GetUserAgentListPath(), folder + "conf/ua.txt");
    EXPECT_EQ(GetHelpFilePath(), folder + "help/index.html");
    EXPECT_EQ(GetPluginFolderPath(), folder + "plugin/");
    EXPECT_EQ(GetRegProgramPath(), folder + "server/QuibelReg");
}

TEST(AppPathsTest, TemporaryFolderIsNamedAfterTheProcess)
{
    CString expected;
    // The expected folder joins TMPDIR, a fixed prefix and the process id, so concurrent runs get
    // different folders.
    expected.Format("%s/Quibel_%d/", std::getenv("TMPDIR"), static_cast<int>(getpid()));
    EXPECT_EQ(GetTempFolderPath(), expected);

    std::string saved = std::getenv("TMPDIR");
    // Pointing TMPDIR at a missing folder makes the lookup throw and show exactly one message box.
    // TMPDIR is restored before the count is checked.
    setenv("TMPDIR", "/nonexistent-quibel-tmp", 1);
    CMessageBoxScript boxes;
    EXPECT_THROW(GetTempFolderPath(), std::exception);
    setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST(AppPathsTest, DefaultSaveFolderIsInTheDocumentsFolder)
{
    std::string home = std::getenv("HOME");
    EXPECT_EQ(GetDefaultSaveFolder(), CString(home + "/Documents/Quibel/save/"));
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Documents"));
    // Asking for the save folder does not create it.
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents/Quibel"));
}

TEST(AppPathsTest, DefaultSaveFolderFallsBackBesideTheProgram)
{
    std::string home = std::getenv("HOME");
    std::filesystem::remove_all(home + "/Documents");
    // A plain file named Documents blocks the folder, which forces the fallback path.
    testenv::WriteFileBytes(home + "/Documents", "not a folder");
    CMessageBoxScript boxes;
    EXPECT_EQ(GetDefaultSaveFolder(), TestProgramFolder() + "save/");
    EXPECT_EQ(GetDefaultSaveFolder(), TestProgramFolder() + "save/");
    std::filesystem::remove(home + "/Documents");
    auto shown = boxes.Shown();
    // The result is not cached, so each call fails again and shows its own box.
    ASSERT_EQ(shown.size(), 2u); // once per call
    EXPECT_EQ(shown[0].text, "保存データフォルダの取得に失敗しました。");
    EXPECT_EQ(shown[0].type, MB_OK);
}

TEST(AppPathsTest, RangesAndImageLists)
{
    struct Case
    {
        std::pair<int, int> range;
        int low;
        int high;
    };
    // Each range is a (low, high) pair checked against fixed limits.
    const Case cases[] = {
        {GetAutoSaveTimeRange(), 60000, 2147483647},
        {GetCheckThreadCountRange(), 1, 10},
        {GetSaveThreadCountRange(), 1, 3},
        {GetTimeoutRange(), 1000, 360000},
        {GetCommandLimitRange(), 1, 99},
        {GetImportanceRange(), -99999, 99999},
        {GetSaveWaitRange(), 100, 5000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.first, c.low);
        EXPECT_EQ(c.range.second, c.high);
    }
    // The auto-save range has no practical upper bound: it ends at INT_MAX.
    EXPECT_EQ(GetAutoSaveTimeRange().second, INT_MAX);
    // The bitmap ID lists are checked in their exact order.
    EXPECT_EQ(GetObjectBitmapIDs(), (std::vector<UINT> {135, 205, 146, 206}));
    EXPECT_EQ(GetOverlayBitmapIDs(), (std::vector<UINT> {171, 172, 203, 173, 174, 175}));
}

} // namespace
