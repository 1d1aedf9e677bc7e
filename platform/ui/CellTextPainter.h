// The texts of item view cells drawn from laid-out texts kept between
// paints, and their sizes kept between layouts. The style lays a cell's
// text out several times at every paint (once for each part's place, once
// to elide it, once to draw it), the larger part of painting thousands of
// rows; a repaint of cells whose texts and widths have not changed lays
// nothing out here.
#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QStyle;
class QStyleOptionViewItem;

class CCellTextPainter
{
public:
    // At most `capacity` laid-out texts (and as many sizes) are kept, the
    // least recently used going first.
    explicit CCellTextPainter(int capacity = 2048);
    CCellTextPainter(const CCellTextPainter&) = delete;
    CCellTextPainter& operator=(const CCellTextPainter&) = delete;

    // The cell as the style's item view item (CE_ItemViewItem): the
    // background, selection, icon and focus drawn by the style with the
    // text left out, the text then as the style places and colours it. A
    // cell the style lays out by its text's size (its decoration not shown
    // selected, or a focus frame around the text alone), that shows more
    // than one line or is lower than its line is left to the style whole.
    // A valid `foreground` is the text's colour as if the palette's Text
    // were set to it (as a foreground role sets it), without the copy of
    // the palette that setting it makes at every cell.
    void DrawItem(
        QPainter& painter, const QStyleOptionViewItem& option, const QColor& foreground = QColor());

    // The style's size of the cell (its contents' size, CT_ItemViewItem),
    // kept for cells that differ in nothing the style sizes them by.
    QSize SizeOf(const QStyleOptionViewItem& option);

    // `text` as one line (its breaks as spaces) in `rect` (margins already
    // taken off) in the painter's pen and font, elided by `elide` to the
    // rectangle's width when wider, aligned as `alignment` says (centred
    // vertically as drawText centres a line, by its height at full
    // length); clipped to `clip` when given and the line reaches out of it.
    void DrawText(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
        const QString& text, Qt::TextElideMode elide = Qt::ElideRight,
        Qt::LayoutDirection direction = Qt::LeftToRight, const QRect& clip = QRect());

private:
    struct Key
    {
        QString text;
        QFont font;
        int width;
        int dpi;
        Qt::TextElideMode elide;
        Qt::LayoutDirection direction;
        bool operator==(const Key& other) const;
    };
    friend size_t qHash(const Key& key, size_t seed);

    // What the style sizes a cell by.
    struct SizeKey
    {
        QString text;
        QFont font;
        const QStyle* style;
        int features;
        QSize decorationSize;
        int decorationPosition;
        Qt::LayoutDirection direction;
        int wrapWidth;
        bool operator==(const SizeKey& other) const;
    };
    friend size_t qHash(const SizeKey& key, size_t seed);

    struct Laid
    {
        QList<QGlyphRun> runs;
        qreal width;
        // Its height in whole pixels, and its ascent and descent, those of
        // the tallest font in it.
        int height;
        qreal lineHeight;
    };

    static Key KeyOf(const QPainter& painter, int width, const QString& text,
        Qt::TextElideMode elide, Qt::LayoutDirection direction);
    const Laid& Lay(const Key& key);
    // Centred by the line's exact height when `exact`, as drawText
    // centres it, else by whole pixels, as the style does.
    static void Place(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
        Qt::LayoutDirection direction, const Laid& laid, const QRect& clip, bool exact);

    QCache<Key, Laid> m_laid;
    QCache<SizeKey, QSize> m_sizes;
};
