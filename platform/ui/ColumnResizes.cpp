/*
 * Replaces a tree view's own response to header resizes. The constructor disconnects the view's
 * columnResized slot and connects Resized instead. Resized lays the view out, flushes any posted
 * scroll-bar repaints if a bar was shown, and then updates the viewport from the resized column
 * onward. The event filter on both scroll bars' containers records Show events for Resized to use.
 */
#include "platform/ui/ColumnResizes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QRect>
#include <QScrollBar>
#include <QTreeView>

#include <utility>

CColumnResizes::CColumnResizes(QTreeView& view, std::function<void()> layOut)
    : m_view(view)
    , m_layOut(std::move(layOut))
{
    QHeaderView* header = view.header();
    // The string-based form is needed because columnResized is a protected slot of QTreeView.
    QObject::disconnect(
        header, SIGNAL(sectionResized(int, int, int)), &view, SLOT(columnResized(int, int, int)));
    connect(header, &QHeaderView::sectionResized, this, [this](int column) { Resized(column); });
    for (QScrollBar* bar : {view.horizontalScrollBar(), view.verticalScrollBar()})
        bar->parentWidget()->installEventFilter(this);
}

bool CColumnResizes::eventFilter(QObject*, QEvent* event)
{
    // Only watches; returning false lets every event go on to its target.
    if (event->type() == QEvent::Show)
        m_scrollBarShown = true;
    return false;
}

void RepaintShownScrollBarsNow(QAbstractScrollArea& view)
{
    for (QScrollBar* bar : {view.horizontalScrollBar(), view.verticalScrollBar()}) {
        // UpdateLater is the posted repaint. Both the bar and its container may hold one.
        QCoreApplication::sendPostedEvents(bar->parentWidget(), QEvent::UpdateLater);
        QCoreApplication::sendPostedEvents(bar, QEvent::UpdateLater);
    }
}

void CColumnResizes::Resized(int column)
{
    m_layOut();
    // Only a bar shown since has a repaint posted: looking for one walks
    // every event posted, and columns are resized often.
    if (m_scrollBarShown) {
        m_scrollBarShown = false;
        RepaintShownScrollBarsNow(m_view);
    }
    const int x = m_view.columnViewportPosition(column);
    const int height = m_view.viewport()->height();
    // In right-to-left layouts the later columns lie to the left, so the area runs from 0 to the
    // column's right edge. Otherwise it runs from x to the right edge: x = 100 in a 500-wide
    // viewport repaints the 400 pixels from 100.
    m_view.viewport()->update(m_view.isRightToLeft()
            ? QRect(0, 0, x + m_view.columnWidth(column), height)
            : QRect(x, 0, m_view.viewport()->width() - x, height));
}
