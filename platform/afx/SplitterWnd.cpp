#include "platform/afx/SplitterWnd.h"

#include "platform/afx/FrameWnd.h"
#include "platform/afx/View.h"

#include <QLayout>
#include <QVBoxLayout>

CSplitterWnd::CSplitterWnd()
{
    setChildrenCollapsible(false);
}

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    if (!parent || GetSafeHwnd() || rows < 1 || cols < 1 || (rows > 1 && cols > 1))
        return FALSE;
    QWidget* parentWidget = parent->GetWindowWidget();
    if (!parentWidget || !CreateWindowHandle("AfxFrameOrView"))
        return FALSE;
    m_rows = rows;
    m_cols = cols;
    m_minimum.assign(static_cast<std::size_t>(rows * cols), 0);
    setOrientation(cols > 1 ? Qt::Horizontal : Qt::Vertical);
    SetDlgCtrlID(static_cast<int>(id));
    for (int i = 0; i < rows * cols; ++i)
        addWidget(new QWidget);
    if (auto* outer = dynamic_cast<CSplitterWnd*>(parent)) {
        // A splitter inside a pane of another one takes that pane's place.
        int pane = static_cast<int>(id - AFX_IDW_PANE_FIRST);
        int index = outer->Index(pane / 16, pane % 16);
        if (index < 0)
            return FALSE;
        outer->TakePane(index, this);
    } else {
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
    if (placeholder != pane)
        delete placeholder;
}

UINT CSplitterWnd::IdFromRowCol(int row, int col) const
{
    return AFX_IDW_PANE_FIRST + static_cast<UINT>(row * 16 + col);
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    int index = Index(row, col);
    return index < 0 ? nullptr : dynamic_cast<CWnd*>(widget(index));
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    int index = m_cols == 1 ? Index(row, 0) : -1;
    current = index < 0 ? 0 : (m_rows == 1 ? height() : sizes().value(index));
    minimum = index < 0 ? 0 : m_minimum[static_cast<std::size_t>(index)];
    if (m_rows == 1)
        current = height();
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const
{
    int index = m_rows == 1 ? Index(0, col) : -1;
    current = index < 0 ? 0 : (m_cols == 1 ? width() : sizes().value(index));
    minimum = index < 0 ? 0 : m_minimum[static_cast<std::size_t>(index)];
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    int index = m_cols == 1 ? Index(row, 0) : -1;
    if (index < 0 || m_rows == 1)
        return;
    m_minimum[static_cast<std::size_t>(index)] = minimum;
    QList<int> current = sizes();
    current[index] = std::max(ideal, minimum);
    setSizes(current);
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum)
{
    int index = m_rows == 1 ? Index(0, col) : -1;
    if (index < 0 || m_cols == 1)
        return;
    m_minimum[static_cast<std::size_t>(index)] = minimum;
    QList<int> current = sizes();
    current[index] = std::max(ideal, minimum);
    setSizes(current);
}

void CSplitterWnd::RecalcLayout()
{
    refresh();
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
    std::size_t next = 0;
    if (found != views.end()) {
        std::size_t index = static_cast<std::size_t>(found - views.begin());
        next = previous ? (index + views.size() - 1) % views.size() : (index + 1) % views.size();
    }
    frame->SetActiveView(views[next]);
}
