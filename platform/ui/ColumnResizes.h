// A tree-shaped item view's answer to its header's column resizes: the
// view's geometry laid out again and the columns from the resized one on
// repainted, as Qt's own answer does, but at once instead of on Qt's zero
// timer. Timers run after the paint the event loop already has due, so a
// column sized just before a view shows (its widths set up, a tree's column
// fitted to its labels or to a viewport a scroll bar narrowed) painted the
// view whole a second time, and a scroll bar the new width brings or takes
// away a third.
#pragma once

#include <QObject>

#include <functional>

class QAbstractScrollArea;
class QTreeView;

// Runs at once the repaint each of the view's scroll bars (and the container
// that holds it) posted when a layout showed it. Posted, it runs after the
// paint the event loop already has due and paints the bar a second time;
// run now, it joins that paint.
void RepaintShownScrollBarsNow(QAbstractScrollArea& view);

class CColumnResizes : public QObject
{
public:
    // `layOut` lays the view's scroll bars and header out again (the view's
    // protected updateGeometries).
    CColumnResizes(QTreeView& view, std::function<void()> layOut);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Resized(int column);

    QTreeView& m_view;
    std::function<void()> m_layOut;
    // A scroll bar was shown since the last resize.
    bool m_scrollBarShown = false;
};
