/*
 * Drives a CEditControl built around a QPlainTextEdit through Win32 edit messages and checks that
 * it answers as a Windows edit control would. Positions and lengths count code page 932 bytes,
 * lines end in CR LF, and EM_GETLINE and WM_GETTEXT obey the caller's buffer sizes. Several tests
 * set a longest piece, so that one long line is stored as several widget blocks. They then check
 * that every message, selection and copy still sees one line, including while the widget is shown,
 * scrolled and resized. The fixture sends messages with SendMessage on the control's m_hWnd, so
 * the message path is what gets exercised.
 */
#include "platform/ui/EditControl.h"
#include "platform/text/Mbcs.h"
#include "platform/text/QtText.h"
#include "support/EventPump.h"
#include "support/ShownRows.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

class EditControlTest : public ::testing::Test
{
protected:
    // Every helper goes through SendMessage on the control's handle rather than calling the
    // widget.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessage(control.m_hWnd, message, wParam, lParam);
    }
    void SetText(const char* text) { Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    // Asks for the length first and makes room for it plus the terminator WM_GETTEXT writes. It
    // then trims to the count actually copied, so the string holds no terminator.
    std::string Text()
    {
        std::string buffer(static_cast<std::size_t>(Send(WM_GETTEXTLENGTH)) + 1, '\0');
        LRESULT copied = Send(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(copied));
        return buffer;
    }
    // EM_GETLINE reads the buffer's room from its first WORD, so each line read here is capped at
    // 64 bytes.
    std::string Line(int line)
    {
        char buffer[64] = {};
        WORD room = sizeof buffer;
        // The room is written into the buffer's first bytes, and the line text is then copied over
        // it.
        std::memcpy(buffer, &room, sizeof room);
        LRESULT copied
            = Send(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer));
        // The result is the number of bytes copied, with no terminator, so it alone sets the
        // string's length.
        return std::string(buffer, static_cast<std::size_t>(copied));
    }

    // The widget is declared before the control, so it is built first and destroyed last, and the
    // control is made around an existing widget.
    QPlainTextEdit widget;
    CEditControl control {&widget};
};

TEST_F(EditControlTest, CountsLinesAsTheEditControlDoes)
{
    struct Case
    {
        const char* text;
        int lines;
        const char* last;
    };
    // Each case gives the text, the line count expected and the text of the last line. A trailing
    // CR LF opens an empty last line, and CR CR LF counts as one break, so "a\r\r\nb" has two
    // lines.
    const Case cases[] = {
        {"", 1, ""},
        {"a", 1, "a"},
        {"a\r\n", 2, ""},
        {"a\r\nb", 2, "b"},
        {"a\r\r\nb", 2, "b"},
        {"a\r\nb\r\n", 3, ""},
        {"\r\n\r\n", 3, ""},
    };
    for (const Case& test : cases) {
        SetText(test.text);
        EXPECT_EQ(Send(EM_GETLINECOUNT), test.lines) << test.text;
        EXPECT_EQ(Line(test.lines - 1), test.last) << test.text;
    }
    // The control's window class is expected to report the name Edit.
    char name[16];
    GetClassNameA(control.m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, "Edit");
}

TEST_F(EditControlTest, PositionsCountCodePage932Bytes)
{
    // In code page 932 each of the two kana takes two bytes, so the text is 4 + 2 + 1 = 7 bytes
    // and the second line starts at byte 6.
    SetText("あい\r\nb");
    EXPECT_EQ(Send(WM_GETTEXTLENGTH), 7);
    EXPECT_EQ(Text(), "あい\r\nb");
    EXPECT_EQ(Send(EM_LINEINDEX, 0), 0);
    EXPECT_EQ(Send(EM_LINEINDEX, 1), 6);
    EXPECT_EQ(Send(EM_LINEINDEX, 2), -1);
    // EM_LINELENGTH takes a position, not a line number. Position 3 lies in the first line (4
    // bytes) and 6 in the second (1 byte). Position 100 is past the end and gives 0.
    EXPECT_EQ(Send(EM_LINELENGTH, 3), 4);
    EXPECT_EQ(Send(EM_LINELENGTH, 6), 1);
    EXPECT_EQ(Send(EM_LINELENGTH, 100), 0);
    EXPECT_EQ(Send(EM_LINEFROMCHAR, 4), 0);
    EXPECT_EQ(Send(EM_LINEFROMCHAR, 5), 0) << "inside the line break";
    EXPECT_EQ(Send(EM_LINEFROMCHAR, 6), 1);
    EXPECT_EQ(Line(0), "あい");

    // Bytes 2 to 4 are the second kana, so clearing the selection removes exactly that character.
    Send(EM_SETSEL, 2, 4);
    DWORD start = 0, end = 0;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 4u);
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), "あ\r\nb");

    // A position inside a double-byte character goes back to its start.
    Send(EM_SETSEL, 1, -1);
    // Start 1 lies inside the first kana, so it moves back to 0. End -1 means the end of the text,
    // which after the clear is 5 bytes long.
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
}

// A line longer than the longest piece reaches the widget as blocks of at
// most that many characters (broken after a blank where one is near), and
// is still one line to every message and to a copy.
TEST_F(EditControlTest, ALongLineIsGivenInPiecesAndStaysOneLine)
{
    // The first line is 24 bytes, with blanks at 10 and 14. The second is 15 kana, 30 bytes.
    const std::string text = "abcdefghij klm nopqrstuv\r\nあいうえおかきくけこさしすせそ\r\nxy";
    SetText(text.c_str());
    // With no longest piece set, each line stays one block.
    EXPECT_EQ(widget.document()->blockCount(), 3) << "whole lines unless asked";

    control.SetLongestPiece(8);
    SetText(text.c_str());
    std::vector<std::string> blocks;
    for (QTextBlock block = widget.document()->begin(); block.isValid(); block = block.next())
        blocks.push_back(FromQString(block.text()).Str());
    // With pieces of at most 8 characters, the first line breaks after "abcdefgh" and then after
    // the blank near the limit ("ij klm "). The kana line has no blank, so it breaks after 8
    // characters.
    EXPECT_EQ(blocks,
        (std::vector<std::string> {
            "abcdefgh", "ij klm ", "nopqrstu", "v", "あいうえおかきく", "けこさしすせそ", "xy"}));
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(Send(EM_GETLINECOUNT), 3);
    EXPECT_EQ(Line(0), "abcdefghij klm nopqrstuv");
    EXPECT_EQ(Line(1), "あいうえおかきくけこさしすせそ");
    EXPECT_EQ(Send(EM_LINEINDEX, 1), 26);
    EXPECT_EQ(Send(EM_LINELENGTH, 20), 24);
    EXPECT_EQ(Send(EM_LINEFROMCHAR, 20), 0);
    EXPECT_EQ(Send(EM_LINEFROMCHAR, 57), 1);
    EXPECT_EQ(Send(EM_LINEFROMCHAR, 58), 2);

    // Selections across the pieces, in the control's positions and as a
    // copy gives them.
    const struct
    {
        int start;
        int end;
        const char* selected;
    } selections[] = {
        {5, 20, "fghij klm nopqr"},
        {40, 44, "くけ"},
        {20, 44, "stuv\nあいうえおかきくけ"},
        {8, 8, ""},
    };
    for (const auto& c : selections) {
        SCOPED_TRACE(c.selected);
        Send(EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        DWORD start = 0, end = 0;
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, static_cast<DWORD>(c.start));
        EXPECT_EQ(end, static_cast<DWORD>(c.end));
        EXPECT_EQ(FromQString(control.GetSelectedText()).Str(), c.selected);
        EXPECT_EQ(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), c.start < 26 ? 0 : 1);
    }
}

// A line in pieces of 40 characters in a view that wraps it: wherever the
// view shows two pieces meet, they meet where the view wraps the line, as
// the view is made narrower and wider again and again, at the line's start
// and at its end; the pieces stay short and the text stays the line.
TEST_F(EditControlTest, PiecesMeetWhereTheViewWrapsTheLine)
{
    // Builds one line of more than 3000 bytes from repeated words and kanji, so that the view must
    // wrap it into many rows.
    std::string line;
    while (line.size() < 3000)
        line += "word 単語 ";
    control.SetLongestPiece(40);
    SetText((line + "\r\nend").c_str());
    widget.resize(240, 200);
    widget.show();
    // Waits until the window is exposed, so that layout and scrolling reflect what is actually
    // shown.
    ASSERT_TRUE(testenv::PumpUntil([this] { return widget.windowHandle()->isExposed(); }));
    const QString whole = ToQString(std::string_view(line));
    QScrollBar* bar = widget.verticalScrollBar();
    for (const bool atEnd : {false, true}) {
        for (int step = 0; step < 20; ++step) {
            SCOPED_TRACE(std::string(atEnd ? "end " : "start ") + std::to_string(step));
            // Odd steps go back to 240 pixels, and even steps try 205, 207 and so on up to 223, so
            // the wrap points keep moving.
            widget.resize(step % 2 ? 240 : 205 + step, 200);
            // The first round looks at the line's start and the second at its end.
            bar->setValue(atEnd ? bar->maximum() : 0);
            const testenv::Rows shown = testenv::RowsShownIn(widget);
            ASSERT_FALSE(shown.empty());
            // The rows shown must equal what the helper gives for the whole unbroken line, so no
            // meeting of two pieces shows up as a break of its own.
            EXPECT_EQ(shown, testenv::RowsOfTheWholeLine(widget, whole, shown));
        }
    }
    int longest = 0;
    for (QTextBlock block = widget.document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    // Pieces may be joined where they meet, but no block grows past twice the longest piece, 80
    // characters.
    EXPECT_LE(longest, 80);
    EXPECT_EQ(Text(), line + "\r\nend");
    // There must still be two lines: the long one and "end".
    EXPECT_EQ(Send(EM_GETLINECOUNT), 2);
}

// Pieces of 8 characters in a view whose rows hold far more: where the view
// shows them, pieces meet in blocks of at most twice that, and the text
// stays the line, however the view is scrolled.
TEST_F(EditControlTest, PiecesStayBoundedInRowsLongerThanThePieces)
{
    std::string line;
    while (line.size() < 6000)
        line += "word 単語 ";
    control.SetLongestPiece(8);
    SetText((line + "\r\nend").c_str());
    widget.resize(600, 200);
    widget.show();
    ASSERT_TRUE(testenv::PumpUntil([this] { return widget.windowHandle()->isExposed(); }));
    QScrollBar* bar = widget.verticalScrollBar();
    // Visits the top, the middle and the bottom, repainting at each, before the blocks are
    // measured.
    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        widget.viewport()->repaint();
    }
    int longest = 0;
    for (QTextBlock block = widget.document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    // 16 is twice the piece length of 8.
    EXPECT_LE(longest, 16);
    EXPECT_EQ(Text(), line + "\r\nend");
    EXPECT_EQ(Send(EM_GETLINECOUNT), 2);
}

// Pages of lines of every length with each kind of line break, given in
// parts that end inside lines, in pieces of a few characters: scrolled and
// resized at random, the view's text and a copy of it stay the page.
TEST_F(EditControlTest, APageInPartsAndShortPiecesStaysThePageThroughScrollsAndResizes)
{
    // The fixed seed makes every run build the same pages, parts and sizes, so a failure repeats.
    std::mt19937 random(7);
    const auto below = [&random](int bound) { return static_cast<int>(random() % bound); };
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string page;
        const char* const breaks[] = {"\r\n", "\n", "\r", "\r\r\n"};
        for (int line = 50 + below(150); line > 0; --line) {
            // About one line in five may run to 400 characters and the rest to 30. A length of 0
            // gives an empty line.
            for (int length = below(below(5) == 0 ? 400 : 30); length > 0; --length) {
                const int kind = below(10);
                // Kind 0 adds a blank and kind 1 a double-byte character. The others add a letter
                // from 'c' to 'j'.
                page += kind == 0 ? " "
                    : kind == 1   ? "単"
                                  : std::string(1, static_cast<char>('a' + kind));
            }
            // Every line but the last ends in a break, and the last one gets a break half the
            // time.
            if (line > 1 || below(2))
                page += breaks[below(4)];
        }
        // What the control gives back: each break as CR LF.
        std::string expected;
        // Tries the longest break first, so CR CR LF becomes one CR LF rather than a lone CR plus
        // a CR LF.
        for (std::size_t at = 0; at < page.size();) {
            std::size_t length = 0;
            if (page.compare(at, 3, "\r\r\n") == 0)
                length = 3;
            else if (page.compare(at, 2, "\r\n") == 0)
                length = 2;
            else if (page[at] == '\r' || page[at] == '\n')
                length = 1;
            expected += length ? std::string("\r\n") : page.substr(at, 1);
            at += length ? length : 1;
        }
        // Parts of whole characters and whole line breaks.
        std::vector<std::size_t> ends {0};
        // Each part ends at least one byte and at most about 3000 bytes past the previous end. It
        // steps two bytes at a lead byte, so no character is split.
        while (ends.back() < page.size()) {
            std::size_t end = ends.back();
            const std::size_t wanted = end + 1 + static_cast<std::size_t>(below(3000));
            while (end < page.size() && end < wanted)
                end += IsDBCSLeadByte(static_cast<BYTE>(page[end])) ? 2 : 1;
            // While the part would end after a CR that a CR or LF follows, it grows by one byte. A
            // CR LF or CR CR LF is therefore never split between parts.
            while (end < page.size() && page[end - 1] == '\r'
                && (page[end] == '\n' || page[end] == '\r'))
                ++end;
            ends.push_back(end);
        }
        // Piece lengths range from 3 to 42.
        control.SetLongestPiece(3 + below(40));
        // The first part is set as the text and the rest are appended, so lines continue across
        // calls.
        SetText(page.substr(0, ends[1]).c_str());
        for (std::size_t part = 1; part + 1 < ends.size(); ++part)
            control.AddTextAtEnd(page.substr(ends[part], ends[part + 1] - ends[part]).c_str());
        widget.resize(100 + below(400), 150 + below(200));
        widget.show();
        ASSERT_TRUE(testenv::PumpUntil([this] { return widget.windowHandle()->isExposed(); }));
        QScrollBar* bar = widget.verticalScrollBar();
        for (int step = 0; step < 20; ++step) {
            if (below(3) == 0)
                widget.resize(80 + below(500), 150 + below(200));
            // The value ranges over 0 through the maximum, inclusive.
            bar->setValue(below(bar->maximum() + 1));
            widget.viewport()->repaint();
        }
        bar->setValue(bar->maximum());
        widget.viewport()->repaint();
        // The control must give back every break as CR LF, whatever kind the page used.
        ASSERT_EQ(Text(), expected);
        widget.selectAll();
        // A copy of the selection gives each break as a single LF, so the CR of each CR LF is
        // dropped from the expectation.
        std::string copied = expected;
        for (std::size_t at = copied.find("\r\n"); at != std::string::npos;
             at = copied.find("\r\n", at))
            copied.erase(at, 1);
        ASSERT_EQ(FromQString(control.GetSelectedText()).Str(), copied);
    }
}

// Text added at the end goes on with the last line (in a piece of its own
// where lines go in pieces), and leaves the caret where it was.
TEST_F(EditControlTest, TextAddedAtTheEndGoesOnWithTheLastLine)
{
    // Runs once with whole lines (0) and once with pieces of 8.
    for (int longest : {0, 8}) {
        SCOPED_TRACE(longest);
        control.SetLongestPiece(longest);
        SetText("ab");
        Send(EM_SETSEL, 0, 0);
        control.AddTextAtEnd("cd\r\nef");
        control.AddTextAtEnd("gh\r\n");
        control.AddTextAtEnd("ij");
        EXPECT_EQ(Text(), "abcd\r\nefgh\r\nij");
        EXPECT_EQ(Send(EM_GETLINECOUNT), 3);
        // With pieces, the appended texts that go on with a line keep blocks of their own, so the
        // three lines take five blocks.
        EXPECT_EQ(widget.document()->blockCount(), longest > 0 ? 5 : 3);
        // Starts from 9, so a call that wrote nothing would fail the checks.
        DWORD start = 9, end = 9;
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 0u);
    }
    // A caret at the end stays there too.
    SetText("");
    control.AddTextAtEnd("abc");
    DWORD start = 9, end = 9;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // Appending at the end is expected to leave nothing to undo.
    EXPECT_FALSE(widget.document()->isUndoAvailable());
}

TEST_F(EditControlTest, ReplaceSelectionInsertsAtTheCaret)
{
    SetText("a\r\nb");
    // Both 4 and -1 mean the end of the 4-byte text, so the insertion goes after "b".
    Send(EM_SETSEL, 4, -1);
    // The inserted CR CR LF must come back as a single CR LF, as the text below shows.
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("c\r\r\nd\r\n"));
    EXPECT_EQ(Text(), "a\r\nbc\r\nd\r\n");
    EXPECT_EQ(Send(EM_GETLINECOUNT), 4);
    EXPECT_FALSE(widget.document()->isUndoAvailable()) << "not undoable";
    // A start of -1 drops the selection and leaves the caret at the end, where the last insert put
    // it.
    Send(EM_SETSEL, static_cast<WPARAM>(-1), 0);
    Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("e"));
    EXPECT_EQ(Text(), "a\r\nbc\r\nd\r\ne");
    EXPECT_EQ(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 3);
    EXPECT_EQ(Send(EM_LINEINDEX, static_cast<WPARAM>(-1)), 10);
}

TEST_F(EditControlTest, GetLineCopiesNoMoreThanTheRoomAndNoTerminator)
{
    SetText("abcdef");
    char buffer[8];
    // Fills the buffer with 'x', so any byte past the room shows whether it was touched.
    std::memset(buffer, 'x', sizeof buffer);
    WORD room = 3;
    std::memcpy(buffer, &room, sizeof room);
    EXPECT_EQ(Send(EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)), 3);
    // Three bytes are copied and the fourth is still 'x', so no terminator was written.
    EXPECT_EQ(std::string(buffer, 4), "abcx");
    EXPECT_EQ(Send(EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 0);

    char small[4];
    // WM_GETTEXT keeps one byte of the room for the terminator, so a 4-byte buffer takes 3
    // characters.
    EXPECT_EQ(Send(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_STREQ(small, "abc");
}

TEST_F(EditControlTest, LineLengthOfMinusOneCountsUnselectedCharactersOfSelectedLines)
{
    SetText("abcd\r\nefgh");
    // Selection 3 to 7 runs from "d" into the second line, which starts at 6. The unselected parts
    // are "abc" and "fgh", 3 bytes each.
    Send(EM_SETSEL, 3, 7);
    EXPECT_EQ(Send(EM_LINELENGTH, static_cast<WPARAM>(-1)), 3 + 3);
    Send(EM_SETSEL, 1, 1);
    // With no selection, the result is the length of the caret's line.
    EXPECT_EQ(Send(EM_LINELENGTH, static_cast<WPARAM>(-1)), 4);
}

TEST(EditControlWidgetTest, AnswersNothingOnceItsWidgetIsGone)
{
    auto widget = std::make_unique<QPlainTextEdit>();
    CEditControl control(widget.get());
    SendMessage(control.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a\r\nb"));
    EXPECT_EQ(SendMessage(control.m_hWnd, EM_GETLINECOUNT, 0, 0), 2);
    // Once the widget is destroyed, the control answers 0 and a set-text does nothing.
    widget.reset();
    EXPECT_EQ(SendMessage(control.m_hWnd, EM_GETLINECOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(control.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
}

} // namespace
