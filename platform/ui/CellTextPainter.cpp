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
#include <limits>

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
        Lay(KeyOf(painter, rect.width(), text, elide, direction)), clip, true);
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
    const bool clipped
        = clip.isValid() && !QRectF(clip).contains(QRectF(at, QSizeF(laid.width, laid.height)));
    if (clipped) {
        painter.save();
        painter.setClipRect(clip);
    }
    for (const QGlyphRun& run : laid.runs)
        painter.drawGlyphRun(at, run);
    if (clipped)
        painter.restore();
}

namespace {

// The part of `line` (laid out as `layout`) that decides where it is elided
// at `width`: the graphemes up to a little past where it reaches that
// width. Eliding it gives what eliding the whole line gives, without
// shaping the tail that never shows (a long address's), where the tail
// changes nothing before the cut: shaping looks a few characters ahead at
// most, a character of a script of its own before the cut gives the
// leading punctuation and digits their script in both, and the direction
// runs stay the same without any right-to-left character or direction
// control (which the elision would also keep past the ellipsis). Else the
// whole line.
QString ElisionPart(const QString& line, const QTextLayout& layout, const QTextLine& shaped,
    int width, Qt::TextElideMode mode)
{
    constexpr int kLookAhead = 16;
    if (mode != Qt::ElideRight)
        return line;
    int cut = shaped.xToCursor(width, QTextLine::CursorOnCharacter);
    for (int i = 0; i < kLookAhead && cut < line.size(); ++i)
        cut = layout.nextCursorPosition(cut);
    if (cut >= line.size())
        return line;
    bool scripted = false;
    for (int i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line[i], line[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return line;
        default:
            break;
        }
        // Tabs are as wide as where they fall; U+009C separates the
        // variants of a text, of which the elision takes the first; U+200E
        // is a direction mark kept past the ellipsis.
        if (c == u'\t' || c == 0x9c || c == 0x200e)
            return line;
        if (i < cut && QChar::script(c) > QChar::Script_Common)
            scripted = true;
    }
    return scripted ? line.left(cut) : line;
}

} // namespace

const CCellTextPainter::Laid& CCellTextPainter::Lay(const Key& key)
{
    if (Laid* laid = m_laid.object(key))
        return *laid;
    // One line, as the style's single-line texts: breaks show as spaces.
    QString line = key.text;
    for (QChar& c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(key.direction);
    // Laid out as a static text lays its lines out; its glyphs are drawn
    // as they are, not laid out again at each drawing.
    auto layOut = [&](QTextLayout& layout) {
        layout.setTextOption(option);
        // Kept past the layout, for its glyphs: else shaped again for them.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLeadingIncluded(true);
        line.setLineWidth(std::numeric_limits<int>::max());
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        return line;
    };
    QTextLayout whole(line, key.font);
    const QTextLine wholeLine = layOut(whole);
    auto* laid = new Laid;
    // Centred by the whole text's line, as the style and drawText centre it.
    laid->height = static_cast<int>(std::lround(wholeLine.height()));
    laid->lineHeight = wholeLine.ascent() + wholeLine.descent();
    if (key.elide == Qt::ElideNone || wholeLine.naturalTextWidth() <= key.width) {
        laid->runs = whole.glyphRuns();
        laid->width = wholeLine.naturalTextWidth();
    } else {
        QTextLayout elided(
            QFontMetrics(key.font).elidedText(
                ElisionPart(line, whole, wholeLine, key.width, key.elide), key.elide, key.width),
            key.font);
        const QTextLine elidedLine = layOut(elided);
        laid->runs = elided.glyphRuns();
        laid->width = elidedLine.naturalTextWidth();
    }
    m_laid.insert(key, laid);
    return *m_laid.object(key);
}
