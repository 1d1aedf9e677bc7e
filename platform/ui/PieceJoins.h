// Where the pieces of a long line meet in a view that wraps its lines. The
// view lays out a block whole and starts each block on a line of its own, so
// a line too long to be one block goes to it as several; where one piece
// ends inside a row, the next would start a row of its own and the view
// would show a break the text does not have. Before the view paints, each
// join it shows moves to where the view wraps the line there: the end of a
// piece's last full row. The rest of that row goes to the start of the next
// piece, which then wraps from there as the whole line would; a join the
// view does not show waits until it does, so a resize or a scroll costs a
// few pieces' layout, not the line's. In rows longer than two pieces, joins
// stay inside rows: no block grows past that. Only pieces of one line meet;
// a line's start stays a block's.
#pragma once

#include <QObject>

class QPlainTextEdit;
class QTextBlock;

class CPieceJoins : public QObject
{
public:
    // `pieceState` is the user state of a block that goes on with the line
    // of the block before it; a piece that grows past twice `longest`
    // characters is cut at a row's start.
    CPieceJoins(QPlainTextEdit* edit, int pieceState, int longest);

    // Moves the joins the view shows now.
    void JoinShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ContinuesLine(const QTextBlock& block) const;
    // Puts the block's end where the view wraps the line, or cuts a block
    // grown too long at a row's start; false when nothing changed.
    bool Join(const QTextBlock& block, qreal width);
    // Cuts the block at `position`, grown past twice the longest piece by
    // the rows of the pieces before it, at a row's start.
    bool CutLong(int position, qreal width);

    QPlainTextEdit* m_edit;
    int m_pieceState;
    int m_longest;
    bool m_joining = false;
};
