// What a multi-line text view shows a person: its lines that reach into
// the view, top to bottom, each with whether it shows whole, and whether
// the last line reaches the view's bottom edge (no blank band below the
// text).
#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

namespace testenv {

struct ShownLines
{
    std::vector<std::string> lines;
    std::vector<bool> whole;
    bool endAtBottom = false;

    // "[first][second]...", for a failure's message.
    std::string Describe() const
    {
        std::string text;
        for (const std::string& line : lines)
            text += "[" + line + "]";
        return text;
    }
};

inline ShownLines LinesShownIn(QPlainTextEdit& edit)
{
    ShownLines shown;
    const int height = edit.viewport()->height();
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const QRect line = edit.cursorRect(QTextCursor(block));
        if (line.bottom() < 0 || line.top() >= height)
            continue;
        shown.lines.push_back(block.text().toStdString());
        shown.whole.push_back(line.top() >= 0 && line.bottom() < height);
        // The caret's rectangle may end a pixel or two above the line's.
        if (block == edit.document()->lastBlock())
            shown.endAtBottom = line.bottom() >= height - 2;
    }
    return shown;
}

} // namespace testenv
