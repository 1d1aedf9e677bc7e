/*
 * Tests the timing profiler against a fake tick count. The fixture pins the tick count to 5000
 * before each test and clears it afterwards, and AdvanceTickCountForTesting moves it forward.
 * CProfileInfo keeps the last two marks. CProfile formats each mark as "tick(elapsed): text" and
 * sends it to an in-memory list, an open file or nowhere.
 */
#include "foundation/Profile.h"
#include "platform/time/WinTime.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override { SetTickCountForTesting(5000); }
    // std::nullopt clears the fake tick count, so later tests do not see it.
    void TearDown() override { SetTickCountForTesting(std::nullopt); }
};

TEST_F(ProfileTest, InfoKeepsTheLastTwoMarks)
{
    CProfileInfo info;
    EXPECT_EQ(info.GetCurrent(), 5000u);
    EXPECT_EQ(info.GetElapsed(), 0u);
    AdvanceTickCountForTesting(30);
    info.Mark();
    AdvanceTickCountForTesting(12);
    info.Mark();
    EXPECT_EQ(info.GetPrevious(), 5030u);
    EXPECT_EQ(info.GetCurrent(), 5042u);
    // Elapsed is current minus previous, 5042 - 5030 = 12. A fresh info has both marks at 5000,
    // hence 0.
    EXPECT_EQ(info.GetElapsed(), 12u);
}

TEST_F(ProfileTest, MarksGoToTheListTheFileOrNowhere)
{
    CProfile profile;
    AdvanceTickCountForTesting(17);
    EXPECT_EQ(profile.Mark("読み込み", CProfile::outputList), "5017(17): 読み込み\n");
    AdvanceTickCountForTesting(3);
    // Even with no output the line is returned and the mark moves, so the next elapsed counts from
    // 5020.
    EXPECT_EQ(profile.Mark("dropped", CProfile::outputNone), "5020(3): dropped\n");
    // No file is open: the line goes nowhere.
    EXPECT_EQ(profile.Mark("no file", CProfile::outputFile), "5020(0): no file\n");
    // Only the outputList mark reached the list.
    EXPECT_EQ(profile.GetLines(), (CStringVector {"5017(17): 読み込み\n"}));

    const std::string path = testenv::MakeTempFolder("profile") + "/times.txt";
    ASSERT_TRUE(profile.OpenFile(path.c_str()));
    AdvanceTickCountForTesting(100);
    profile.Mark("a", CProfile::outputFile);
    profile.Mark("b", CProfile::outputFile);
    // Opening again closes, and so writes, the file that is open.
    ASSERT_TRUE(profile.OpenFile(path.c_str()));
    // File lines end in CR LF, while returned and listed lines end in LF alone.
    EXPECT_EQ(testenv::ReadFileBytes(path), "5120(100): a\r\n5120(0): b\r\n");
    profile.Mark("c", CProfile::outputFile);
    EXPECT_TRUE(profile.CloseFile());
    // The second close reports false because no file is open.
    EXPECT_FALSE(profile.CloseFile());
    // The second open started the file afresh, so only "c" remains.
    EXPECT_EQ(testenv::ReadFileBytes(path), "5120(0): c\r\n");
    EXPECT_FALSE(profile.OpenFile("/no/such/folder/times.txt"));

    profile.Mark("second", CProfile::outputList);
    CMessageBoxScript script;
    profile.ShowLines();
    ASSERT_EQ(script.Count(), 1u);
    // ShowLines joins the listed lines with CR LF into a single message box.
    EXPECT_EQ(script.Shown()[0].text, "5017(17): 読み込み\r\n5120(0): second\r\n");
    profile.ClearLines();
    EXPECT_TRUE(profile.GetLines().empty());
    EXPECT_EQ(&CProfile::Instance(), &CProfile::Instance());
}

} // namespace
