// What the list control's view asks of a cell (its text, image, alignment
// and colours) and of a header section (its title, alignment and bitmap),
// answered from the control's rows and columns. Asking the owner for texts
// and colours is the control's; drawing the answers is the delegate's.
#include "platform/ui/ListModel.h"

#include "platform/text/QtText.h"
#include "platform/ui/ImageList.h"

#include <QIcon>
#include <QPixmap>

#include <vector>

namespace {

// Only the right bit of the format is read, so every other format shows left-aligned; every cell
// and header is vertically centred.
Qt::Alignment ColumnAlignment(int format)
{
    return ((format & LVCFMT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Each channel is taken from the COLORREF by the usual macros, and the colour stays opaque.
QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace

QVariant CListModel::data(const QModelIndex& index, int role) const
{
    // A row the control cannot find, or a column outside its columns, answers an empty variant for
    // every role, so the view shows nothing there.
    CListCtrl::Row* row = m_list->RowAt(index.row());
    const int column = index.column();
    if (!row || column < 0 || column >= m_list->GetColumnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // A row may hold fewer texts than there are columns; a column past its texts shows an
        // empty string rather than failing.
        const std::vector<CString>& texts = m_list->TextsOf(row);
        return column < static_cast<int>(texts.size())
            ? ToQString(texts[static_cast<std::size_t>(column)])
            : QString();
    }
    case Qt::DecorationRole:
        // Only the first column carries the row's image.
        return column == 0 ? QVariant(Icon(*row)) : QVariant();
    case Qt::TextAlignmentRole:
        return static_cast<int>(
            ColumnAlignment(m_list->m_columns[static_cast<std::size_t>(column)].format));
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        // Each of the two roles asks the control for both colours and keeps one of them; a default
        // or none colour answers empty, so the view keeps its palette's colour.
        COLORREF text = CLR_DEFAULT;
        COLORREF back = CLR_DEFAULT;
        m_list->GetCellColors(index.row(), column, text, back);
        const COLORREF colour = role == Qt::ForegroundRole ? text : back;
        return colour == CLR_DEFAULT || colour == CLR_NONE ? QVariant()
                                                           : QVariant(ToQColor(colour));
    }
    default:
        return QVariant();
    }
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical sections and sections outside the columns have no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_list->GetColumnCount())
        return QVariant();
    const CListCtrl::ColumnState& column = m_list->m_columns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return ToQString(column.title);
    case Qt::TextAlignmentRole:
        // The header's justify bits are those of the column format.
        return static_cast<int>(ColumnAlignment(column.headerFormat & HDF_JUSTIFYMASK));
    case Qt::DecorationRole:
        // A bitmap shows only when its format bit is set and a bitmap is actually held.
        if ((column.headerFormat & HDF_BITMAP) && column.headerBitmap)
            return QIcon(QPixmap::fromImage(column.headerBitmap->GetImage()));
        return QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    // Every valid cell is selectable, enabled and draggable; only the first column becomes
    // editable, and only with the label-editing style.
    if (index.column() == 0 && (m_list->m_style & LVS_EDITLABELS))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QIcon CListModel::Icon(const CListCtrl::Row& row) const
{
    // With no image list, or a negative image, the row shows no icon.
    if (!m_list->m_images || row.image < 0)
        return QIcon();
    // The overlay index sits in the state's overlay bits and is shifted down by 8, so a state of
    // 0x0300 gives overlay 3.
    const int overlay = static_cast<int>((row.state & LVIS_OVERLAYMASK) >> 8);
    QIcon icon = m_list->m_images->GetIcon(row.image, overlay);
    if (row.state & LVIS_CUT) {
        const QPixmap pixmap = m_list->m_images->GetPixmap(row.image, overlay);
        // A cut row shows its icon in disabled mode, at the size of the image list's pixmap.
        icon = QIcon(icon.pixmap(pixmap.size(), QIcon::Disabled));
    }
    return icon;
}
