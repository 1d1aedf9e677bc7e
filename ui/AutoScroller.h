// Automatic scrolling of a view while something is dragged near its edges:
// a cursor within a few pixels of an edge scrolls the view that way once the
// cursor has stayed there for a moment, and again after each further moment.
#pragma once

#include "platform/WinTypes.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class CListCtrl;
class QAbstractItemView;
class QTreeView;

// The view the scroller moves.
class CScrollTarget
{
public:
    virtual ~CScrollTarget() = default;
    virtual void Scroll(int dx, int dy) = 0;
    // The view's client area (its viewport), in its own coordinates.
    virtual void GetClientRect(LPRECT rect) = 0;
};

// A Qt item view; its client area is the viewport.
class CItemViewScrollTarget : public CScrollTarget
{
public:
    explicit CItemViewScrollTarget(QAbstractItemView* view);
    void GetClientRect(LPRECT rect) override;

protected:
    void ScrollSideways(int dx);

    QPointer<QAbstractItemView> m_view;
};

// A list view, scrolled by its list control's own scrolling (LVM_SCROLL).
class CListScrollTarget : public CItemViewScrollTarget
{
public:
    explicit CListScrollTarget(CListCtrl* list);
    void Scroll(int dx, int dy) override;
};

// A tree view: dy becomes whole lines of the tree's item height, one more
// in its direction, so that any step moves at least a line.
class CTreeScrollTarget : public CItemViewScrollTarget
{
public:
    explicit CTreeScrollTarget(QTreeView* view);
    void Scroll(int dx, int dy) override;
};

// dy ÷ item height truncated toward zero, plus one for dy > 0 or minus one
// for dy < 0.
int TreeScrollLines(int dy, int itemHeight);

class CAutoScroller
{
public:
    static constexpr std::uint64_t kDelay = 180;
    static constexpr int kStep = 9;
    static constexpr int kZone = 6;

    // Owns the target.
    explicit CAutoScroller(CScrollTarget* target);
    CAutoScroller(const CAutoScroller&) = delete;
    CAutoScroller& operator=(const CAutoScroller&) = delete;

    // Scrolls when the point has been in an edge zone for longer than the
    // delay since the last scroll or since it entered; TRUE when it scrolled.
    BOOL Step(POINT point);
    // At drag enter: a cursor that enters inside a zone scrolls at once.
    void Reset() { m_lastStep = 0; }
    // The scroll a point asks for; TRUE when there is one.
    BOOL ComputeScroll(POINT point, int& dx, int& dy);

private:
    std::unique_ptr<CScrollTarget> m_target;
    // Tick count of the last scroll or of the last point outside the zones.
    std::uint64_t m_lastStep = 0;
};
