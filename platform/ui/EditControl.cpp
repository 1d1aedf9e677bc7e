#include "platform/ui/EditControl.h"

#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"
#include "platform/ui/PieceJoins.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBreakBytes = 2;

std::string Narrow(const QString& text)
{
    return Utf16ToCp932(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

// A block that goes on with the line of the block before it: a piece of a
// line too long to be one block.
constexpr int kPieceOfLine = 1;

bool ContinuesLine(const QTextBlock& block)
{
    return block.userState() == kPieceOfLine;
}

// The control's text as the widget takes it: each kind of line break becomes
// '\n', which the widget turns into a new block. With `longest` > 0 a line
// longer than that many characters is broken into blocks too, after a blank
// within the piece's last quarter where there is one; `pieces` gets the
// numbers (counted in the text) of the blocks that go on with a line.
QString ToWidgetText(const char* text, int longest, std::vector<int>* pieces)
{
    QString result;
    if (!text)
        return result;
    int blocks = 0;
    const auto addLine = [&](const std::string& line) {
        const QString whole = ToQString(std::string_view(line));
        QStringView rest(whole);
        while (longest > 0 && rest.size() > longest) {
            qsizetype cut = longest;
            for (qsizetype blank = longest; blank > longest - longest / 4; --blank) {
                if (rest.at(blank - 1) == QLatin1Char(' ')
                    || rest.at(blank - 1) == QLatin1Char('\t')) {
                    cut = blank;
                    break;
                }
            }
            if (cut > 1 && rest.at(cut - 1).isHighSurrogate())
                --cut;
            result += rest.left(cut);
            result += QLatin1Char('\n');
            rest = rest.mid(cut);
            pieces->push_back(++blocks);
        }
        result += rest;
    };
    std::string segment;
    for (const char* p = text; *p;) {
        std::size_t breakLength = 0;
        if (std::strncmp(p, "\r\r\n", 3) == 0)
            breakLength = 3;
        else if (std::strncmp(p, "\r\n", 2) == 0)
            breakLength = 2;
        else if (*p == '\r' || *p == '\n')
            breakLength = 1;
        if (breakLength) {
            addLine(segment);
            result += QLatin1Char('\n');
            ++blocks;
            segment.clear();
            p += breakLength;
        } else {
            segment.push_back(*p++);
        }
    }
    addLine(segment);
    return result;
}

// Marks the blocks from `first` on that go on with a line (`pieces`
// counted from `first`).
void MarkPieces(QTextDocument& document, int first, const std::vector<int>& pieces)
{
    for (int piece : pieces)
        document.findBlockByNumber(first + piece).setUserState(kPieceOfLine);
}

} // namespace

// The widget's text measured in the control's positions: a line is a block
// with the pieces that go on with it.
class CLineLayout
{
public:
    explicit CLineLayout(const QTextDocument& document)
    {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (ContinuesLine(block) && !m_lines.empty()) {
                m_blockColumns.push_back(static_cast<int>(m_lines.back().size()));
                m_lines.back() += Narrow(block.text());
            } else {
                m_firstBlocks.push_back(block.blockNumber());
                m_blockColumns.push_back(0);
                m_lines.push_back(Narrow(block.text()));
            }
        }
        if (m_lines.empty()) {
            m_lines.emplace_back();
            m_firstBlocks.push_back(0);
            m_blockColumns.push_back(0);
        }
    }

    // The line a block belongs to.
    int LineOfBlock(int block) const
    {
        const auto next = std::upper_bound(m_firstBlocks.begin(), m_firstBlocks.end(), block);
        return static_cast<int>(next - m_firstBlocks.begin()) - 1;
    }
    int FirstBlock(int line) const { return m_firstBlocks[static_cast<std::size_t>(line)]; }
    // Where a block starts in its line, in bytes.
    int BlockColumn(int block) const { return m_blockColumns[static_cast<std::size_t>(block)]; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    const std::string& Line(int line) const { return m_lines[static_cast<std::size_t>(line)]; }
    int LineLength(int line) const { return static_cast<int>(Line(line).size()); }

    int LineIndex(int line) const
    {
        int offset = 0;
        for (int i = 0; i < line; ++i)
            offset += LineLength(i) + kBreakBytes;
        return offset;
    }

    int TextLength() const { return LineIndex(LineCount() - 1) + LineLength(LineCount() - 1); }

    // The line holding a position; a position inside a line break belongs to
    // the line it ends, one past the text to the last line.
    int LineFromPosition(int position) const
    {
        int start = 0;
        for (int line = 0; line < LineCount(); ++line) {
            int next = start + LineLength(line) + kBreakBytes;
            if (position < next)
                return line;
            start = next;
        }
        return LineCount() - 1;
    }

    std::string Text() const
    {
        std::string text;
        for (int line = 0; line < LineCount(); ++line) {
            if (line > 0)
                text += "\r\n";
            text += Line(line);
        }
        return text;
    }

private:
    std::vector<std::string> m_lines;
    std::vector<int> m_firstBlocks;
    std::vector<int> m_blockColumns;
};

namespace {

// The widget position of a control position: whole characters only, a
// position inside a double-byte character or a line break goes back to the
// character's start or the line's end. A position where a piece of a line
// starts is at that piece's start.
int WidgetPosition(const QTextDocument& document, const CLineLayout& layout, int position)
{
    position = std::clamp(position, 0, layout.TextLength());
    int line = layout.LineFromPosition(position);
    int column = std::min(position - layout.LineIndex(line), layout.LineLength(line));
    QTextBlock block = document.findBlockByNumber(layout.FirstBlock(line));
    while (block.next().isValid() && ContinuesLine(block.next())
        && layout.BlockColumn(block.next().blockNumber()) <= column)
        block = block.next();
    column -= layout.BlockColumn(block.blockNumber());
    const QString text = block.text();
    int bytes = 0;
    qsizetype index = 0;
    while (index < text.size()) {
        qsizetype units = text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
        int width = static_cast<int>(Narrow(text.mid(index, units)).size());
        if (bytes + width > column)
            break;
        bytes += width;
        index += units;
    }
    return block.position() + static_cast<int>(index);
}

int ControlPosition(const QTextDocument& document, const CLineLayout& layout, int widgetPosition)
{
    QTextBlock block = document.findBlock(widgetPosition);
    if (!block.isValid())
        return layout.TextLength();
    int column = widgetPosition - block.position();
    return layout.LineIndex(layout.LineOfBlock(block.blockNumber()))
        + layout.BlockColumn(block.blockNumber())
        + static_cast<int>(Narrow(block.text().left(column)).size());
}

int CopyText(const std::string& text, char* buffer, std::size_t room)
{
    std::size_t count = std::min(text.size(), room);
    std::memcpy(buffer, text.data(), count);
    return static_cast<int>(count);
}

// The first visual line to show for the last line to reach the view's
// bottom edge, the lines before it filling the view above. The widget's own
// scroll range ends where its lines show whole, leaving the rest of the view
// empty below the last one: a log ending in its empty line would show its
// newest entry at the top of an otherwise blank view.
int LastTopLine(QPlainTextEdit& edit)
{
    const int height = edit.viewport()->height();
    QTextDocument& document = *edit.document();
    QAbstractTextDocumentLayout& layout = *document.documentLayout();
    qreal shown = 0;
    for (QTextBlock block = document.lastBlock(); block.isValid(); block = block.previous()) {
        // Lays the block out when it has not been yet.
        layout.blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int line = lines ? lines->lineCount() - 1 : -1; line >= 0; --line) {
            shown += std::ceil(lines->lineAt(line).height());
            if (shown >= height)
                return block.firstLineNumber() + line;
        }
    }
    return 0;
}

// Keeps a view that shows its last line at the bottom edge there while the
// view is resized, as the widget keeps a view scrolled to its end: a log
// written before its bar had its size, or whose bar the user makes taller,
// still shows its newest lines.
class CEndKeeper : public QObject
{
public:
    explicit CEndKeeper(QPlainTextEdit* edit)
        : QObject(edit)
        , m_edit(edit)
    {
        edit->viewport()->installEventFilter(this);
        connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (!m_scrolling)
                m_endShown = ShowsEnd();
        });
    }

    // A new text shows from its start: a view that was at its end (a
    // page's source after another, a comment) does not go to the new text's
    // end when it is resized. An emptied view (a cleared log) stays at its end.
    void TextSet(bool empty) { m_endShown = empty; }

    // Scrolls the view by `lines` visual lines, never past the line at
    // which the last line reaches the bottom edge.
    void ScrollBy(int lines)
    {
        QScrollBar* bar = m_edit->verticalScrollBar();
        ScrollTo(std::clamp(bar->value() + lines, 0, std::max(LastTopLine(*m_edit), 0)));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget lays the view out after this filter: the view comes
        // back to its end once that is done.
        if (event->type() == QEvent::Resize && watched == m_edit->viewport() && m_endShown)
            QTimer::singleShot(0, this, [this] {
                if (m_endShown)
                    ScrollTo(LastTopLine(*m_edit));
            });
        return QObject::eventFilter(watched, event);
    }

private:
    bool ShowsEnd() const { return m_edit->verticalScrollBar()->value() >= LastTopLine(*m_edit); }

    void ScrollTo(int line)
    {
        m_scrolling = true;
        m_edit->verticalScrollBar()->setValue(line);
        m_scrolling = false;
        m_endShown = ShowsEnd();
    }

    QPlainTextEdit* m_edit;
    bool m_endShown = true;
    bool m_scrolling = false;
};

} // namespace

CEditControl::CEditControl(QPlainTextEdit* edit)
    : m_edit(edit)
    , m_layoutStale(std::make_shared<bool>(true))
{
    CreateWindowHandle("Edit");
    if (edit) {
        m_endKeeper = new CEndKeeper(edit);
        // Also after this object has gone, with the widget.
        QObject::connect(edit->document(), &QTextDocument::contentsChanged, edit,
            [stale = m_layoutStale] { *stale = true; });
    }
}

CEditControl::~CEditControl()
{
    DestroyWindow();
}

const CLineLayout& CEditControl::Layout()
{
    if (*m_layoutStale || !m_layout) {
        m_layout = std::make_unique<CLineLayout>(*m_edit->document());
        *m_layoutStale = false;
    }
    return *m_layout;
}

QWidget* CEditControl::GetWindowWidget() const
{
    return m_edit;
}

LRESULT CEditControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    QPlainTextEdit* edit = m_edit;
    if (!edit)
        return CWnd::WindowProc(message, wParam, lParam);
    QTextDocument& document = *edit->document();
    const auto selection = [&](int* start, int* end) {
        const CLineLayout& layout = Layout();
        QTextCursor cursor = edit->textCursor();
        *start = ControlPosition(document, layout, cursor.selectionStart());
        *end = ControlPosition(document, layout, cursor.selectionEnd());
    };
    const auto caretLine = [&] {
        QTextCursor cursor = edit->textCursor();
        const QTextBlock caret = document.findBlock(cursor.selectionStart());
        int line = caret.blockNumber();
        for (QTextBlock block = caret; block.isValid(); block = block.previous()) {
            if (ContinuesLine(block))
                --line;
        }
        return line;
    };

    switch (message) {
    case WM_SETTEXT: {
        std::vector<int> pieces;
        edit->setPlainText(
            ToWidgetText(reinterpret_cast<const char*>(lParam), m_longestPiece, &pieces));
        MarkPieces(document, 0, pieces);
        if (m_endKeeper) {
            const auto* text = reinterpret_cast<const char*>(lParam);
            static_cast<CEndKeeper*>(m_endKeeper.data())->TextSet(!text || !*text);
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        int count = CopyText(Layout().Text(), buffer, wParam - 1);
        buffer[count] = '\0';
        return count;
    }
    case WM_GETTEXTLENGTH:
        return Layout().TextLength();
    case WM_SETREDRAW:
        edit->setUpdatesEnabled(wParam != 0);
        if (wParam)
            edit->viewport()->update();
        return 0;
    case WM_CLEAR: {
        QTextCursor cursor = edit->textCursor();
        cursor.removeSelectedText();
        edit->setTextCursor(cursor);
        return 0;
    }
    case EM_GETSEL: {
        int start, end;
        selection(&start, &end);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        return static_cast<LRESULT>(MAKELONG(
            static_cast<WORD>(std::min(start, 0xFFFF)), static_cast<WORD>(std::min(end, 0xFFFF))));
    }
    case EM_SETSEL: {
        int start = static_cast<int>(wParam);
        int end = static_cast<int>(lParam);
        QTextCursor cursor = edit->textCursor();
        if (start == -1) {
            cursor.clearSelection();
        } else {
            const CLineLayout& layout = Layout();
            if (end < 0)
                end = layout.TextLength();
            cursor.setPosition(WidgetPosition(document, layout, start));
            cursor.setPosition(WidgetPosition(document, layout, end), QTextCursor::KeepAnchor);
        }
        edit->setTextCursor(cursor);
        return 0;
    }
    case EM_REPLACESEL: {
        QTextCursor cursor = edit->textCursor();
        bool undo = document.isUndoRedoEnabled();
        // A change that cannot be undone empties the undo history, as the
        // control keeps one level of it.
        if (!wParam)
            document.setUndoRedoEnabled(false);
        std::vector<int> pieces;
        cursor.insertText(ToWidgetText(reinterpret_cast<const char*>(lParam), 0, &pieces));
        if (!wParam && undo)
            document.setUndoRedoEnabled(true);
        edit->setTextCursor(cursor);
        return 0;
    }
    case EM_SCROLLCARET:
        edit->ensureCursorVisible();
        return TRUE;
    case EM_LINESCROLL:
        if (m_endKeeper)
            static_cast<CEndKeeper*>(m_endKeeper.data())->ScrollBy(static_cast<int>(lParam));
        return TRUE;
    case EM_GETLINECOUNT:
        return Layout().LineCount();
    case EM_LINEINDEX: {
        const CLineLayout& layout = Layout();
        int line = static_cast<int>(wParam);
        if (line == -1)
            line = caretLine();
        if (line < 0 || line >= layout.LineCount())
            return -1;
        return layout.LineIndex(line);
    }
    case EM_LINELENGTH: {
        const CLineLayout& layout = Layout();
        int position = static_cast<int>(wParam);
        if (position == -1) {
            // The unselected characters of the lines that hold the selection.
            int start, end;
            selection(&start, &end);
            int first = layout.LineFromPosition(start);
            int last = layout.LineFromPosition(end);
            int before = start - layout.LineIndex(first);
            int after = layout.LineIndex(last) + layout.LineLength(last) - end;
            return std::max(before, 0) + std::max(after, 0);
        }
        if (position < 0 || position > layout.TextLength())
            return 0;
        return layout.LineLength(layout.LineFromPosition(position));
    }
    case EM_LINEFROMCHAR: {
        int position = static_cast<int>(wParam);
        if (position == -1)
            return caretLine();
        return Layout().LineFromPosition(std::max(position, 0));
    }
    case EM_GETLINE: {
        const CLineLayout& layout = Layout();
        int line = static_cast<int>(wParam);
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || line < 0 || line >= layout.LineCount())
            return 0;
        WORD room;
        std::memcpy(&room, buffer, sizeof room);
        return CopyText(layout.Line(line), buffer, room);
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CEditControl::SetLongestPiece(int characters)
{
    m_longestPiece = std::max(characters, 0);
    if (m_longestPiece > 0 && m_edit && !m_pieceJoins)
        m_pieceJoins = new CPieceJoins(m_edit, kPieceOfLine, m_longestPiece);
}

void CEditControl::AddTextAtEnd(const char* text)
{
    QPlainTextEdit* edit = m_edit;
    if (!edit || !text || !*text)
        return;
    QTextDocument& document = *edit->document();
    std::vector<int> pieces;
    QString added = ToWidgetText(text, m_longestPiece, &pieces);
    // Broken into pieces, a line's text goes on in a piece of its own: the
    // last block is never laid out again, however long the line grows.
    int first = document.blockCount() - 1;
    if (m_longestPiece > 0 && !added.startsWith(QLatin1Char('\n'))
        && !document.lastBlock().text().isEmpty()) {
        added.prepend(QLatin1Char('\n'));
        pieces.insert(pieces.begin(), 0);
        ++first;
    }
    // Positions, not a cursor: a cursor moves with the text.
    const int anchor = edit->textCursor().anchor();
    const int position = edit->textCursor().position();
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    // As a change that cannot be undone, it empties the undo history.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    end.insertText(added);
    document.setUndoRedoEnabled(undo);
    MarkPieces(document, first, pieces);
    // A caret at the end would have moved with the text.
    if (edit->textCursor().anchor() != anchor || edit->textCursor().position() != position) {
        QTextCursor kept(&document);
        kept.setPosition(anchor);
        kept.setPosition(position, QTextCursor::KeepAnchor);
        edit->setTextCursor(kept);
    }
}

QString CEditControl::GetSelectedText() const
{
    QPlainTextEdit* edit = m_edit;
    if (!edit)
        return QString();
    const QTextCursor cursor = edit->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QString text;
    const QTextDocument& document = *edit->document();
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start && !ContinuesLine(block))
            text += QLatin1Char('\n');
        const int from = std::max(start - block.position(), 0);
        const int to = std::min(end - block.position(), block.length() - 1);
        text += QStringView(block.text()).mid(from, to - from);
    }
    return text;
}
