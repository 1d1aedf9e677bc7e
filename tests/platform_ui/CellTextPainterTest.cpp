// Cell texts drawn from kept layouts: the same pixels and sizes as the
// style's own item painting and sizing, whatever was drawn before (a changed
// text or width never served from an earlier layout), and one-line texts
// kept to their clip.
#include "platform/ui/CellTextPainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// One case to draw both ways. name only labels failure messages, and an invalid foreground means
// there is no foreground role.
struct Cell
{
    const char* name;
    QString text;
    int width;
    int height;
    QStyle::State state;
    Qt::Alignment alignment;
    QColor foreground; // as a foreground role sets the palette's Text
    // When true, a 16 by 16 dark cyan icon is drawn at the left, with the decoration feature set.
    bool icon;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Builds the option the view would hand its style for this cell. The same option drives the
// style's painting and the painter's, so any difference in pixels comes from the painter.
QStyleOptionViewItem OptionOf(const QWidget& view, const Cell& cell)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    // The cell sits 3 pixels right and 2 down, inside an image that Painted makes 6 wider and 4
    // taller. Drawing that strays outside the cell on any side still lands in the compared image.
    option.rect = QRect(3, 2, cell.width, cell.height);
    option.state = cell.state;
    option.direction = cell.direction;
    option.text = cell.text;
    option.features = QStyleOptionViewItem::HasDisplay;
    // Vertical centring is always added to the cell's horizontal alignment.
    option.displayAlignment = cell.alignment | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.showDecorationSelected = true;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationSize = QSize(16, 16);
    // When the colour is invalid, Text is left as the view's palette has it.
    if (cell.foreground.isValid())
        option.palette.setBrush(QPalette::Text, cell.foreground);
    if (cell.icon) {
        QPixmap square(16, 16);
        square.fill(Qt::darkCyan);
        option.icon = QIcon(square);
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    return option;
}

// Where two paintings differ ("" when they are the same), for the failure's
// message.
std::string Difference(const QImage& drawn, const QImage& expected)
{
    // where grows to the bounding box of every differing pixel. The message gives the count of
    // pixels, that box's size and its top-left corner.
    QRect where;
    int count = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (drawn.pixel(x, y) != expected.pixel(x, y)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    if (count == 0)
        return std::string();
    return std::to_string(count) + " pixels in " + std::to_string(where.width()) + "x"
        + std::to_string(where.height()) + " at " + std::to_string(where.x()) + ","
        + std::to_string(where.y());
}

template <typename Paint> QImage Painted(const Cell& cell, Paint paint)
{
    // The image is filled white before painting, so anything drawn, including outside the cell's
    // rectangle, differs from the background.
    QImage image(cell.width + 6, cell.height + 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// The text's width at which it just fits a cell (the style's margins
// added), by the font of a view as the table's views have it.
int FittingWidth(const QString& text)
{
    const QTreeView view;
    // The margin is the style's focus frame margin plus one, counted on each side. With a metric
    // of 2 and an advance of 100.3, the width is 101 + 2 × 3 = 107.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // The advance is rounded up, so the text fits at this width and the case one pixel narrower
    // lands just below it.
    return static_cast<int>(std::ceil(QFontMetricsF(view.font()).horizontalAdvance(text)))
        + 2 * margin;
}

// The static vector is built on the first call only; later calls return the same cells. That first
// call needs a running application, since FittingWidth creates a view.
const std::vector<Cell>& Cells()
{
    const QString address = QStringLiteral("http://www.example.com/a/rather/long/address/");
    const QString longAddress = QStringLiteral("https://www.example123.co.jp/path/to/a/page/"
                                               "that/goes/on/and/on?with=a&query=string&more="
                                               "parameters&than=anyone&could=read#and-a-fragment");
    const QString mixed = QString::fromUtf16(u"ページの題名 12345 - サイト名 (Example Site)");
    const QString fitting = QStringLiteral("Just fitting text");
    const QStyle::State on = QStyle::State_Enabled | QStyle::State_Active;
    // Neighbouring cells often share their text or their width. A layout wrongly reused from the
    // previous cell then draws different pixels from the style.
    static const std::vector<Cell> cells {
        {"plain", address, 400, 20, on, Qt::AlignLeft, {}, false},
        {"the same text narrower, elided", address, 120, 20, on, Qt::AlignLeft, {}, false},
        {"another text at that width", QStringLiteral("Example"), 120, 20, on, Qt::AlignLeft, {},
            false},
        {"selected", address, 120, 20, on | QStyle::State_Selected, Qt::AlignLeft, {}, false},
        {"selected in an inactive window", address, 120, 20,
            QStyle::State_Enabled | QStyle::State_Selected, Qt::AlignLeft, {}, false},
        {"a foreground colour", QStringLiteral("Example"), 120, 20, on, Qt::AlignLeft,
            QColor(200, 30, 40), false},
        {"a foreground colour selected", QStringLiteral("Example"), 120, 20,
            on | QStyle::State_Selected, Qt::AlignLeft, QColor(200, 30, 40), false},
        {"disabled", QStringLiteral("Example"), 120, 20, QStyle::State_None, Qt::AlignLeft, {},
            false},
        {"right aligned", QStringLiteral("12,345"), 120, 20, on, Qt::AlignRight, {}, false},
        {"with an icon", address, 160, 20, on | QStyle::State_Selected, Qt::AlignLeft, {}, true},
        {"being edited", QStringLiteral("Example"), 120, 20, on | QStyle::State_Editing,
            Qt::AlignLeft, {}, false},
        {"japanese", QString::fromUtf16(u"日本語のタイトルとその続き"), 90, 20, on, Qt::AlignLeft,
            {}, false},
        {"a cell lower than its line", QStringLiteral("Example"), 120, 7, on, Qt::AlignLeft, {},
            false},
        {"a foreground colour in a cell lower than its line", QStringLiteral("Example"), 120, 7, on,
            Qt::AlignLeft, QColor(200, 30, 40), false},
        {"a long address elided", longAddress, 150, 20, on, Qt::AlignLeft, {}, false},
        {"a long address elided, selected", longAddress, 300, 20, on | QStyle::State_Selected,
            Qt::AlignLeft, {}, false},
        {"a long address with a wide character at its end",
            longAddress + QString::fromUtf16(u"&q=検索語"), 150, 20, on, Qt::AlignLeft, {}, false},
        {"mixed scripts elided", mixed, 140, 20, on, Qt::AlignLeft, {}, false},
        {"mixed scripts elided among the digits", mixed, 105, 20, on, Qt::AlignLeft, {}, false},
        {"mixed scripts whole", mixed, 400, 20, on, Qt::AlignLeft, {}, false},
        {"digits before Japanese, elided", QString::fromUtf16(u"2024-01-02 12:34:56 の記録と続き"),
            80, 20, on, Qt::AlignLeft, {}, false},
        {"a text that just fits", fitting, FittingWidth(fitting), 20, on, Qt::AlignLeft, {}, false},
        {"a text a pixel too wide", fitting, FittingWidth(fitting) - 1, 20, on, Qt::AlignLeft, {},
            false},
        {"a text that just fits, right aligned", fitting, FittingWidth(fitting), 20, on,
            Qt::AlignRight, {}, false},
        {"ligatures and marks elided",
            QString::fromUtf16(u"office affluent Cafe\u0301 na\u0308ive fjord"), 90, 20, on,
            Qt::AlignLeft, {}, false},
        {"right-to-left",
            QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "
                               u"hello \u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645"),
            70, 20, on, Qt::AlignLeft, {}, false},
        {"right-to-left whole",
            QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"), 300, 20, on,
            Qt::AlignLeft, {}, false},
        {"an embedding kept past the ellipsis",
            QString::fromUtf16(u"Example \u202Bembedded text far past the end\u202C tail"), 70, 20,
            on, Qt::AlignLeft, {}, false},
        {"a tab elided", QStringLiteral("before\tafter the tab and more"), 70, 20, on,
            Qt::AlignLeft, {}, false},
    };
    return cells;
}

TEST(CellTextPainterTest, CellsArePaintedAndSizedAsTheStyleDoes)
{
    QTreeView view;
    // Two painters are compared: one built by default and one given 1. Each must match the style
    // on both passes.
    CCellTextPainter kept;
    CCellTextPainter forgetful(1);
    // Twice through: the second time from the kept layouts, each after a
    // cell of another text or width.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Cell& cell : Cells()) {
            const QStyleOptionViewItem option = OptionOf(view, cell);
            const QImage expected = Painted(cell, [&](QPainter& painter) {
                view.style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &view);
            });
            // The same cell without its text must paint differently. Otherwise a painter that drew
            // no text at all would pass.
            QStyleOptionViewItem untexted = option;
            untexted.text.clear();
            const QImage withoutText = Painted(cell, [&](QPainter& painter) {
                view.style()->drawControl(QStyle::CE_ItemViewItem, &untexted, &painter, &view);
            });
            ASSERT_NE(expected, withoutText) << cell.name << ": the text shows";
            // The foreground role's colour handed over apart, the palette
            // left as the view's.
            const QStyleOptionViewItem plain = OptionOf(view,
                Cell {cell.name, cell.text, cell.width, cell.height, cell.state, cell.alignment, {},
                    cell.icon, cell.direction});
            for (CCellTextPainter* painter : {&kept, &forgetful}) {
                const QImage drawn = Painted(
                    cell, [&](QPainter& on) { painter->DrawItem(on, plain, cell.foreground); });
                EXPECT_EQ(Difference(drawn, expected), "") << cell.name << ", pass " << pass;
                // The painter is given plain, yet its size must equal the style's size for the
                // full option, so the foreground colour plays no part in it.
                EXPECT_EQ(painter->SizeOf(plain),
                    view.style()->sizeFromContents(
                        QStyle::CT_ItemViewItem, &option, QSize(), &view))
                    << cell.name << ", pass " << pass;
            }
        }
    }
}

TEST(CellTextPainterTest, ALineNotElidedStaysInsideItsClip)
{
    QTreeView view;
    CCellTextPainter text;
    // The text's rectangle and its clip are the same 40 pixels, starting at x 10. The line is far
    // longer and is not elided.
    const QRect clip(10, 0, 40, 20);
    QImage image(120, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setFont(view.font());
        text.DrawText(painter, clip, Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("a line far wider than forty pixels"), Qt::ElideNone, Qt::LeftToRight,
            clip);
    }
    int inside = 0;
    int outside = 0;
    // Every non-white pixel counts as drawn and is tallied as inside or outside the clip.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++(clip.contains(x, y) ? inside : outside);
        }
    }
    EXPECT_GT(inside, 0);
    // Some of the line shows, and none of it past the clip.
    EXPECT_EQ(outside, 0);
}

// A long line is elided from its part that can show: wherever the cut
// falls (among zero-width characters, inside a surrogate pair, an emoji
// sequence, a ligature or a run of combining marks), the cell is the one
// the style draws from the whole line.
TEST(CellTextPainterTest, LongLinesAreElidedAsTheWholeLineWhereverTheCutFalls)
{
    QTreeView view;
    CCellTextPainter kept;
    const QStyle::State on = QStyle::State_Enabled | QStyle::State_Active;
    const QString tail = QStringLiteral(" and the rest of the line after it");
    const std::vector<std::pair<QString, Qt::LayoutDirection>> lines {
        {QString::fromUtf16(u"Example\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B"
                            u"\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u00AD\u00AD\u00AD")
                + tail,
            Qt::LeftToRight},
        {QString::fromUtf16(u"Ex \U0001F600\U0001F600\U0001F468\u200D\U0001F469\u200D\U0001F467"
                            u"\U00020BB7\U00020BB7 a\u0301\u0301e\u0301\u0308 office waffle")
                + tail,
            Qt::LeftToRight},
        {QString::fromUtf16(u"日本語のタイトル 12345 とその続き") + tail, Qt::LeftToRight},
        {QString::fromUtf16(u"2024-01-02 12:34:56 - 12:34:56 - 12:34:56 の記録"), Qt::LeftToRight},
        {QString::fromUtf16(u"Example (title) - 2024 and the rest \u05E9\u05DC\u05D5\u05DD"),
            Qt::LeftToRight},
        {QStringLiteral("http://www.example.com/a/long/address") + tail, Qt::RightToLeft},
    };
    for (const auto& [line, direction] : lines) {
        // Every width from 16 to 129 is tried for each line, so the ellipsis falls at each place
        // it can go in the line's start.
        for (int width = 16; width < 130; ++width) {
            // Only the text, width and direction vary. The cell has no name, and failures are
            // labelled by line and width.
            const Cell cell {"", line, width, 20, on, Qt::AlignLeft, {}, false, direction};
            const QStyleOptionViewItem option = OptionOf(view, cell);
            const QImage expected = Painted(cell, [&](QPainter& painter) {
                view.style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &view);
            });
            // The option goes in whole, with no separate foreground colour.
            const QImage drawn = Painted(cell, [&](QPainter& on) { kept.DrawItem(on, option); });
            EXPECT_EQ(Difference(drawn, expected), "")
                << line.toStdString() << " at " << width << ", direction " << direction;
        }
    }
}

// The tree's labels: a line drawn where QPainter::drawText puts a single
// line centred in its rectangle, whatever the rectangle's height (the rows
// follow the font's).
TEST(CellTextPainterTest, ALineSitsWhereDrawTextCentresIt)
{
    QTreeView view;
    CCellTextPainter text;
    // Two lines are used: one with descenders, and one mixing Japanese, digits and Latin letters.
    for (const QString& line :
        {QStringLiteral("Folder gj"), QStringLiteral("フォルダ 39-48 Folder")}) {
        // Heights from 12 to 26 pixels move the rectangle's centre one pixel at a time.
        for (int height = 12; height <= 26; ++height) {
            const QRect rect(2, 1, 200, height);
            auto painted = [&](const std::function<void(QPainter&)>& draw) {
                QImage image(220, 30, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setPen(Qt::black);
                painter.setFont(view.font());
                draw(painter);
                return image;
            };
            const QImage expected = painted([&](QPainter& painter) {
                // The reference is QPainter::drawText with TextSingleLine, left-aligned and
                // vertically centred, in the same pen and font.
                painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, line);
            });
            const QImage drawn = painted([&](QPainter& painter) {
                text.DrawText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, line, Qt::ElideNone,
                    Qt::LeftToRight, rect);
            });
            // The images must be equal in every pixel, not merely close.
            EXPECT_TRUE(drawn == expected) << line.toStdString() << " in " << height << "px";
        }
    }
}

} // namespace
