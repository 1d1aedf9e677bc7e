#include "ui/LogEdit.h"
#include "platform/text/QtText.h"
#include "platform/ui/Fonts.h"
#include "support/EventPump.h"
#include "support/ShownLines.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// "entry 1" to "entry `count`", one line each.
void Fill(CLogEdit& log, int count)
{
    for (int i = 1; i <= count; ++i)
        log.AppendLine(("entry " + std::to_string(i)).c_str());
}

// The newest entry shows whole, with the view filled above it by the
// entries before it, in order, down to the empty last line at the bottom.
void ExpectNewestAtTheBottom(QPlainTextEdit& edit, int count)
{
    ASSERT_TRUE(testenv::PumpUntilIdle());
    const testenv::ShownLines shown = testenv::LinesShownIn(edit);
    // A view of the log bar's size holds three lines.
    ASSERT_GE(shown.lines.size(), 3u) << "the view shows only " << shown.Describe();
    EXPECT_TRUE(shown.endAtBottom) << "a blank band below " << shown.Describe();
    EXPECT_EQ(shown.lines.back(), "");
    const std::size_t newest = shown.lines.size() - 2;
    EXPECT_EQ(shown.lines[newest], "entry " + std::to_string(count));
    EXPECT_TRUE(shown.whole[newest]);
    for (std::size_t i = 0; i < newest; ++i)
        EXPECT_EQ(shown.lines[i], "entry " + std::to_string(count - static_cast<int>(newest - i)));
}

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

TEST(LogEditTest, TheViewShowsTheNewestEntriesDownToItsBottomEdge)
{
    QWidget parent;
    CLogEdit log(&parent, 123);
    QPlainTextEdit& edit = *log.GetWidget();
    edit.setFont(MapDesignFont("ＭＳ Ｐゴシック", 9));
    // Written before the view has its size, then shown at the size of the
    // log bar at the first start.
    Fill(log, 12);
    edit.setGeometry(0, 0, 540, 76);
    parent.resize(540, 76);
    parent.show();
    ExpectNewestAtTheBottom(edit, 12);

    // Each new entry while it shows.
    for (int count = 13; count <= 15; ++count) {
        log.AppendLine(("entry " + std::to_string(count)).c_str());
        ExpectNewestAtTheBottom(edit, count);
    }
    // A taller bar shows more of the entries before, a lower one fewer.
    for (int height : {200, 60, 76}) {
        edit.resize(540, height);
        ExpectNewestAtTheBottom(edit, 15);
    }
    // Scrolled up by the user, the next entry brings the view back.
    edit.verticalScrollBar()->setValue(0);
    log.AppendLine("entry 16");
    ExpectNewestAtTheBottom(edit, 16);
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
