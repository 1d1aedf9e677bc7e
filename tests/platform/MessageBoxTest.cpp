#include "platform/MessageBox.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MessageBoxTest, ScriptAnswersAndRecords)
{
    CMessageBoxScript script(IDCANCEL);
    script.Answer(IDYES);
    EXPECT_EQ(AfxMessageBox("削除してよろしいですか？", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "本文", "エラー", MB_OKCANCEL), IDCANCEL);
    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, GetAppTitle());
    EXPECT_EQ(shown[0].text, "削除してよろしいですか？");
    EXPECT_EQ(shown[0].type, MB_YESNO);
    EXPECT_EQ(shown[1].caption, "エラー");
}

TEST(MessageBoxTest, BoxesFromWorkerThreadsReachTheHook)
{
    CMessageBoxScript script;
    std::thread worker([] { AfxMessageBox("worker"); });
    worker.join();
    ASSERT_EQ(script.Count(), 1u);
    EXPECT_EQ(script.Shown()[0].text, "worker");
}

} // namespace
