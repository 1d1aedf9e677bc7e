#include "platform/ui/CellTextPainter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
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

bool CCellTextPainter::SizeKey::operator==(const SizeKey& other) const
{
    return style == other.style && features == other.features
        && decorationSize == other.decorationSize && decorationPosition == other.decorationPosition
        && direction == other.direction && wrapWidth == other.wrapWidth && text == other.text
        && font == other.font;
}

size_t qHash(const CCellTextPainter::SizeKey& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.font, key.features, key.decorationSize.width(),
        key.decorationSize.height(), key.wrapWidth);
}

CCellTextPainter::CCellTextPainter(int capacity)
    : m_laid(std::max(1, capacity))
    , m_sizes(std::max(1, capacity))
{
}

QSize CCellTextPainter::SizeOf(const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const bool wraps = option.features & QStyleOptionViewItem::WrapText;
    SizeKey key {option.text, option.font, style, static_cast<int>(option.features),
        option.decorationSize, static_cast<int>(option.decorationPosition), option.direction,
        wraps ? option.rect.width() : -1};
    if (const QSize* size = m_sizes.object(key))
        return *size;
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), widget);
    m_sizes.insert(std::move(key), new QSize(size));
    return size;
}

void CCellTextPainter::DrawItem(
    QPainter& painter, const QStyleOptionViewItem& option, const QColor& foreground)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style's own painting, the foreground where the style takes it
    // (it colours the text alone).
    auto drawWhole = [&] {
        if (!foreground.isValid() || option.text.isEmpty()) {
            style->drawControl(QStyle::CE_ItemViewItem, &option, &painter, widget);
            return;
        }
        QStyleOptionViewItem coloured(option);
        coloured.palette.setBrush(QPalette::Text, foreground);
        style->drawControl(QStyle::CE_ItemViewItem, &coloured, &painter, widget);
    };
    const bool oneLine = !(option.features & QStyleOptionViewItem::WrapText)
        && !option.text.contains(QChar::LineSeparator) && !option.text.contains(u'\n');
    if (option.text.isEmpty() || !oneLine || !option.showDecorationSelected
        || (option.state & QStyle::State_HasFocus)) {
        drawWhole();
        return;
    }

    const QStyle::State state = option.state;
    QStyleOptionViewItem rest(option);
    rest.text.clear();
    rest.features &= ~QStyleOptionViewItem::HasDisplay;
    // Shown selected, the decoration leaves the text all the cell's width
    // beside it, whatever the text's length.
    const QRect cellText = style->subElementRect(QStyle::SE_ItemViewItemText, &rest, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = cellText.adjusted(margin, 0, -margin, 0);
    const QPen pen = painter.pen();
    const QFont font = painter.font();
    painter.setFont(option.font);
    const Laid& laid = Lay(
        KeyOf(painter, textRect.width(), option.text, option.textElideMode, option.direction));
    if (laid.height > textRect.height()) {
        // The style has a rule of its own for the part of a line taller than
        // its cell it shows.
        painter.setFont(font);
        drawWhole();
        return;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &rest, &painter, widget);

    QPalette::ColorGroup group
        = (state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QColor text
        = foreground.isValid() ? foreground : option.palette.color(group, QPalette::Text);
    if (state & QStyle::State_Editing) {
        painter.setPen(text);
        painter.drawRect(cellText.adjusted(0, 0, -1, -1));
    }
    painter.setPen((state & QStyle::State_Selected)
            ? option.palette.color(group, QPalette::HighlightedText)
            : text);
    // The style clips to the cell: an elided line can still reach out of
    // it, where its ellipsis is drawn in a wider font than it was measured
    // in (after Japanese, by the Japanese font).
    Place(painter, textRect, option.displayAlignment, option.direction, laid, option.rect, false);
    painter.setFont(font);
    painter.setPen(pen);
}

void CCellTextPainter::DrawText(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
    const QString& text, Qt::TextElideMode elide, Qt::LayoutDirection direction, const QRect& clip)
{
    if (text.isEmpty())
        return;
    Place(painter, rect, alignment, direction,
        Lay(KeyOf(painter, rect.width(), text, elide, direction), true), clip, true);
}

CCellTextPainter::Key CCellTextPainter::KeyOf(const QPainter& painter, int width,
    const QString& text, Qt::TextElideMode elide, Qt::LayoutDirection direction)
{
    // The painter's font is the one the line is drawn in: laid out in any
    // other, it would be laid out again at every drawing.
    const QPaintDevice* device = painter.device();
    return Key {text, painter.font(), width, device ? device->logicalDpiY() : 0, elide, direction};
}

void CCellTextPainter::Place(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
    Qt::LayoutDirection direction, const Laid& laid, const QRect& clip, bool exact)
{
    const Qt::Alignment shown = QStyle::visualAlignment(direction, alignment);
    qreal x = rect.left();
    if (shown & Qt::AlignRight)
        x += rect.width() - laid.width;
    else if (shown & Qt::AlignHCenter)
        x += (rect.width() - laid.width) / 2;
    // The style centres a cell's line by whole pixels; drawText centres a
    // line by its exact height, which in a rectangle an odd number of
    // pixels high rounds to another pixel row.
    qreal y = rect.top();
    if (alignment & Qt::AlignBottom)
        y += exact ? rect.height() - laid.lineHeight : rect.height() - laid.height;
    else if (alignment & Qt::AlignVCenter)
        y += exact ? (rect.height() - laid.lineHeight) / 2 : (rect.height() - laid.height) / 2;
    const QPointF at(x, y);
    if (!clip.isValid() || QRectF(clip).contains(QRectF(at, QSizeF(laid.width, laid.height)))) {
        painter.drawStaticText(at, laid.text);
        return;
    }
    painter.save();
    painter.setClipRect(clip);
    painter.drawStaticText(at, laid.text);
    painter.restore();
}

const CCellTextPainter::Laid& CCellTextPainter::Lay(const Key& key, bool exactHeight)
{
    // One line, as the style's single-line texts: breaks show as spaces.
    auto oneLine = [&] {
        QString line = key.text;
        for (QChar& c : line) {
            if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                c = u' ';
        }
        return line;
    };
    Laid* laid = m_laid.object(key);
    if (!laid) {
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
        const QString line = oneLine();
        laid = new Laid {prepared(line), 0, 0, -1};
        const QSizeF whole = laid->text.size();
        // Centred by the whole text's line, as the style centres it.
        laid->height = static_cast<int>(std::lround(whole.height()));
        laid->width = whole.width();
        if (key.elide != Qt::ElideNone && whole.width() > key.width) {
            laid->text = prepared(QFontMetrics(key.font).elidedText(line, key.elide, key.width));
            laid->width = laid->text.size().width();
        }
        m_laid.insert(key, laid);
        laid = m_laid.object(key);
    }
    if (exactHeight && laid->lineHeight < 0) {
        // The laid-out text's height is whole pixels; drawText centres by
        // the line's ascent and descent, those of the tallest font in it.
        QTextLayout layout(oneLine(), key.font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        laid->lineHeight = line.ascent() + line.descent();
    }
    return *laid;
}
