#include "ui/LogEdit.h"
#include "platform/QtText.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LogEditTest, KeepsTheLast255LinesAboveTheEmptyLastOne)
{
    QWidget parent;
    CLogEdit log(&parent, 123);
    for (int i = 1; i <= 300; ++i) {
        CString line;
        line.Format("line %d\n", i);
        log.AppendText(line);
    }
    EXPECT_EQ(log.SendMessage(EM_GETLINECOUNT), 256);
    EXPECT_EQ(log.GetLine(0), "line 46");
    EXPECT_EQ(log.GetLine(254), "line 300");
    EXPECT_EQ(log.GetLine(255), "");
    // A text with line breaks counts each of its lines.
    log.AppendText("first\nsecond\n");
    EXPECT_EQ(log.SendMessage(EM_GETLINECOUNT), 256);
    EXPECT_EQ(log.GetLine(0), "line 48");
    EXPECT_EQ(log.GetLine(253), "first");
    EXPECT_EQ(log.GetLine(254), "second");
}

TEST(LogEditTest, ControlScrollsBothWaysAndCarriesItsIdentifier)
{
    QWidget parent;
    CLogEdit log(&parent, 123);
    QPlainTextEdit* edit = log.GetWidget();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->parentWidget(), &parent);
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(log.GetDlgCtrlID(), 123);
}

TEST(LogEditTest, ControlGoesWithWhicheverGoesFirst)
{
    auto parent = std::make_unique<QWidget>();
    auto log = std::make_unique<CLogEdit>(parent.get(), 123);
    QPointer<QPlainTextEdit> edit = log->GetWidget();
    log.reset();
    EXPECT_TRUE(edit.isNull());

    log = std::make_unique<CLogEdit>(parent.get(), 123);
    parent.reset();
    // The window is gone: the helper's calls do nothing.
    log->AppendText("after\n");
    EXPECT_EQ(log->SendMessage(EM_GETLINECOUNT), 0);
}

} // namespace
