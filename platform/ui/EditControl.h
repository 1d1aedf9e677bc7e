// A multi-line edit control over a QPlainTextEdit used as it is: a window
// (class "Edit") that answers the edit-control messages with the control's
// own rules, so code written for the edit control counts lines and positions
// as it expects.
//
// - Character positions are byte offsets in the code page 932 text, each line
//   break counting two bytes (CR LF).
// - CR LF and CR CR LF are one line break; a lone CR or LF breaks the line too
//   (the widget cannot show it otherwise).
// - Text that ends with a line break has an empty last line, which counts;
//   an empty control has one line.
//
// Messages answered: WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETREDRAW,
// WM_CLEAR, EM_GETSEL, EM_SETSEL, EM_REPLACESEL, EM_SCROLLCARET,
// EM_LINESCROLL, EM_GETLINECOUNT, EM_LINEINDEX, EM_LINELENGTH,
// EM_LINEFROMCHAR, EM_GETLINE. Once the widget is gone every message gives 0.
//
// A line may reach the widget as several blocks (SetLongestPiece): the
// widget lays a block out whole, all at once, so a line of millions of
// characters would hold the thread for seconds. The view shows such a line
// as one, wrapped where it wraps a line (CPieceJoins). The messages and
// GetSelectedText still see the lines as they were given; EM_REPLACESEL
// inserts whole lines.
//
// The view never scrolls further down than to show the last line at its
// bottom edge, the lines before it above (EM_LINESCROLL stops there), and a
// view that shows its end keeps showing it as it is resized.
#pragma once

#include "platform/window/Wnd.h"

#include <QPointer>
#include <QString>

#include <memory>

class CLineLayout;
class QPlainTextEdit;

class CEditControl : public CWnd
{
public:
    // Creates the window on the calling thread, which must be the widget's.
    explicit CEditControl(QPlainTextEdit* edit);
    ~CEditControl() override;

    QPlainTextEdit* GetWidget() const { return m_edit; }
    QWidget* GetWindowWidget() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Lines of text set or added from now on that are longer than
    // `characters` go to the widget as blocks of at most that many, which
    // grow or shrink by a few rows where the view shows them meet (never
    // past twice that many); 0 (the start) gives every line a block of its
    // own.
    void SetLongestPiece(int characters);
    // Adds the text at the end, going on with the last line, without moving
    // the caret and as a change that cannot be undone (the undo history is
    // emptied).
    void AddTextAtEnd(const char* text);
    // The selection as a copy gives it: the lines as they were given,
    // separated by '\n'.
    QString GetSelectedText() const;

private:
    // The widget's text in the control's lines, made again after a change
    // of the text only: a find in a large text asks for it several times.
    const CLineLayout& Layout();

    QPointer<QPlainTextEdit> m_edit;
    // Goes with the widget.
    QPointer<QObject> m_endKeeper;
    int m_longestPiece = 0;
    // Goes with the widget; made with the first pieces.
    QPointer<QObject> m_pieceJoins;
    std::unique_ptr<CLineLayout> m_layout;
    // Set by the widget's document when its text changes.
    std::shared_ptr<bool> m_layoutStale;
};
