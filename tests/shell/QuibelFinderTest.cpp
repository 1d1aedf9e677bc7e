// The running-editor finder against other processes' windows: only those
// that answer as an editor, in the order they are enumerated, and never one
// that is too busy to answer.
#include "shell/QuibelFinder.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

using namespace testenv;

TEST(QuibelFinderTest, OnlyWindowsThatAnswerAsAnEditorAreFoundInTheirOrder)
{
    CScopedRuntimeFolder runtime;
    CQuibelFinder finder;
    EXPECT_TRUE(finder.FindRunningEditors().empty());
    EXPECT_EQ(finder.FindRunningEditor(), nullptr);

    CTestEditor before("Before", 1000);
    CTestEditor first("First");
    CTestEditor between("Between", 1002);
    CTestEditor second("Second");
    EXPECT_EQ(finder.FindRunningEditors(), (std::vector<HWND> {first.Window(), second.Window()}));
    EXPECT_EQ(finder.FindRunningEditor(), first.Window());
    EXPECT_FALSE(IsEditorWindow(before.Window()));
    EXPECT_FALSE(IsEditorWindow(between.Window()));
    EXPECT_FALSE(IsEditorWindow(nullptr));
}

TEST(QuibelFinderTest, AnEditorTooBusyToAnswerIsPassedOver)
{
    CScopedRuntimeFolder runtime;
    CTestEditor hung("Hung", 1001, true);
    CTestEditor editor("Editor");
    CQuibelFinder finder;
    EXPECT_EQ(finder.FindRunningEditors(), std::vector<HWND> {editor.Window()});
}
