#include "platform/ui/EditControl.h"

#include "platform/text/CodePage.h"
#include "platform/text/QtText.h"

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

// The control's text as the widget takes it: each kind of line break becomes
// '\n', which the widget turns into a new block.
QString ToWidgetText(const char* text)
{
    QString result;
    if (!text)
        return result;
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
            result += ToQString(std::string_view(segment));
            result += QLatin1Char('\n');
            segment.clear();
            p += breakLength;
        } else {
            segment.push_back(*p++);
        }
    }
    result += ToQString(std::string_view(segment));
    return result;
}

// The widget's text measured in the control's positions.
class CLineLayout
{
public:
    explicit CLineLayout(const QTextDocument& document)
    {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            m_lines.push_back(Narrow(block.text()));
        if (m_lines.empty())
            m_lines.emplace_back();
    }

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
};

// The widget position of a control position: whole characters only, a
// position inside a double-byte character or a line break goes back to the
// character's start or the line's end.
int WidgetPosition(const QTextDocument& document, const CLineLayout& layout, int position)
{
    position = std::clamp(position, 0, layout.TextLength());
    int line = layout.LineFromPosition(position);
    int column = std::min(position - layout.LineIndex(line), layout.LineLength(line));
    QTextBlock block = document.findBlockByNumber(line);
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
    return layout.LineIndex(block.blockNumber())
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
            QTimer::singleShot(0, this, [this] { ScrollTo(LastTopLine(*m_edit)); });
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
{
    CreateWindowHandle("Edit");
    if (edit)
        m_endKeeper = new CEndKeeper(edit);
}

CEditControl::~CEditControl()
{
    DestroyWindow();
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
        CLineLayout layout(document);
        QTextCursor cursor = edit->textCursor();
        *start = ControlPosition(document, layout, cursor.selectionStart());
        *end = ControlPosition(document, layout, cursor.selectionEnd());
    };
    const auto caretLine = [&] {
        QTextCursor cursor = edit->textCursor();
        return document.findBlock(cursor.selectionStart()).blockNumber();
    };

    switch (message) {
    case WM_SETTEXT:
        edit->setPlainText(ToWidgetText(reinterpret_cast<const char*>(lParam)));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        int count = CopyText(CLineLayout(document).Text(), buffer, wParam - 1);
        buffer[count] = '\0';
        return count;
    }
    case WM_GETTEXTLENGTH:
        return CLineLayout(document).TextLength();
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
            CLineLayout layout(document);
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
        cursor.insertText(ToWidgetText(reinterpret_cast<const char*>(lParam)));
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
        return CLineLayout(document).LineCount();
    case EM_LINEINDEX: {
        CLineLayout layout(document);
        int line = static_cast<int>(wParam);
        if (line == -1)
            line = caretLine();
        if (line < 0 || line >= layout.LineCount())
            return -1;
        return layout.LineIndex(line);
    }
    case EM_LINELENGTH: {
        CLineLayout layout(document);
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
        return CLineLayout(document).LineFromPosition(std::max(position, 0));
    }
    case EM_GETLINE: {
        CLineLayout layout(document);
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
