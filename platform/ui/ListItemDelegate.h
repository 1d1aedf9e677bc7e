// How the list control draws a cell and ends a label edit (internal to the
// control): the delegate paints each cell from kept text layouts with the
// roles the model answers, and hands an edit's text to the control. Which
// cells show selected and where they lie are the control's drawRow; what
// the text does to the item is the control's.
#pragma once

#include "platform/ui/CellTextPainter.h"

#include <QStyledItemDelegate>

class CListCtrl;

// Draws the cells from kept text layouts (drop targets as selected) and
// hands a finished label edit to the control instead of the model.
class CListItemDelegate : public QStyledItemDelegate
{
public:
    explicit CListItemDelegate(CListCtrl* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

    // Asked for the first row's cells at every layout of the rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override;

private:
    // The cell's option as initStyleOption makes it from the roles the
    // model answers, in one request, but for the text's colour, returned:
    // set in the cell's palette, it would copy the palette at every cell.
    QColor Describe(QStyleOptionViewItem& cell, const QModelIndex& index) const;

    CListCtrl* m_list;
    mutable CCellTextPainter m_text;
};
