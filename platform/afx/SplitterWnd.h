// The class library's static splitter on QSplitter: a grid of panes, one
// row of columns or one column of rows (what the program's windows use), in
// which views or further splitters sit. Pane (row, col) carries the
// identifier AFX_IDW_PANE_FIRST + row * 16 + col.
//
// As in the class library every pane but the last has an ideal size and the
// last takes the rest, also when the splitter grows or shrinks. A widget has
// its real size only once it shows, so the ideal sizes given before are
// applied then; a size may be given as a share of the splitter's length.
// Each pane holds the size it was given or the user left it at; a splitter
// too small for those sizes shows them in proportion and gives them back
// once it is large enough again.
#pragma once

#include "platform/afx/AfxRes.h"
#include "platform/window/Wnd.h"

#include <QSplitter>

#include <functional>
#include <map>
#include <vector>

class CView;
struct CCreateContext;
struct SIZE;

class CSplitterWnd : public QSplitter, public CWnd
{
public:
    CSplitterWnd();
    QWidget* GetWindowWidget() const override { return const_cast<CSplitterWnd*>(this); }

    // `rows` rows of one column or one row of `cols` columns, as a child of
    // `parent` (a frame, or a pane of another splitter) with the pane id
    // `id`. FALSE for any other shape.
    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
        UINT id = AFX_IDW_PANE_FIRST);
    // A view of the factory in the pane, with an initial width (columns) or
    // height (rows) from `size`.
    BOOL CreateView(int row, int col, const std::function<CView*()>& viewClass, SIZE size,
        CCreateContext* context);
    // Another window (a frame with views of its own) in the empty pane, with
    // the initial width (columns) or height (rows) of `size`; the splitter
    // owns it from then on.
    BOOL AddPane(int row, int col, QWidget* pane, SIZE size);
    // Marks a pane that holds another splitter (made with this one as parent).
    UINT IdFromRowCol(int row, int col) const;
    // The view or splitter in the pane; null for an empty pane.
    CWnd* GetPane(int row, int col) const;
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_cols; }

    // The current and minimum size of a row or column.
    void GetRowInfo(int row, int& current, int& minimum) const;
    void GetColumnInfo(int col, int& current, int& minimum) const;
    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int col, int ideal, int minimum);
    // An ideal size that is a share (0 to 1) of the splitter's length once
    // the splitter has its real size; afterwards, that share of the length
    // it has at the call.
    void SetRowShare(int row, double share);
    void SetColumnShare(int col, double share);
    // The size along the splitter that the user left the pane at: its
    // current size, or, while the splitter is too small for the sizes the
    // panes hold and shows them in proportion, or while the pane is out of
    // the shape, the size it holds. -1 when `pane` is not one of the
    // splitter's, or has no size yet.
    int GetHeldSize(const QWidget* pane) const;
    // Whether the ideal sizes were applied to a real size.
    bool HasRealSize() const { return m_realSize; }
    // Lays the panes of the shape out again from the sizes they hold.
    void RecalcLayout();

    // The pane of the frame's active view when it is in this splitter.
    CWnd* GetActivePane(int* row = nullptr, int* col = nullptr) const;
    void SetActivePane(int row, int col);
    // Moves to the next (or previous) pane that shows a view, through
    // nested splitters and past hidden panes, round to the first.
    virtual void ActivateNext(BOOL previous = FALSE);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The index in the QSplitter of pane (row, col) of the current shape; -1
    // outside it.
    int Index(int row, int col) const;
    // The splitter's length along its panes.
    int Length() const;
    // The ideal size of a pane in pixels for a splitter of `length`; -1 for
    // a pane without one.
    int IdealSize(const QWidget* pane, int length) const;
    // Only the last pane of the shape grows and shrinks with the splitter.
    void UpdateStretch();
    // Makes the pane hold the size, as a pane leaving the shape does with
    // the size it had; it comes back at it.
    void HoldSize(const QWidget* pane, int size) { m_held[pane] = size; }
    // Puts the pane in the place of the placeholder at `index`.
    void TakePane(int index, QWidget* pane);
    // The views of the splitter's panes in row-major order, nested ones
    // in place; hidden panes are left out.
    std::vector<CView*> VisibleViews() const;

    // The current shape; a derived splitter may lay panes beyond it.
    int m_rows = 0;
    int m_cols = 0;
    std::vector<int> m_minimum;

private:
    struct Ideal
    {
        int pixels = -1;
        double share = -1;
    };
    void SetIdeal(int index, Ideal ideal, int minimum);
    // Gives every pane of the shape but the last its ideal size and the
    // last the rest, when the splitter shows with a real size. Where the
    // ideal sizes do not fit, the panes hold them and show in proportion.
    void ApplyIdealSizes();
    // Before the first real size, and while a pane's size is a share the
    // user has not changed, the sizes follow the splitter's length.
    bool SharesFollowLength() const;
    // The panes of the shape hold the sizes they have now.
    void Anchor();
    // Smaller than the sizes the panes hold, the splitter shows them in
    // proportion; larger, the panes before the last have them and the last
    // takes the rest.
    void FitToLength();
    // The least size along the splitter that the pane shows at.
    int LeastSize(int index) const;
    // The room the panes of the shape take without their handles, and the
    // room they hold; -1 for the latter when a pane holds no size.
    int Room() const;
    int HeldRoom() const;

    // Keyed by pane, which keeps its sizes while a derived splitter moves it.
    std::map<const QWidget*, Ideal> m_ideals;
    std::map<const QWidget*, int> m_held;
    bool m_realSize = false;
    // First laid out too small for them, the panes hold sizes nobody has
    // seen together, the last only the least it shows at.
    bool m_heldUnseen = false;
};
