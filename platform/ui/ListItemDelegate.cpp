// Drawing the list control's cells from kept text layouts, each described in
// one request of the model's roles, and handing a finished label edit to
// the control instead of the model. The row's selection and the places of
// its cells are the control's drawRow; whether an edit begins and what its
// text does are the control's.
#include "platform/ui/ListItemDelegate.h"

#include "platform/text/QtText.h"
#include "platform/ui/ListCtrl.h"

#include <QLineEdit>

#include <array>

CListItemDelegate::CListItemDelegate(CListCtrl* list)
    : QStyledItemDelegate(list)
    , m_list(list)
{
}

void CListItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem drawn(option);
    const CListCtrl::Row* row = m_list->RowAt(index.row());
    if (row && (row->state & LVIS_DROPHILITED))
        drawn.state |= QStyle::State_Selected;
    const QColor foreground = Describe(drawn, index);
    m_text.DrawItem(*painter, drawn, foreground);
}

QSize CListItemDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    Describe(cell, index);
    return m_text.SizeOf(cell);
}

void CListItemDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        m_list->EndLabelEdit(FromQString(line->text()).GetString());
}

QColor CListItemDelegate::Describe(QStyleOptionViewItem& cell, const QModelIndex& index) const
{
    std::array<QModelRoleData, 5> roles {QModelRoleData(Qt::DisplayRole),
        QModelRoleData(Qt::DecorationRole), QModelRoleData(Qt::TextAlignmentRole),
        QModelRoleData(Qt::ForegroundRole), QModelRoleData(Qt::BackgroundRole)};
    index.multiData(roles);
    cell.index = index;
    if (const QVariant& alignment = roles[2].data(); alignment.isValid())
        cell.displayAlignment = Qt::Alignment(alignment.toInt());
    if (const QVariant& icon = roles[1].data(); icon.isValid()) {
        cell.features |= QStyleOptionViewItem::HasDecoration;
        cell.icon = qvariant_cast<QIcon>(icon);
        QIcon::Mode mode = QIcon::Normal;
        if (!(cell.state & QStyle::State_Enabled))
            mode = QIcon::Disabled;
        else if (cell.state & QStyle::State_Selected)
            mode = QIcon::Selected;
        const QIcon::State state = (cell.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        // A larger image for a dense screen is drawn at the size asked.
        cell.decorationSize
            = cell.decorationSize.boundedTo(cell.icon.actualSize(cell.decorationSize, mode, state));
    }
    if (const QVariant& text = roles[0].data(); text.isValid() && !text.isNull()) {
        cell.features |= QStyleOptionViewItem::HasDisplay;
        cell.text = displayText(text, cell.locale);
    }
    cell.backgroundBrush = qvariant_cast<QBrush>(roles[4].data());
    cell.styleObject = nullptr;
    return qvariant_cast<QColor>(roles[3].data());
}
