// The palette that a colour button opens under itself: an automatic cell on
// top, a grid of 40 fixed colours and a more-colours cell at the bottom that
// opens the system's colour dialog. It reports to its button with the
// WM_COLOR* messages and deletes itself when it closes.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"
#include "platform/window/WinGdiTypes.h"
#include "platform/window/WinMessages.h"

#include <QFont>
#include <QRect>
#include <QWidget>

// wParam a colour; lParam 0 from the popup to its button, the button's
// control id from the button to its parent.
constexpr UINT WM_COLORSELCHANGE = WM_USER + 1001;
constexpr UINT WM_COLORDROPDOWN = WM_USER + 1002;
constexpr UINT WM_COLORCLOSEUP = WM_USER + 1003;
constexpr UINT WM_COLORSELENDOK = WM_USER + 1004;
constexpr UINT WM_COLORSELENDCANCEL = WM_USER + 1005;

// "Automatic": the owner's default colour stands in.
constexpr COLORREF CLR_AUTOMATIC = CLR_DEFAULT;

// Cells: 0 to 39 the grid in row order, then these.
constexpr int kColorCellAutomatic = -3;
constexpr int kColorCellMore = -2;
constexpr int kColorCellNone = -1;
constexpr int kColorCount = 40;
constexpr int kColorColumns = 8;

struct ColorTableEntry
{
    COLORREF color;
    const char* name;
};
// The 40 fixed colours in grid order.
extern const ColorTableEntry kColorTable[kColorCount];

// The cell the arrow keys lead to from `index` by `delta` (-1 left, +1
// right, -8 up, +8 down) through the ring automatic, 0 to 39, more colours;
// a text cell that is not there is stepped over in the move's direction.
int ColorPopupStep(int index, int delta, bool hasAutomatic, bool hasMore);

class CColorPopup : public QWidget
{
public:
    // Opens at the screen point (moved to fit the work area; above the
    // button when there is no room below) and takes the mouse. `owner` gets
    // the messages; `ownerHeight` is the button's height. An empty text
    // leaves its cell out.
    CColorPopup(QPoint position, COLORREF initial, HWND owner, int ownerHeight,
        const CString& automaticText, const CString& moreText, QWidget* parent = nullptr);
    ~CColorPopup() override;

    // The cell under a point of the window; kColorCellNone for none.
    int HitTest(QPoint point) const;
    int GetSelected() const { return m_selected; }
    int GetInitialIndex() const { return m_initialIndex; }
    COLORREF GetChosenColor() const { return m_chosen; }
    QRect GetAutomaticRect() const { return m_automaticRect; }
    QRect GetGridRect() const { return m_gridRect; }
    QRect GetMoreRect() const { return m_moreRect; }
    // The rectangle of a grid cell in window coordinates.
    QRect GetCellRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Closed from outside (the application left, another window took over):
    // a cancel.
    void closeEvent(QCloseEvent* event) override;

private:
    void Place(QPoint position, int ownerHeight);
    void ChangeSelection(int index);
    // Reports the colour and closes; the more-colours cell first asks the
    // colour dialog, whose cancel turns the end into a cancel.
    void EndSelection(bool ok);
    void DrawCell(QPainter& painter, int index);

    HWND m_owner;
    COLORREF m_initial;
    COLORREF m_chosen;
    CString m_automaticText;
    CString m_moreText;
    int m_selected = kColorCellNone;
    int m_initialIndex = kColorCellNone;
    QRect m_automaticRect;
    QRect m_gridRect;
    QRect m_moreRect;
    QFont m_font;
    bool m_dialogRunning = false;
    bool m_ended = false;
};
