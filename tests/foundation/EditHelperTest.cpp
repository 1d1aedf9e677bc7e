/*
 * Drives the log helper through a real plain-text widget wrapped as an edit control, checking that
 * a line limit drops the oldest lines, that appended text continues the last line, and how lines
 * are read, measured, deleted and cleared.
 */
#include "foundation/EditHelper.h"
#include "platform/ui/EditControl.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// A log control: an edit control over a plain text widget with the helper.
class CTestLog : public CEditHelper
{
public:
    explicit CTestLog(int limit)
        : CEditHelper(limit)
    {
    }
    HWND GetEdit() override { return control.m_hWnd; }
    int Lines() { return static_cast<int>(SendMessage(control.m_hWnd, EM_GETLINECOUNT, 0, 0)); }

    QPlainTextEdit widget;
    // Members are built in declaration order, so widget must stay above control, which takes its
    // address.
    CEditControl control {&widget};
};

TEST(EditHelperTest, LimitOfThreeKeepsTheLastTwoEntries)
{
    CTestLog log(3);
    for (const char* entry : {"a", "b", "c"})
        log.AppendText(CString(entry) + "\n");
    // The trailing break leaves an empty third line, and reaching the limit of 3 removed a.
    EXPECT_EQ(log.Lines(), 3);
    EXPECT_EQ(log.GetLine(0), "b");
    EXPECT_EQ(log.GetLine(1), "c");
    EXPECT_EQ(log.GetLine(2), "");
}

TEST(EditHelperTest, ThreeHundredLinesLeaveTwoHundredFiftyFive)
{
    CTestLog log(256);
    for (int i = 0; i < 300; ++i) {
        CString line;
        line.Format("%02d/%02d 12:00:00 ログ %d", 1 + i % 12, 1 + i % 28, i);
        log.AppendLine(line);
    }
    EXPECT_EQ(log.Lines(), 256);
    // 255 entries remain plus the empty last line, so the first kept is entry 300 - 255 = 45:
    // month 1 + 45 % 12 = 10, day 1 + 45 % 28 = 18.
    EXPECT_EQ(log.GetLine(0), "10/18 12:00:00 ログ 45");
    EXPECT_EQ(log.GetLine(254), "12/20 12:00:00 ログ 299");
    EXPECT_EQ(log.GetLine(255), "");
}

TEST(EditHelperTest, NegativeLimitNeverDeletes)
{
    CTestLog log(-1);
    for (int i = 0; i < 20; ++i)
        log.AppendLine("x");
    EXPECT_EQ(log.Lines(), 21);
}

TEST(EditHelperTest, AppendContinuesTheLastLineAndKeepsBreaksWhole)
{
    CTestLog log(-1);
    log.AppendText("ab");
    log.AppendText("cd\n");
    log.AppendText("e\r\nf\n");
    EXPECT_EQ(log.Lines(), 4);
    EXPECT_EQ(log.GetLine(0), "abcd");
    EXPECT_EQ(log.GetLine(1), "e");
    EXPECT_EQ(log.GetLine(2), "f");
    EXPECT_EQ(log.GetLine(-1), "") << "the caret ends on the last line";
    EXPECT_EQ(log.GetLineEnd(0), 4);
    EXPECT_EQ(log.GetLineEnd(1), 7);
}

TEST(EditHelperTest, DeleteLineAndClear)
{
    CTestLog log(-1);
    log.AppendText("one\ntwo\nthree");
    log.DeleteLine(7);
    log.DeleteLine(-1);
    EXPECT_EQ(log.Lines(), 3);
    log.DeleteLine(1);
    EXPECT_EQ(log.GetLine(0), "one");
    EXPECT_EQ(log.GetLine(1), "three");
    log.DeleteLine(1);
    EXPECT_EQ(log.Lines(), 2);
    EXPECT_EQ(log.GetLine(1), "");
    log.Clear();
    EXPECT_EQ(log.Lines(), 1);
    EXPECT_EQ(log.GetLine(0), "");
    EXPECT_EQ(log.widget.toPlainText(), QString());
}

} // namespace
