// The page-source dialog: the find walk over Japanese text, selections as
// byte offsets, the change message, width normalisation and the copy menu.
#include "ui/SrcDlg.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"
#include "support/EventPump.h"
#include "support/RecordingWindow.h"
#include "support/ShownRows.h"
#include "ui/HistoryCombo.h"

#include "UiFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWindow>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Text(const CString& text)
{
    return text.GetString();
}

TEST(FindTextNoCase, StepsOverWholeCharacters)
{
    // "ァ" is 0x83 0x40: its trail byte is '@'.
    const CString text = "ァ@表示 Abc\r\nabc";
    const struct
    {
        const char* what;
        int from;
        int expected;
    } cases[] = {
        {"@", 0, 2},
        {"abc", 0, 8},
        {"ABC", 9, 13},
        {"表示", 0, 3},
        {"abc", 14, -1},
        {"", 0, -1},
        {"示", 0, 5},
        {"x", 0, -1},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(FindTextNoCase(text, entry.what, entry.from), entry.expected) << entry.what;
}

class SrcDlgTest : public testui::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        dialog = std::make_unique<CSrcDlg>(Frame());
        ASSERT_TRUE(dialog->Show());
    }
    void TearDown() override
    {
        dialog.reset();
        MainWindowTest::TearDown();
    }

    std::string Selected()
    {
        int start = 0;
        int end = 0;
        dialog->GetSourceSelection(&start, &end);
        return Text(dialog->GetSource().Mid(start, end - start));
    }

    std::unique_ptr<CSrcDlg> dialog;
};

TEST_F(SrcDlgTest, EnterWalksThroughTheMatchesAndStaysAtTheLast)
{
    dialog->SetSource("日本語のページ\r\n本文に日本語。\r\nにほんご日本語");
    dialog->GetFindBox()->SetWindowText("日本語");
    std::vector<int> starts;
    for (int i = 0; i < 4; ++i) {
        dialog->OnOK();
        int start = 0;
        int end = 0;
        dialog->GetSourceSelection(&start, &end);
        starts.push_back(start);
        EXPECT_EQ(end - start, 6);
        EXPECT_EQ(Selected(), "日本語");
    }
    EXPECT_EQ(starts, (std::vector<int> {0, 22, 40, 40}));
    // The widget selects the same characters.
    EXPECT_EQ(dialog->GetSourceView()->textCursor().selectedText(), QString::fromUtf8(u8"日本語"));
    CString last;
    dialog->GetFindBox()->GetLBText(0, last);
    EXPECT_EQ(Text(last), "日本語");

    dialog->GetFindBox()->SetWindowText("見つからない");
    dialog->OnOK();
    EXPECT_EQ(Selected(), "日本語");
    EXPECT_EQ(dialog->GetFindBox()->GetCount(), 1);
}

TEST_F(SrcDlgTest, EnterInTheFindBoxFinds)
{
    dialog->SetSource("一行目\r\n二行目の本文");
    CHistoryCombo* find = dialog->GetFindBox();
    find->SetWindowText("本文");
    find->lineEdit()->setFocus();
    QTest::keyClick(find->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Selected(), "本文");
    CString first;
    find->GetLBText(0, first);
    EXPECT_EQ(Text(first), "本文");
}

TEST_F(SrcDlgTest, SelectSourceRangeTakesByteOffsets)
{
    dialog->SetSource("ヘッダ: 値\r\nX-Name: テスト");
    dialog->SelectSourceRange(20, 26);
    EXPECT_EQ(dialog->GetSourceView()->textCursor().selectedText(), QString::fromUtf8(u8"テスト"));
    EXPECT_EQ(Selected(), "テスト");
}

TEST_F(SrcDlgTest, EachTextChangeIsPostedToTheTarget)
{
    testenv::CRecordingWindow target;
    auto changes = [&target] {
        std::size_t count = 0;
        for (const auto& message : target.Messages())
            count += message.message == GetSourceDialogChangedMessage() ? 1 : 0;
        return count;
    };
    dialog->SetSource("one");
    testui::Settle();
    EXPECT_EQ(changes(), 0u);
    dialog->m_targetWindow = target.GetSafeHwnd();
    dialog->SetSource("two");
    dialog->SetSource("three");
    // Posted, not sent.
    EXPECT_EQ(changes(), 0u);
    testui::Settle();
    EXPECT_EQ(changes(), 2u);
    // A new window forgets the target.
    dialog->Destroy();
    EXPECT_EQ(dialog->m_targetWindow, nullptr);
}

TEST_F(SrcDlgTest, WidthNormalisation)
{
    dialog->m_normalizeWidth = true;
    dialog->SetSource("ＡＢＣ ｶﾅ");
    EXPECT_EQ(Text(dialog->GetSource()), "ABC カナ");
    dialog->SetCaption("http://example.com/");
    EXPECT_EQ(Text(dialog->GetCaption()), "http://example.com/");

    // A long text is normalised a part at a time as it goes in, and reads
    // as the whole would: a kana keeps its sound mark across a part's end.
    const std::string filler(128 * 1024 - 1, 'x');
    dialog->SetSource(CString((filler + "ｶﾞ\r\nＡＢＣ ﾊﾟ").c_str()));
    EXPECT_FALSE(dialog->IsSourceComplete());
    ASSERT_TRUE(testenv::PumpUntil([this] { return dialog->IsSourceComplete(); }));
    EXPECT_EQ(Text(dialog->GetSource()), filler + "ガ\r\nABC パ");
    dialog->GetFindBox()->SetWindowText("abc");
    dialog->OnOK();
    EXPECT_EQ(Selected(), "ABC");
}

TEST_F(SrcDlgTest, CopyMenuOnlyOverASelection)
{
    CDialogScript script;
    dialog->SetSource("abc def");
    QPlainTextEdit* view = dialog->GetSourceView();
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &click);
    EXPECT_TRUE(script.Popups().empty());
    dialog->SelectSourceRange(4, 7);
    script.Choose(ID_SOURCE_COPY);
    QApplication::sendEvent(view->viewport(), &click);
    testui::Settle();
    ASSERT_EQ(script.Popups().size(), 1u);
    EXPECT_EQ(script.Popups()[0], (std::vector<UINT> {ID_SOURCE_COPY}));
    EXPECT_EQ(QApplication::clipboard()->text(), QString("def"));
}

// A fetched page may be one line of millions of characters, which the view
// would lay out whole at once: it gets the line in bounded pieces, wraps it
// as any long line, and reads, finds, selects and copies it whole.
TEST_F(SrcDlgTest, ALongLineIsLaidOutInBoundedPiecesAndReadWhole)
{
    std::string line;
    while (line.size() < 600000)
        line += "<p class=\"x\">本文のテキスト</p>";
    const std::string text = line + "\r\n<p>end</p>";
    testenv::CRecordingWindow target;
    const auto changes = [&target] {
        std::size_t count = 0;
        for (const auto& message : target.Messages())
            count += message.message == GetSourceDialogChangedMessage() ? 1 : 0;
        return count;
    };
    dialog->m_targetWindow = target.GetSafeHwnd();
    // A text given while another is still going in replaces it.
    dialog->SetSource(CString(text));
    dialog->SetSource(CString(text));
    QPlainTextEdit* view = dialog->GetSourceView();
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // A part at a time, each in a turn of the event loop of its own.
    EXPECT_LE(view->document()->characterCount(), 300 * 1024);
    // The target hears of the text once it is all in (the check property
    // page then searches it).
    ASSERT_TRUE(testenv::PumpUntil([&changes] { return changes() > 0; }));
    EXPECT_EQ(view->document()->lastBlock().text(), QString("<p>end</p>"));
    EXPECT_EQ(Text(dialog->GetSource()), text);
    // Pieces a few rows longer than they went in, where they meet as the
    // view wraps the line.
    int longest = 0;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    EXPECT_LE(longest, 2 * 4096);
    EXPECT_GT(view->document()->blockCount(), 5);

    dialog->GetFindBox()->SetWindowText("end");
    dialog->OnOK();
    EXPECT_EQ(Selected(), "end");

    CDialogScript script;
    dialog->SelectSourceRange(0, static_cast<int>(text.size()));
    script.Choose(ID_SOURCE_COPY);
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &click);
    testui::Settle();
    EXPECT_EQ(FromQString(QApplication::clipboard()->text()).Str(), line + "\n<p>end</p>");
    testui::Settle();
    EXPECT_EQ(changes(), 1u);
}

// A line of 40,000 characters goes to the view in pieces; the view shows it
// as the one line it is, wrapped where it wraps any line: where two pieces
// meet, after a scroll back over earlier ones, in its middle and once the
// view is narrower. A selection across pieces stays what it was, and the
// copy is the line.
TEST_F(SrcDlgTest, ALongLineShowsAsOneLineWrappedAsTheViewWraps)
{
    std::string line;
    while (line.size() < 50000)
        line += "word 単語 ";
    dialog->SetSource(CString(line + "\r\nend"));
    QPlainTextEdit& view = *dialog->GetSourceView();
    // What the view paints is what it shows.
    ASSERT_TRUE(testenv::PumpUntil([&view] {
        return view.document()->lastBlock().text() == "end"
            && view.window()->windowHandle()->isExposed();
    }));
    const QString whole = ToQString(std::string_view(line));
    ASSERT_GT(view.document()->blockCount(), 5);
    const auto showsTheLine = [&](const char* where) {
        SCOPED_TRACE(where);
        const testenv::Rows shown = testenv::RowsShownIn(view);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown, testenv::RowsOfTheWholeLine(view, whole, shown));
    };
    // Where the first two pieces meet, then a few rows back.
    view.setTextCursor(QTextCursor(view.document()->findBlockByNumber(1)));
    view.ensureCursorVisible();
    showsTheLine("the first join");
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(bar->value() - 5);
    showsTheLine("rows back");
    // A selection across joins not shown yet, which then show.
    const int selectionStart = 40000;
    const int selectionEnd = 41500;
    dialog->SelectSourceRange(selectionStart, selectionEnd);
    view.ensureCursorVisible();
    showsTheLine("further on");
    EXPECT_EQ(Selected(), line.substr(selectionStart, selectionEnd - selectionStart));
    dialog->resize(dialog->width() - 120, dialog->height());
    testui::Settle();
    showsTheLine("narrower");
    EXPECT_EQ(Selected(), line.substr(selectionStart, selectionEnd - selectionStart));
    EXPECT_EQ(Text(dialog->GetSource()), line + "\r\nend");
    int longest = 0;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    EXPECT_LE(longest, 2 * 4096);
}

// A page of 300 KiB in lines of every length, one of them longer than a
// piece, whose 128 KiB parts end inside lines: shown from its start to its
// end, page by page, at the end again after resizes, the view shows each
// line of the page as one, and the text read and copied is the page.
TEST_F(SrcDlgTest, APageInManyLinesShowsEachLineAsThePageHasIt)
{
    std::vector<std::string> lines;
    std::string page;
    for (int i = 0; page.size() < 300 * 1024; ++i) {
        std::string line = "<p>" + std::to_string(i) + " 行";
        line += std::string(static_cast<std::size_t>(i * 41 % 90), i % 3 ? 'x' : ' ');
        if (i == 2000)
            line += std::string(10000, 'y');
        line += "</p>";
        lines.push_back(line);
        page += line + "\r\n";
    }
    page += "end";
    lines.push_back("end");
    // The parts end inside lines.
    for (std::size_t end : {std::size_t {128 * 1024}, std::size_t {256 * 1024}})
        ASSERT_TRUE(page.substr(end - 4, 8).find('\n') == std::string::npos) << end;

    dialog->SetSource(CString(page));
    ASSERT_TRUE(testenv::PumpUntil([this] { return dialog->IsSourceComplete(); }));
    QPlainTextEdit& view = *dialog->GetSourceView();
    ASSERT_TRUE(testenv::PumpUntil([&view] { return view.window()->windowHandle()->isExposed(); }));
    // The lines the view shows: a block starts one unless it goes on with
    // the one before.
    const auto shownLines = [&view] {
        std::vector<std::string> shown;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            const std::string text = FromQString(block.text()).Str();
            if (block.userState() == 1 && !shown.empty())
                shown.back() += text;
            else
                shown.push_back(text);
        }
        return shown;
    };
    QScrollBar* bar = view.verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += std::max(bar->pageStep(), 1)) {
        bar->setValue(value);
        view.viewport()->repaint();
    }
    for (const int wider : {-150, 90, -40}) {
        bar->setValue(bar->maximum());
        view.viewport()->repaint();
        dialog->resize(dialog->width() + wider, dialog->height());
        testui::Settle();
        view.viewport()->repaint();
    }
    const std::vector<std::string> shown = shownLines();
    ASSERT_EQ(shown.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(shown[i], lines[i]) << "line " << i;
    EXPECT_TRUE(Text(dialog->GetSource()) == page);

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    std::string copied = page;
    for (std::size_t at = copied.find("\r\n"); at != std::string::npos;
         at = copied.find("\r\n", at))
        copied.erase(at, 1);
    EXPECT_TRUE(FromQString(QApplication::clipboard()->text()).Str() == copied);
}

// The keys move through the text as in any text view, and the view follows:
// Ctrl+End to the end, the cursor keys a character or a line, Shift with
// them selects, Ctrl+Home back to the start.
TEST_F(SrcDlgTest, KeysMoveThroughTheTextAsInAnyTextView)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "行 " + std::to_string(i) + "\r\n";
    text += "last";
    dialog->SetSource(CString(text));
    QPlainTextEdit& view = *dialog->GetSourceView();
    QScrollBar* bar = view.verticalScrollBar();
    view.setFocus();
    testui::Settle();
    ASSERT_GT(bar->maximum(), 0);
    const auto caret = [this] {
        int start = -1;
        int end = -1;
        dialog->GetSourceSelection(&start, &end);
        return std::make_pair(start, end);
    };
    const int length = static_cast<int>(text.size());
    const auto caretShown = [&view] { return view.viewport()->rect().contains(view.cursorRect()); };
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(caret(), std::make_pair(length, length));
    EXPECT_TRUE(caretShown());
    EXPECT_GT(bar->value(), 0);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(caret(), std::make_pair(length - 2, length - 1));
    EXPECT_EQ(Selected(), "s");
    // Into the line before, "行 299" (6 bytes and a line break of 2).
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_GE(caret().first, length - 4 - 2 - 6);
    EXPECT_LE(caret().first, length - 4 - 2);
    EXPECT_EQ(caret().first, caret().second);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(caret(), std::make_pair(0, 0));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(caretShown());
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(caret(), std::make_pair(8, 8));

    // Still read-only: the keys that edit, over a selection, change nothing,
    // nor does a text dragged over the view.
    QApplication::clipboard()->setText("pasted");
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(&view, "typed");
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Return})
        QTest::keyClick(&view, key);
    for (const QKeyCombination keys : {Qt::ControlModifier | Qt::Key_V,
             Qt::ControlModifier | Qt::Key_X, Qt::ShiftModifier | Qt::Key_Insert,
             Qt::ShiftModifier | Qt::Key_Delete, Qt::ControlModifier | Qt::Key_Z})
        QTest::keyClick(&view, keys.key(), keys.keyboardModifiers());
    EXPECT_TRUE(Text(dialog->GetSource()) == text);
    QMimeData dragged;
    dragged.setText("dropped");
    QDragEnterEvent enter(view.viewport()->rect().center(), Qt::CopyAction | Qt::MoveAction,
        &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// A text shows from its start, also when the dialog is then resized, though
// the text before it was shown at its end.
TEST_F(SrcDlgTest, ANewTextShowsFromItsStartThroughResizes)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    QScrollBar* bar = dialog->GetSourceView()->verticalScrollBar();
    dialog->SetSource(CString(text));
    testui::Settle();
    bar->setValue(bar->maximum());
    dialog->SetSource(CString(text));
    testui::Settle();
    EXPECT_EQ(bar->value(), 0);
    dialog->resize(dialog->width() + 40, dialog->height() + 30);
    testui::Settle();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(SrcDlgTest, ClosedWindowOpensAgainAndResizes)
{
    // The window is made again after its close box destroyed it; its size
    // grip must be a live one then.
    dialog->SetSource("first");
    dialog->close();
    testui::Settle();
    ASSERT_FALSE(dialog->GetSafeHwnd());
    ASSERT_TRUE(dialog->Show());
    dialog->resize(dialog->width() + 40, dialog->height() + 30);
    testui::Settle();
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    dialog->SetSource("second");
    EXPECT_EQ(Text(dialog->GetSource()), "second");
}

} // namespace
