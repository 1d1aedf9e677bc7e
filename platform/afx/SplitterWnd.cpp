/*
 * Lays out a static splitter's panes on a QSplitter. CreateStatic fills the shape with placeholder
 * widgets, which CreateView, AddPane or a nested splitter's CreateStatic replace through TakePane;
 * only the last pane of the shape stretches. Ideal sizes, in pixels or as shares of the length,
 * wait in m_ideals until the splitter shows with a length; ApplyIdealSizes then applies them and
 * sets m_realSize. From then on m_held keeps each pane's size: Anchor records what is on screen,
 * and FitToLength scales those sizes down in a smaller room and restores them in a larger one.
 */
#include "platform/afx/SplitterWnd.h"

#include "platform/afx/FrameWnd.h"
#include "platform/afx/View.h"

#include <QLayout>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

CSplitterWnd::CSplitterWnd()
{
    // A handle drag never collapses a pane to zero.
    setChildrenCollapsible(false);
    // Moved by the user, the panes keep the sizes they were given.
    QObject::connect(this, &QSplitter::splitterMoved, this, [this] {
        // A drag turns each shown pane's ideal into its current pixel size, dropping any share, so
        // SharesFollowLength becomes false and later resizes go through FitToLength; hidden panes
        // keep their ideals.
        const QList<int> current = sizes();
        for (int i = 0; i < count(); ++i) {
            if (!widget(i)->isHidden())
                m_ideals[widget(i)] = Ideal {current.value(i), -1};
        }
        Anchor();
    });
}

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    // Only one row or one column is accepted: a 2 x 3 grid, a second call or a null parent fails.
    if (!parent || GetSafeHwnd() || rows < 1 || cols < 1 || (rows > 1 && cols > 1))
        return FALSE;
    QWidget* parentWidget = parent->GetWindowWidget();
    if (!parentWidget || !CreateWindowHandle("AfxFrameOrView"))
        return FALSE;
    m_rows = rows;
    m_cols = cols;
    // One minimum per pane of the shape, each 0 until SetRowInfo or SetColumnInfo sets it.
    m_minimum.assign(static_cast<std::size_t>(rows * cols), 0);
    setOrientation(cols > 1 ? Qt::Horizontal : Qt::Vertical);
    SetDlgCtrlID(static_cast<int>(id));
    // Placeholders are plain widgets, so GetPane finds no CWnd in them and the pane reads as
    // empty.
    for (int i = 0; i < rows * cols; ++i)
        addWidget(new QWidget);
    UpdateStretch();
    if (auto* outer = dynamic_cast<CSplitterWnd*>(parent)) {
        // A splitter inside a pane of another one takes that pane's place.
        int pane = static_cast<int>(id - AFX_IDW_PANE_FIRST);
        int index = outer->Index(pane / 16, pane % 16);
        if (index < 0)
            return FALSE;
        outer->TakePane(index, this);
    } else {
        // A parent without a layout gets one with no margins, so the splitter fills it.
        if (!parentWidget->layout()) {
            auto* layout = new QVBoxLayout(parentWidget);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        parentWidget->layout()->addWidget(this);
    }
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

int CSplitterWnd::Index(int row, int col) const
{
    // Row-major order: in a row of 3 columns, (0, 2) is index 2, and any cell outside the shape
    // gives -1.
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return -1;
    return row * m_cols + col;
}

BOOL CSplitterWnd::CreateView(
    int row, int col, const std::function<CView*()>& viewClass, SIZE size, CCreateContext* context)
{
    int index = Index(row, col);
    if (index < 0 || !viewClass || GetPane(row, col))
        return FALSE;
    CView* view = viewClass();
    if (!view)
        return FALSE;
    // A view that failed to create never reaches the splitter, so it is deleted here.
    if (!view->Create(this, IdFromRowCol(row, col), context)) {
        delete view;
        return FALSE;
    }
    return AddPane(row, col, view, size);
}

BOOL CSplitterWnd::AddPane(int row, int col, QWidget* pane, SIZE size)
{
    const int index = Index(row, col);
    if (index < 0 || !pane || GetPane(row, col))
        return FALSE;
    TakePane(index, pane);
    // Only the size along the splitter is used: cx for a row of columns, cy for a column of rows,
    // and the minimum becomes 0.
    if (m_cols > 1)
        SetColumnInfo(col, size.cx, 0);
    else
        SetRowInfo(row, size.cy, 0);
    return TRUE;
}

void CSplitterWnd::TakePane(int index, QWidget* pane)
{
    QWidget* placeholder = widget(index);
    // A child of the splitter already: moved from the end to its place.
    pane->setParent(this);
    insertWidget(index, pane);
    // The placeholder's map entries go with it, so a widget later allocated at the same address
    // does not inherit its sizes.
    if (placeholder != pane) {
        m_ideals.erase(placeholder);
        m_held.erase(placeholder);
        delete placeholder;
    }
    UpdateStretch();
}

int CSplitterWnd::Length() const
{
    return orientation() == Qt::Horizontal ? width() : height();
}

int CSplitterWnd::IdealSize(const QWidget* pane, int length) const
{
    const auto found = m_ideals.find(pane);
    if (found == m_ideals.end())
        return -1;
    // A share becomes pixels of the given length: 0.25 of 800 is 200.
    if (found->second.share >= 0)
        return static_cast<int>(length * found->second.share);
    return found->second.pixels;
}

void CSplitterWnd::UpdateStretch()
{
    const int last = m_rows * m_cols - 1;
    // Panes laid beyond the shape get 0 as well.
    for (int i = 0; i < count(); ++i)
        setStretchFactor(i, i == last ? 1 : 0);
}

void CSplitterWnd::SetIdeal(int index, Ideal ideal, int minimum)
{
    m_minimum[static_cast<std::size_t>(index)] = minimum;
    QWidget* pane = widget(index);
    m_ideals[pane] = ideal;
    // Before the first real size, the ideal only waits in m_ideals for ApplyIdealSizes.
    if (!m_realSize)
        return;
    QList<int> current = sizes();
    // The pane takes its ideal at once, at least its minimum; QSplitter fits the others to the
    // length, and Anchor makes the result the held sizes.
    current[index] = std::max(IdealSize(pane, Length()), minimum);
    setSizes(current);
    Anchor();
}

void CSplitterWnd::ApplyIdealSizes()
{
    const int shown = m_rows * m_cols;
    const int length = Length();
    // Nothing is sized until the shape is full of widgets and shown with a length, so m_realSize
    // stays false until then.
    if (shown < 1 || length < 1 || !isVisible() || count() < shown)
        return;
    m_realSize = true;
    QList<int> wanted = sizes();
    // Each pane but the last takes its ideal, at least its minimum, or keeps its current size if
    // it has none; the last pane takes what is left. Example: with length 600, 5-pixel handles and
    // two panes, Room is 595, and a first ideal of 200 leaves 395.
    int rest = Room();
    for (int i = 0; i + 1 < shown; ++i) {
        const int ideal = IdealSize(widget(i), length);
        if (ideal >= 0)
            wanted[i] = std::max(ideal, m_minimum.at(static_cast<std::size_t>(i)));
        rest -= wanted[i];
    }
    const int last = shown - 1;
    const int least = LeastSize(last);
    if (rest >= least) {
        wanted[last] = rest;
        setSizes(wanted);
        Anchor();
        return;
    }
    // A window first shown smaller than the one its sizes were left in:
    // squeezed to fit, they would be lost when it grows. The panes hold
    // them, the last its own ideal size, and show them in proportion.
    wanted[last] = std::max(IdealSize(widget(last), length), least);
    // These become held sizes, so FitToLength finds a non-negative HeldRoom and scales them
    // instead of calling back here.
    for (int i = 0; i < shown; ++i)
        m_held[widget(i)] = wanted[i];
    m_heldUnseen = true;
    FitToLength();
}

void CSplitterWnd::Anchor()
{
    const int shown = m_rows * m_cols;
    // A lone pane takes the whole length, whatever it held beside others.
    if (!m_realSize || shown < 2)
        return;
    // Each pane of the shape records what it shows now, and m_heldUnseen clears because these
    // sizes have now been seen together.
    const QList<int> current = sizes();
    for (int i = 0; i < shown && i < current.size(); ++i)
        m_held[widget(i)] = current[i];
    m_heldUnseen = false;
}

int CSplitterWnd::Room() const
{
    // Example: two panes at length 600 with a 5-pixel handle leave 595.
    return Length() - handleWidth() * (m_rows * m_cols - 1);
}

int CSplitterWnd::HeldRoom() const
{
    int room = 0;
    for (int i = 0; i < m_rows * m_cols && i < count(); ++i) {
        const auto held = m_held.find(widget(i));
        // One pane without a held size makes the whole sum unknown.
        if (held == m_held.end())
            return -1;
        room += held->second;
    }
    return room;
}

int CSplitterWnd::LeastSize(int index) const
{
    const QWidget* pane = widget(index);
    // Takes the largest of the widget's minimum, its hint and the minimum given through SetRowInfo
    // or SetColumnInfo, along the splitter.
    const QSize least = pane->minimumSize().expandedTo(pane->minimumSizeHint());
    return std::max(orientation() == Qt::Horizontal ? least.width() : least.height(),
        m_minimum.at(static_cast<std::size_t>(index)));
}

void CSplitterWnd::FitToLength()
{
    const int shown = m_rows * m_cols;
    const int room = Room();
    if (shown < 2 || room < 1 || count() < shown)
        return;
    const int held = HeldRoom();
    // A pane that came into the shape before it had a size takes its ideal
    // one, and so do the others.
    if (held < 0) {
        ApplyIdealSizes();
        return;
    }
    // With nothing held there is nothing to scale, and this also keeps the division below away
    // from zero.
    if (held == 0)
        return;
    QList<int> result = sizes();
    int rest = room;
    for (int i = 0; i + 1 < shown; ++i) {
        int size = m_held.at(widget(i));
        // When the room is too small, each held size is scaled by room / held in 64 bits. Held
        // sizes 300 and 500 in a room of 400 show as 150 and 250; in a room of 1000, 300 stays and
        // the last pane takes 700.
        if (room < held)
            size = static_cast<int>(static_cast<long long>(size) * room / held);
        // A size never drops below its minimum or goes past what is left, so the last pane can end
        // at 0 but not below.
        size = std::min(std::max(size, m_minimum.at(static_cast<std::size_t>(i))), rest);
        result[i] = size;
        rest -= size;
    }
    result[shown - 1] = std::max(rest, 0);
    setSizes(result);
    // The panes show the sizes they hold for the first time: what the last
    // takes is the share the user sees, and keeps when it shrinks again.
    if (m_heldUnseen && room >= held)
        Anchor();
}

int CSplitterWnd::GetHeldSize(const QWidget* pane) const
{
    const int index = indexOf(const_cast<QWidget*>(pane));
    if (index < 0)
        return -1;
    const auto held = m_held.find(pane);
    const int shown = m_rows * m_cols;
    if (index >= shown)
        return held == m_held.end() ? -1 : held->second;
    const int heldRoom = HeldRoom();
    // Only while the held sizes are shown scaled down does a pane's held size differ from its
    // shown size.
    if (m_realSize && shown > 1 && held != m_held.end() && Room() < heldRoom)
        return held->second;
    return sizes().value(index);
}

bool CSplitterWnd::SharesFollowLength() const
{
    if (!m_realSize)
        return true;
    // Until the user moves them, shares follow the length.
    for (int i = 0; i + 1 < m_rows * m_cols && i < count(); ++i) {
        // Only panes before the last count; the last pane's ideal does not keep the sizes
        // following the length.
        const auto found = m_ideals.find(widget(i));
        if (found != m_ideals.end() && found->second.share >= 0)
            return true;
    }
    return false;
}

void CSplitterWnd::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    if (SharesFollowLength())
        ApplyIdealSizes();
}

void CSplitterWnd::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // While shares follow the length, sizes are recomputed from the new length; after that, held
    // sizes are scaled or restored.
    if (SharesFollowLength())
        ApplyIdealSizes();
    else
        FitToLength();
}

UINT CSplitterWnd::IdFromRowCol(int row, int col) const
{
    // Each row gets sixteen ids: (1, 0) is AFX_IDW_PANE_FIRST + 16.
    return AFX_IDW_PANE_FIRST + static_cast<UINT>(row * 16 + col);
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    int index = Index(row, col);
    // A placeholder is not a CWnd, so an empty pane gives null.
    return index < 0 ? nullptr : dynamic_cast<CWnd*>(widget(index));
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    // Only a column of rows has rows of its own to report.
    int index = m_cols == 1 ? Index(row, 0) : -1;
    current = index < 0 ? 0 : (m_rows == 1 ? height() : sizes().value(index));
    // Before the real size, the size the pane will be given when it is one
    // in pixels (0 when unknown yet).
    if (index >= 0 && m_rows > 1 && !m_realSize) {
        const auto found = m_ideals.find(widget(index));
        current = found != m_ideals.end() && found->second.share < 0
            ? std::max(found->second.pixels, 0)
            : 0;
    }
    minimum = index < 0 ? 0 : m_minimum[static_cast<std::size_t>(index)];
    // In a row of columns, index is -1 and current was 0 above; the single row is as tall as the
    // splitter.
    if (m_rows == 1)
        current = height();
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const
{
    // Only a row of columns has columns of its own; in a column of rows, current and minimum stay
    // 0.
    int index = m_rows == 1 ? Index(0, col) : -1;
    current = index < 0 ? 0 : (m_cols == 1 ? width() : sizes().value(index));
    if (index >= 0 && m_cols > 1 && !m_realSize) {
        const auto found = m_ideals.find(widget(index));
        current = found != m_ideals.end() && found->second.share < 0
            ? std::max(found->second.pixels, 0)
            : 0;
    }
    minimum = index < 0 ? 0 : m_minimum[static_cast<std::size_t>(index)];
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    int index = m_cols == 1 ? Index(row, 0) : -1;
    // A single row takes the whole height, so it has no ideal to set.
    if (index < 0 || m_rows == 1)
        return;
    SetIdeal(index, Ideal {ideal, -1}, minimum);
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum)
{
    int index = m_rows == 1 ? Index(0, col) : -1;
    if (index < 0 || m_cols == 1)
        return;
    SetIdeal(index, Ideal {ideal, -1}, minimum);
}

void CSplitterWnd::SetRowShare(int row, double share)
{
    int index = m_cols == 1 ? Index(row, 0) : -1;
    if (index < 0 || m_rows == 1)
        return;
    // The share is clamped to 0..1, and the pane keeps the minimum it had.
    SetIdeal(
        index, Ideal {-1, std::clamp(share, 0.0, 1.0)}, m_minimum[static_cast<std::size_t>(index)]);
}

void CSplitterWnd::SetColumnShare(int col, double share)
{
    int index = m_rows == 1 ? Index(0, col) : -1;
    if (index < 0 || m_cols == 1)
        return;
    SetIdeal(
        index, Ideal {-1, std::clamp(share, 0.0, 1.0)}, m_minimum[static_cast<std::size_t>(index)]);
}

void CSplitterWnd::RecalcLayout()
{
    refresh();
    // Before the real size, the ideals wait for the first show.
    if (!m_realSize)
        return;
    if (SharesFollowLength())
        ApplyIdealSizes();
    else
        FitToLength();
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col) const
{
    CFrameWnd* frame = GetParentFrame();
    CView* view = frame ? frame->GetActiveView() : nullptr;
    for (int i = 0; view && i < count(); ++i) {
        QWidget* pane = widget(i);
        if (pane == view || pane->isAncestorOf(view)) {
            if (row)
                *row = i / m_cols;
            if (col)
                *col = i % m_cols;
            return dynamic_cast<CWnd*>(pane);
        }
    }
    return nullptr;
}

void CSplitterWnd::SetActivePane(int row, int col)
{
    CWnd* pane = GetPane(row, col);
    CView* view = dynamic_cast<CView*>(pane);
    // A pane that holds a nested splitter activates the first visible view of that splitter.
    if (auto* inner = dynamic_cast<CSplitterWnd*>(pane)) {
        std::vector<CView*> views = inner->VisibleViews();
        view = views.empty() ? nullptr : views.front();
    }
    CFrameWnd* frame = GetParentFrame();
    if (view && frame)
        frame->SetActiveView(view);
}

std::vector<CView*> CSplitterWnd::VisibleViews() const
{
    std::vector<CView*> views;
    for (int i = 0; i < count(); ++i) {
        QWidget* pane = widget(i);
        if (pane->isHidden())
            continue;
        if (auto* view = dynamic_cast<CView*>(pane)) {
            views.push_back(view);
        } else if (auto* inner = dynamic_cast<CSplitterWnd*>(pane)) {
            // Views of nested splitters come in their place, depth first, so ActivateNext steps
            // through them in order.
            std::vector<CView*> nested = inner->VisibleViews();
            views.insert(views.end(), nested.begin(), nested.end());
        }
    }
    return views;
}

void CSplitterWnd::ActivateNext(BOOL previous)
{
    CFrameWnd* frame = GetParentFrame();
    std::vector<CView*> views = VisibleViews();
    if (!frame || views.empty())
        return;
    auto found = std::find(views.begin(), views.end(), frame->GetActiveView());
    // An active view that is not in the list sends activation to the first view.
    std::size_t next = 0;
    if (found != views.end()) {
        std::size_t index = static_cast<std::size_t>(found - views.begin());
        // Wraps both ways: with three views, previous from index 0 gives 2, and next from 2 gives
        // 0.
        next = previous ? (index + views.size() - 1) % views.size() : (index + 1) % views.size();
    }
    frame->SetActiveView(views[next]);
}
