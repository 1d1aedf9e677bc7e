#include "platform/ui/PieceJoins.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

namespace {

// The text width a block's end was put at a row's end for.
class CJoinedAt : public QTextBlockUserData
{
public:
    explicit CJoinedAt(qreal width)
        : width(width)
    {
    }
    qreal width;
};

qreal JoinedWidth(const QTextBlock& block)
{
    const auto* joined = dynamic_cast<const CJoinedAt*>(block.userData());
    return joined ? joined->width : -1;
}

// Where each row starts in a text laid out as the view lays out a block.
std::vector<int> RowStarts(const QString& text, const QTextDocument& document, qreal width)
{
    QTextLayout layout(text, document.defaultFont());
    layout.setTextOption(document.defaultTextOption());
    layout.beginLayout();
    std::vector<int> starts;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        starts.push_back(row.textStart());
    }
    layout.endLayout();
    return starts;
}

} // namespace

CPieceJoins::CPieceJoins(QPlainTextEdit* edit, int pieceState, int longest)
    : QObject(edit)
    , m_edit(edit)
    , m_pieceState(pieceState)
    , m_longest(longest)
{
    edit->viewport()->installEventFilter(this);
}

bool CPieceJoins::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == m_edit->viewport())
        JoinShown();
    return QObject::eventFilter(watched, event);
}

bool CPieceJoins::ContinuesLine(const QTextBlock& block) const
{
    return block.isValid() && block.userState() == m_pieceState;
}

void CPieceJoins::JoinShown()
{
    QPlainTextEdit& edit = *m_edit;
    QTextDocument& document = *edit.document();
    // The view wraps its blocks at its width, less the document's margins.
    if (m_joining || edit.lineWrapMode() != QPlainTextEdit::WidgetWidth
        || edit.viewport()->width() <= 0)
        return;
    const qreal width = edit.viewport()->width() - 2 * document.documentMargin();
    m_joining = true;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    // Each join moved lays the rows below it out anew: the shown blocks are
    // looked for again, a few pieces at most.
    const int bottom = edit.viewport()->height();
    for (bool moved = true; moved;) {
        moved = false;
        for (QTextBlock block = edit.cursorForPosition(QPoint(0, 0)).block(); block.isValid();
             block = block.next()) {
            if (edit.cursorRect(QTextCursor(block)).top() >= bottom)
                break;
            const bool stale = ContinuesLine(block.next()) && JoinedWidth(block) != width;
            if ((stale || block.length() - 1 > 2 * m_longest) && Join(block, width)) {
                moved = true;
                break;
            }
        }
    }
    document.setUndoRedoEnabled(undo);
    m_joining = false;
}

// A join moves as a block's end: the text stays where it was, and with it
// the view's selection.
bool CPieceJoins::Join(const QTextBlock& block, qreal width)
{
    QTextDocument& document = *m_edit->document();
    const QString text = block.text();
    const int start = block.position();
    const int end = start + static_cast<int>(text.size());
    if (CutLong(start, width))
        return true;
    if (!ContinuesLine(block.next()))
        return false;
    const std::vector<int> starts = RowStarts(text, document, width);
    const int lastRow = starts.empty() ? 0 : starts.back();
    QTextCursor cursor(&document);
    if (lastRow == 0) {
        // A row longer than the longest piece holds more than a block may:
        // the join stays where it is, a break the view shows inside the row.
        if (text.size() + block.next().text().size() > 2 * m_longest) {
            document.findBlock(start).setUserData(new CJoinedAt(width));
            return false;
        }
        // One row short of the width: the next piece goes on in this one,
        // which starts what it started before (a line, or a piece of one):
        // the block left by the merge would take the next piece's mark.
        const int state = block.userState();
        cursor.setPosition(end);
        cursor.deleteChar();
        QTextBlock merged = document.findBlock(start);
        merged.setUserState(state);
        merged.setUserData(nullptr);
        return true;
    }
    // The last row goes on in the next piece, which wraps from there.
    cursor.setPosition(start + lastRow);
    cursor.insertBlock();
    cursor.setPosition(end + 1);
    cursor.deleteChar();
    QTextBlock joined = document.findBlock(start);
    joined.setUserData(new CJoinedAt(width));
    QTextBlock next = joined.next();
    next.setUserState(m_pieceState);
    next.setUserData(nullptr);
    // Shown or not, no piece grows past its bound.
    CutLong(next.position(), width);
    return true;
}

bool CPieceJoins::CutLong(int position, qreal width)
{
    QTextDocument& document = *m_edit->document();
    const QTextBlock block = document.findBlock(position);
    const QString text = block.text();
    if (text.size() <= 2 * m_longest)
        return false;
    // Cut at the row that holds its longest size.
    int cut = 0;
    for (int row : RowStarts(text, document, width)) {
        if (row > 0 && row <= m_longest)
            cut = row;
    }
    if (cut == 0)
        return false;
    const int start = block.position();
    QTextCursor cursor(&document);
    cursor.setPosition(start + cut);
    cursor.insertBlock();
    document.findBlock(start + cut + 1).setUserState(m_pieceState);
    document.findBlock(start).setUserData(new CJoinedAt(width));
    return true;
}
