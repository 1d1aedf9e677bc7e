#include "platform/ui/CellTextPainter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

bool CCellTextPainter::Key::operator==(const Key& other) const
{
    return width == other.width && dpi == other.dpi && elide == other.elide
        && direction == other.direction && text == other.text && font == other.font;
}

size_t qHash(const CCellTextPainter::Key& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.font, key.width, key.dpi, static_cast<int>(key.elide),
        static_cast<int>(key.direction));
}

CCellTextPainter::CCellTextPainter(int capacity)
    : m_laid(std::max(1, capacity))
{
}

void CCellTextPainter::DrawItem(QPainter& painter, const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool oneLine = !(option.features & QStyleOptionViewItem::WrapText)
        && !option.text.contains(QChar::LineSeparator) && !option.text.contains(u'\n');
    if (option.text.isEmpty() || !oneLine || !option.showDecorationSelected
        || (option.state & QStyle::State_HasFocus)) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, widget);
        return;
    }

    QStyleOptionViewItem rest(option);
    rest.text.clear();
    rest.features &= ~QStyleOptionViewItem::HasDisplay;
    style->drawControl(QStyle::CE_ItemViewItem, &rest, &painter, widget);
    // Shown selected, the decoration leaves the text all the cell's width
    // beside it, whatever the text's length.
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &rest, widget);

    QPalette::ColorGroup group
        = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPen pen = painter.pen();
    const QFont font = painter.font();
    if (option.state & QStyle::State_Editing) {
        painter.setPen(option.palette.color(group, QPalette::Text));
        painter.drawRect(textRect.adjusted(0, 0, -1, -1));
    }
    painter.setPen(option.palette.color(group,
        (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(option.font);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    DrawText(painter, textRect.adjusted(margin, 0, -margin, 0), option.displayAlignment,
        option.text, option.textElideMode, option.direction, option.rect);
    painter.setFont(font);
    painter.setPen(pen);
}

void CCellTextPainter::DrawText(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
    const QString& text, Qt::TextElideMode elide, Qt::LayoutDirection direction, const QRect& clip)
{
    if (text.isEmpty())
        return;
    const QPaintDevice* device = painter.device();
    const Key key {
        text, painter.font(), rect.width(), device ? device->logicalDpiY() : 0, elide, direction};
    const Laid& laid = Lay(key);

    const Qt::Alignment shown = QStyle::visualAlignment(direction, alignment);
    qreal x = rect.left();
    if (shown & Qt::AlignRight)
        x += rect.width() - laid.width;
    else if (shown & Qt::AlignHCenter)
        x += (rect.width() - laid.width) / 2;
    int y = rect.top();
    if (alignment & Qt::AlignBottom)
        y += rect.height() - laid.height;
    else if (alignment & Qt::AlignVCenter)
        y += (rect.height() - laid.height) / 2;
    const QPointF at(x, y);
    // Clipped only where the line reaches out of the clip (a cell lower
    // than the line, a text wider than a rectangle it is not elided to).
    const QRectF box(x, y, laid.width, laid.height);
    if (!clip.isValid() || QRectF(clip).contains(box)) {
        painter.drawStaticText(at, laid.text);
        return;
    }
    painter.save();
    painter.setClipRect(clip);
    painter.drawStaticText(at, laid.text);
    painter.restore();
}

const CCellTextPainter::Laid& CCellTextPainter::Lay(const Key& key)
{
    if (const Laid* laid = m_laid.object(key))
        return *laid;
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(key.direction);
    auto prepared = [&](const QString& text) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setTextOption(option);
        laid.prepare(QTransform(), key.font);
        return laid;
    };
    // One line, as the style's single-line texts: breaks show as spaces.
    QString line = key.text;
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    auto* laid = new Laid {prepared(line), 0, 0};
    const QSizeF whole = laid->text.size();
    // Centred by the whole text's line, as the style centres it.
    laid->height = static_cast<int>(std::lround(whole.height()));
    laid->width = whole.width();
    if (key.elide != Qt::ElideNone && whole.width() > key.width) {
        laid->text = prepared(QFontMetrics(key.font).elidedText(line, key.elide, key.width));
        laid->width = laid->text.size().width();
    }
    m_laid.insert(key, laid);
    return *m_laid.object(key);
}
