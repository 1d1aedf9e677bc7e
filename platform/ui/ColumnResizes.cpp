#include "platform/ui/ColumnResizes.h"

#include <QHeaderView>
#include <QRect>
#include <QTreeView>

#include <utility>

CColumnResizes::CColumnResizes(QTreeView& view, std::function<void()> layOut)
    : m_view(view)
    , m_layOut(std::move(layOut))
{
    QHeaderView* header = view.header();
    QObject::disconnect(header, SIGNAL(sectionResized(int, int, int)), &view,
        SLOT(columnResized(int, int, int)));
    connect(header, &QHeaderView::sectionResized, this, [this](int column) { Resized(column); });
}

void CColumnResizes::Resized(int column)
{
    m_layOut();
    const int x = m_view.columnViewportPosition(column);
    const int height = m_view.viewport()->height();
    m_view.viewport()->update(m_view.isRightToLeft()
            ? QRect(0, 0, x + m_view.columnWidth(column), height)
            : QRect(x, 0, m_view.viewport()->width() - x, height));
}
