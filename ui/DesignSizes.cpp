#include "ui/DesignSizes.h"

#include "platform/text/QtText.h"
#include "platform/ui/ListCtrl.h"

#include <QHeaderView>
#include <QLayout>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDesignFontHeight = 12;
// The small images of the rows.
constexpr int kRowImageHeight = 16;

} // namespace

int ScaleDesignLength(const QWidget& widget, int pixels)
{
    const int height = widget.fontMetrics().height();
    if (height <= kDesignFontHeight)
        return pixels;
    return static_cast<int>(std::lround(static_cast<double>(pixels) * height / kDesignFontHeight));
}

int HeaderTextWidth(const CListCtrl& list, const CString& title)
{
    const QHeaderView* header = list.header();
    const QWidget& face = header ? static_cast<const QWidget&>(*header) : list;
    const int margin = face.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &face);
    // Room on both sides, and for the sort mark beside the text.
    const int mark = face.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &face);
    return face.fontMetrics().horizontalAdvance(ToQString(title)) + 4 * margin + mark;
}

void GrowToShowRows(QWidget& dialog, CListCtrl& list, int rows)
{
    if (QLayout* layout = dialog.layout())
        layout->activate();
    // Rows not laid out yet (the list has not shown) have no size either.
    const int laidOut = list.GetItemCount() > 0 ? list.sizeHintForRow(0) : -1;
    const int rowHeight
        = std::max(laidOut, std::max(list.fontMetrics().height(), kRowImageHeight) + 4);
    const QHeaderView* header = list.header();
    // A header without columns yet has no size of its own.
    const int headerHeight = header && !header->isHidden()
        ? std::max(header->sizeHint().height(), header->fontMetrics().height() + 8)
        : 0;
    // Columns wider than the list bring a scroll bar below the rows.
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    const int needed = rows * rowHeight + headerHeight + scrollBar + 2 * list.frameWidth();
    const int missing = needed - list.height();
    if (missing <= 0)
        return;
    dialog.resize(dialog.width(), dialog.height() + missing);
    if (QLayout* layout = dialog.layout())
        layout->activate();
}
