// The rows a wrapping text view shows of a long line that starts its text
// and reaches it in pieces (blocks whose user state is 1 go on with the
// line of the block before them), and the rows the view would show of the
// line laid out whole: where they differ, a piece ends where the view does
// not wrap the line.
#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <utility>
#include <vector>

namespace testenv {

// Each row as where it starts in the line and how many characters it holds.
using Rows = std::vector<std::pair<int, int>>;

// The rows of the line the view shows once it has painted.
inline Rows RowsShownIn(QPlainTextEdit& view)
{
    view.viewport()->repaint();
    Rows rows;
    const int bottom = view.viewport()->height();
    for (QTextBlock block = view.cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        const int top = view.cursorRect(QTextCursor(block)).top();
        if (top >= bottom || !block.layout() || (block.blockNumber() > 0 && block.userState() != 1))
            break;
        // The line's text is the blocks' text without their ends.
        const int start = block.position() - block.blockNumber();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine row = block.layout()->lineAt(i);
            const qreal y = top + row.y() - block.layout()->lineAt(0).y();
            if (y + row.height() > 0 && y < bottom)
                rows.emplace_back(start + row.textStart(), row.textLength());
        }
    }
    return rows;
}

// As many rows as `shown` holds of the line laid out whole from the first
// row shown, at the view's width.
inline Rows RowsOfTheWholeLine(QPlainTextEdit& view, const QString& line, const Rows& shown)
{
    if (shown.empty())
        return Rows();
    QTextDocument& document = *view.document();
    const int from = shown.front().first;
    QTextLayout whole(line.mid(from, 20000), document.defaultFont());
    whole.setTextOption(document.defaultTextOption());
    whole.beginLayout();
    Rows rows;
    for (QTextLine row = whole.createLine(); row.isValid(); row = whole.createLine()) {
        row.setLineWidth(view.viewport()->width() - 2 * document.documentMargin());
        if (rows.size() < shown.size())
            rows.emplace_back(from + row.textStart(), row.textLength());
    }
    whole.endLayout();
    return rows;
}

} // namespace testenv
