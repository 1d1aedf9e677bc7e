// How the tree control draws an item and edits its label (internal to the
// control): the measures of an item's row, shared with the control's
// geometry, and the delegate that paints rows at the places the control
// gives and makes the label's editor once the control's owner allows it.
#pragma once

#include "platform/ui/CellTextPainter.h"

#include <QStyledItemDelegate>

class CTreeCtrl;

constexpr int kImageSize = 16;
// Room around the label's text, and between the image and the label.
constexpr int kLabelPadding = 2;
constexpr int kImageGap = 3;

// Draws an item as the system's tree does: the image, then the label, which
// alone takes the selection's colours; a cut item's image is faded. It also
// makes the label's editor, after asking the control.
class CTreeItemDelegate : public QStyledItemDelegate
{
public:
    explicit CTreeItemDelegate(CTreeCtrl& control);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override;
    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(
        QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

private:
    CTreeCtrl& m_control;
    mutable CCellTextPainter m_text;
};
