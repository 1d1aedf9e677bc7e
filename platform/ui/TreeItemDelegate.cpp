// Drawing the tree control's rows and editing an item's label in place:
// where the image and the label lie is the control's geometry, whether an
// edit may begin and what its text does to the item are the control's.
#include "platform/ui/TreeItemDelegate.h"

#include "platform/text/QtText.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/TreeModel.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

// PartsOf splits the row's rectangle into the image's and the label's places, and the control's
// geometry decides both. Painting keeps strictly to those places, so anything else in the row is
// left as the view drew it.
CTreeItemDelegate::CTreeItemDelegate(CTreeCtrl& control)
    : QStyledItemDelegate(&control)
    , m_control(control)
{
}

void CTreeItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CTreeItemData* item = CTreeModel::ItemOf(index);
    const CTreeCtrl::ItemParts parts = m_control.PartsOf(index, option.rect);
    painter->save();
    const QPixmap image = m_control.ImageOf(item);
    // Nothing is drawn for the image if the control has no image for the item, or if its geometry
    // leaves no room for one.
    if (!image.isNull() && !parts.icon.isNull()) {
        if (item->state & TVIS_CUT)
            painter->setOpacity(0.5);
        painter->drawPixmap(parts.icon.topLeft(), image);
        // The opacity is reset at once, while the painter is still saved, so a cut item's label is
        // drawn at full strength.
        painter->setOpacity(1.0);
    }
    const bool focused = m_control.hasFocus();
    // The caret is highlighted only while no drop target is set. Even then, an unfocused control
    // shows it only with TVS_SHOWSELALWAYS. A drop-highlighted item is always highlighted.
    const bool caretShown = item == m_control.m_caret && !m_control.m_dropTarget
        && (focused || (m_control.GetStyle() & TVS_SHOWSELALWAYS));
    const bool dropTarget = (item->state & TVIS_DROPHILITED) != 0;
    const QPalette& palette = option.palette;
    QColor text = palette.color(QPalette::Text);
    if (caretShown || dropTarget) {
        // A drop target takes the Active colours even when the control has no focus. An unfocused
        // caret takes the Inactive colours.
        const QPalette::ColorGroup group
            = (focused || dropTarget) ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(parts.label, palette.brush(group, QPalette::Highlight));
        text = palette.color(group, QPalette::HighlightedText);
    }
    painter->setPen(text);
    // kLabelPadding comes off each side of the label, so a 100-pixel label leaves 96 pixels for
    // its text.
    const QRect textRect = parts.label.adjusted(kLabelPadding, 0, -kLabelPadding, 0);
    m_text.DrawText(*painter, textRect, Qt::AlignVCenter | Qt::AlignLeft, item->text, Qt::ElideNone,
        Qt::LeftToRight, textRect);
    painter->restore();
}

QSize CTreeItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const CTreeItemData* item = CTreeModel::ItemOf(index);
    // With an image list, 16 + 3 = 19 pixels come before the label. A 50-pixel text then gives a
    // width of 19 + 50 + 2 * 2 = 73.
    const int image = m_control.m_images ? kImageSize + kImageGap : 0;
    return QSize(
        image + m_control.TextWidthOf(item) + 2 * kLabelPadding, m_control.GetItemHeight());
}

QWidget* CTreeItemDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    CTreeItemData* item = CTreeModel::ItemOf(index);
    NMTVDISPINFO info;
    info.item = m_control.Describe(item, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT);
    // The handle is read before the owner is told, because the owner may delete the item inside
    // OnBeginLabelEdit.
    const std::uintptr_t handle = item->handle;
    // If the owner vetoes the edit, or the item's handle no longer finds it, no editor is made.
    if (m_control.OnBeginLabelEdit(info) || !m_control.m_model->Find(handle))
        return nullptr;
    // The control records which item is being edited, and that nothing has been committed yet,
    // before the editor exists.
    m_control.m_editItem = item;
    m_control.m_editCommitted = false;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(true);
    return editor;
}

void CTreeItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(CTreeModel::ItemOf(index)->text);
}

void CTreeItemDelegate::setModelData(
    QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    const CString text = FromQString(static_cast<QLineEdit*>(editor)->text());
    // The typed text goes to the control, which decides what it does to the item.
    m_control.EndLabelEdit(CTreeModel::ItemOf(index), &text);
}

void CTreeItemDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect label = m_control.PartsOf(index, option.rect).label;
    // The editor is at least 100 pixels wide and 20 wider than the label. A 30-pixel label gets
    // 100 pixels; a 150-pixel label gets 170.
    label.setWidth(std::max(label.width() + 20, 100));
    editor->setGeometry(label);
}
