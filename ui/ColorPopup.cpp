/*
 * Implements the colour popup, a frameless Qt popup with an optional text cell on top, a grid of
 * the fixed colour table, and an optional text cell at the bottom. The constructor finds the
 * initial colour's cell, then places and shows the window. Mouse moves and arrow keys change
 * m_selected through ChangeSelection, which reports each change to the owner handle. A left-button
 * release, or Enter, Space or Escape, ends the selection through EndSelection. EndSelection may
 * run the system colour dialog for the bottom cell, then closes the popup and sends the final
 * message; closing any other way is a cancel. Non-negative indices are table cells, and the
 * kColorCell* constants name the text cells and no cell.
 */
#include "ui/ColorPopup.h"

#include "platform/dialogs/ColorDialog.h"
#include "platform/text/QtText.h"
#include "platform/window/QtColor.h"
#include "platform/window/Wnd.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

const ColorTableEntry kColorTable[kColorCount] = {
    {0x000000, "Black"},
    {0x002AA5, "Brown"},
    {0x404000, "Dark Olive Green"},
    {0x005500, "Dark Green"},
    {0x5E0000, "Dark Teal"},
    {0x8B0000, "Dark blue"},
    {0x82004B, "Indigo"},
    {0x282828, "Dark grey"},
    {0x00008B, "Dark red"},
    {0x2068FF, "Orange"},
    {0x008B8B, "Dark yellow"},
    {0x009300, "Green"},
    {0x8E8E38, "Teal"},
    {0xFF0000, "Blue"},
    {0xC07B7B, "Blue-grey"},
    {0x666666, "Grey - 40"},
    {0x0000FF, "Red"},
    {0x5BADFF, "Light orange"},
    {0x32CD32, "Lime"},
    {0x71B33C, "Sea green"},
    {0xD4FF7F, "Aqua"},
    {0xC09E7D, "Light blue"},
    {0x800080, "Violet"},
    {0x808080, "Grey - 50"},
    {0xCBC0FF, "Pink"},
    {0x00D7FF, "Gold"},
    {0x00FFFF, "Yellow"},
    {0x00FF00, "Bright green"},
    {0xD0E040, "Turquoise"},
    {0xFFFFC0, "Skyblue"},
    {0x480048, "Plum"},
    {0xC0C0C0, "Light grey"},
    {0xE1E4FF, "Rose"},
    {0x8CB4D2, "Tan"},
    {0xE0FFFF, "Light yellow"},
    {0x98FB98, "Pale green "},
    {0xEEEEAF, "Pale turquoise"},
    {0x8B8368, "Pale blue"},
    {0xFAE6E6, "Lavender"},
    {0xFFFFFF, "White"},
};

namespace {

// Rounded-up division, so a partly filled last row still gets its height.
constexpr int kRows = (kColorCount + kColorColumns - 1) / kColorColumns;
// A colour cell: a 14-pixel swatch in a border of 2, no margin.
constexpr int kCellSize = 18;
constexpr int kCellBorder = 2;
// A text cell: a margin of 2 and a border of 3 around its text.
constexpr int kTextMargin = 2;
constexpr int kTextBorder = 3;
// The window's raised edge.
constexpr int kEdge = 2;

// The menu colour with a little of the highlight in it, for cells that are
// not under the pointer.
QColor Blended(const QColor& menu, const QColor& highlight)
{
    // The weights are 207/256 of the menu and 48/256 of the highlight. For example, a menu channel
    // of 240 with a highlight of 0 gives 240*207/256 = 194.
    auto channel = [](int a, int b) { return (a * 207 + b * 48) / 256; };
    return QColor(channel(menu.red(), highlight.red()), channel(menu.green(), highlight.green()),
        channel(menu.blue(), highlight.blue()));
}

// One step in a cycle: top text cell, grid cells 0 to count-1, bottom text cell, and back to the
// top. No cell steps to the top cell going forward and to the bottom cell going back. For example,
// index 3 with delta -8 gives -5, which lands on the top cell.
int StepOnce(int index, int delta)
{
    const bool forward = delta > 0;
    if (index == kColorCellNone)
        return forward ? kColorCellAutomatic : kColorCellMore;
    if (index == kColorCellAutomatic)
        return forward ? 0 : kColorCellMore;
    if (index == kColorCellMore)
        return forward ? kColorCellAutomatic : kColorCount - 1;
    const int target = index + delta;
    if (target < 0)
        return kColorCellAutomatic;
    if (target >= kColorCount)
        return kColorCellMore;
    return target;
}

} // namespace

int ColorPopupStep(int index, int delta, bool hasAutomatic, bool hasMore)
{
    // With no movement, the selection stays as it is, even if it is a missing text cell.
    if (delta == 0)
        return index;
    int target = StepOnce(index, delta);
    // At most the two text cells are missing, so two further steps land on
    // the grid.
    for (int guard = 0; guard < 2; ++guard) {
        // A missing text cell is stepped over in the same direction.
        const bool missing = (target == kColorCellAutomatic && !hasAutomatic)
            || (target == kColorCellMore && !hasMore);
        if (!missing)
            break;
        target = StepOnce(target, delta);
    }
    return target;
}

CColorPopup::CColorPopup(QPoint position, COLORREF initial, HWND owner, int ownerHeight,
    const CString& automaticText, const CString& moreText, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_owner(owner)
    , m_initial(initial)
    , m_chosen(initial)
    , m_automaticText(automaticText)
    , m_moreText(moreText)
    , m_font(QGuiApplication::font())
{
    // close() deletes the popup, which clears the button's QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    // The top cell counts as initial only when it exists; otherwise CLR_AUTOMATIC is looked up in
    // the table.
    if (initial == CLR_AUTOMATIC && !m_automaticText.IsEmpty()) {
        m_initialIndex = kColorCellAutomatic;
    } else {
        const auto* found = std::find_if(std::begin(kColorTable), std::end(kColorTable),
            [initial](const ColorTableEntry& entry) { return entry.color == initial; });
        if (found != std::end(kColorTable))
            m_initialIndex = static_cast<int>(found - std::begin(kColorTable));
        else
            m_initialIndex = m_moreText.IsEmpty() ? kColorCellNone : kColorCellMore;
    }
    Place(position, ownerHeight);
    show();
    // Keyboard focus is needed for the arrow and Enter keys.
    setFocus(Qt::PopupFocusReason);
}

CColorPopup::~CColorPopup() = default;

void CColorPopup::Place(QPoint position, int ownerHeight)
{
    QSize textCell(0, 0);
    if (!m_automaticText.IsEmpty() || !m_moreText.IsEmpty()) {
        const QFontMetrics metrics(m_font);
        for (const CString* text : {&m_automaticText, &m_moreText}) {
            const QSize size = metrics.size(Qt::TextSingleLine, ToQString(*text));
            textCell = textCell.expandedTo(size);
        }
        // Each text cell is the wider and taller of the two texts plus margin and border on both
        // sides. For example, a 60 by 15 text gives a 70 by 25 cell.
        textCell += QSize(2 * (kTextMargin + kTextBorder), 2 * (kTextMargin + kTextBorder));
    }
    const int gridWidth = kColorColumns * kCellSize;
    const int width = std::max(textCell.width(), gridWidth);
    const int automaticHeight = m_automaticText.IsEmpty() ? 0 : textCell.height();
    const int moreHeight = m_moreText.IsEmpty() ? 0 : textCell.height();
    m_automaticRect = QRect(kEdge, kEdge, width, automaticHeight);
    // The grid is centred when a text cell is wider than it.
    m_gridRect = QRect(
        kEdge + (width - gridWidth) / 2, kEdge + automaticHeight, gridWidth, kRows * kCellSize);
    // The bottom cell starts one pixel below the grid's last pixel row.
    m_moreRect = QRect(kEdge, m_gridRect.bottom() + 1, width, moreHeight);
    const QSize size(
        width + 2 * kEdge, automaticHeight + m_gridRect.height() + moreHeight + 2 * kEdge);

    QRect window(position, size);
    QScreen* screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        // The popup first shifts left to fit the right edge; the later clamp lets the left edge
        // win on a narrow screen.
        if (window.right() > work.right())
            window.moveLeft(window.left() - (window.right() - work.right()));
        if (window.left() < work.left())
            window.moveLeft(work.left());
        // No room below the button: the popup opens above it.
        if (window.bottom() > work.bottom())
            window.moveTop(window.top() - size.height() - ownerHeight);
    }
    setGeometry(window);
}

QRect CColorPopup::GetCellRect(int index) const
{
    // Row-major: the column is the index modulo kColorColumns and the row is the index divided by
    // it.
    return QRect(m_gridRect.left() + (index % kColorColumns) * kCellSize,
        m_gridRect.top() + (index / kColorColumns) * kCellSize, kCellSize, kCellSize);
}

int CColorPopup::HitTest(QPoint point) const
{
    // Text cells are tested before the grid, and an absent text cell never matches.
    if (!m_moreText.IsEmpty() && m_moreRect.contains(point))
        return kColorCellMore;
    if (!m_automaticText.IsEmpty() && m_automaticRect.contains(point))
        return kColorCellAutomatic;
    if (!m_gridRect.contains(point))
        return kColorCellNone;
    const int column = (point.x() - m_gridRect.left()) / kCellSize;
    const int row = (point.y() - m_gridRect.top()) / kCellSize;
    // Points in the last row past the final colour give no cell.
    if (row >= kRows || column < 0 || column >= kColorColumns)
        return kColorCellNone;
    const int index = row * kColorColumns + column;
    return index < kColorCount ? index : kColorCellNone;
}

void CColorPopup::ChangeSelection(int index)
{
    m_selected = index;
    update();
    // For the bottom cell and for no cell, the owner is told the initial colour while tracking.
    COLORREF reported = m_initial;
    if (index == kColorCellAutomatic) {
        m_chosen = reported = CLR_AUTOMATIC;
    } else if (index == kColorCellNone) {
        m_chosen = 0;
    } else if (index >= 0) {
        m_chosen = reported = kColorTable[index].color;
    }
    ::SendMessage(m_owner, WM_COLORSELCHANGE, reported, 0);
}

void CColorPopup::EndSelection(bool ok)
{
    // The guard matters because close() triggers closeEvent, which would otherwise end the
    // selection again.
    if (m_ended)
        return;
    if (!ok) {
        m_chosen = m_initial;
    } else if (m_selected == kColorCellMore) {
        // While the flag is set, closeEvent refuses to close, so the popup survives losing
        // activation to the dialog.
        m_dialogRunning = true;
        // The dialog opens on the initial colour, with sixteen white custom slots each time.
        CColorDialog dialog(m_initial, CC_FULLOPEN | CC_ANYCOLOR);
        COLORREF custom[16];
        std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
        dialog.m_cc.lpCustColors = custom;
        if (dialog.DoModal() == IDOK) {
            m_chosen = dialog.GetColor();
        } else {
            // Cancelling the colour dialog turns the whole selection into a cancel.
            ok = false;
            m_chosen = m_initial;
        }
        m_dialogRunning = false;
    }
    m_ended = true;
    // The owner may go with the message; the popup closes whatever it does.
    const HWND owner = m_owner;
    const COLORREF chosen = m_chosen;
    close();
    ::SendMessage(owner, ok ? WM_COLORSELENDOK : WM_COLORSELENDCANCEL, chosen, 0);
}

void CColorPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int index = HitTest(event->position().toPoint());
    if (index != m_selected)
        ChangeSelection(index);
}

void CColorPopup::mousePressEvent(QMouseEvent*)
{
    // The release decides, inside or outside the window.
}

void CColorPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release outside the popup's rectangle cancels.
    EndSelection(rect().contains(event->position().toPoint()));
}

void CColorPopup::keyPressEvent(QKeyEvent* event)
{
    const bool hasAutomatic = !m_automaticText.IsEmpty();
    const bool hasMore = !m_moreText.IsEmpty();
    int delta = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        EndSelection(true);
        return;
    case Qt::Key_Escape:
        EndSelection(false);
        return;
    case Qt::Key_Left:
        delta = -1;
        break;
    case Qt::Key_Right:
        delta = 1;
        break;
    case Qt::Key_Up:
        delta = -kColorColumns;
        break;
    case Qt::Key_Down:
        delta = kColorColumns;
        break;
    default:
        return;
    }
    // For example, from the top cell Right selects cell 0, and Down moves a whole row.
    ChangeSelection(ColorPopupStep(m_selected, delta, hasAutomatic, hasMore));
}

void CColorPopup::closeEvent(QCloseEvent* event)
{
    // The colour dialog may take the activation; the popup stays for it.
    if (m_dialogRunning) {
        event->ignore();
        return;
    }
    // A close from outside, such as a click elsewhere, ends as a cancel.
    if (!m_ended)
        EndSelection(false);
    event->accept();
}

void CColorPopup::DrawCell(QPainter& painter, int index)
{
    const QPalette& colours = palette();
    const QColor menu = colours.color(QPalette::Window);
    const QColor highlight = colours.color(QPalette::Highlight);
    QRect cell = index == kColorCellAutomatic ? m_automaticRect
        : index == kColorCellMore             ? m_moreRect
                                              : GetCellRect(index);
    // An absent text cell has an empty rectangle and is not drawn.
    if (cell.isEmpty())
        return;
    const bool isText = index < 0;
    const int margin = isText ? kTextMargin : 0;
    const int border = isText ? kTextBorder : kCellBorder;
    const bool hot = index == m_selected;
    // The cell under the pointer draws as hot even when it also holds the initial colour.
    const bool initial = !hot && index == m_initialIndex;
    painter.fillRect(cell, menu);
    cell.adjust(margin, margin, -margin, -margin);
    QColor text = colours.color(QPalette::WindowText);
    if (hot || initial) {
        painter.fillRect(cell, hot ? highlight : Blended(menu, highlight));
        // Raised under the pointer, sunken on the initial colour.
        const QColor light = colours.color(hot ? QPalette::Light : QPalette::Dark);
        const QColor dark = colours.color(hot ? QPalette::Dark : QPalette::Light);
        painter.setPen(light);
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(dark);
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        if (hot)
            text = colours.color(QPalette::HighlightedText);
    }
    cell.adjust(border, border, -border, -border);
    if (isText) {
        painter.setFont(m_font);
        painter.setPen(text);
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
            ToQString(index == kColorCellAutomatic ? m_automaticText : m_moreText));
        return;
    }
    // The swatch gets a one-pixel dark frame inside the border.
    painter.fillRect(cell, colours.color(QPalette::Dark));
    painter.fillRect(cell.adjusted(1, 1, -1, -1), ToQColor(kColorTable[index].color));
}

void CColorPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Cells are painted in layout order: top text, grid, bottom text, then the window's outline.
    DrawCell(painter, kColorCellAutomatic);
    for (int index = 0; index < kColorCount; ++index)
        DrawCell(painter, index);
    DrawCell(painter, kColorCellMore);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
