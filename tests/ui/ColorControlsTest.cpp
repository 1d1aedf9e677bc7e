// The colour button and its popup: the keyboard walk through the cells,
// hit tests, the initial cell, choosing by pointer and key, Esc and a
// release outside, the more-colours dialog, and the placement at the bottom
// of the screen.
#include "ui/ColorButton.h"
#include "ui/ColorPopup.h"

#include "platform/dialogs/ColorDialog.h"
#include "platform/ui/WindowClasses.h"
#include "support/ColorDialogScript.h"

#include "UiFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <vector>

namespace {

// The button's parent window, which records what the button tells it.
class CRecordingParent : public QWidget, public CWnd
{
public:
    // The widget gets a window handle of that class, so the button has a CWnd parent to send its
    // messages to. The destructor destroys that handle again.
    CRecordingParent() { CreateWindowHandle("#32770"); }
    ~CRecordingParent() override { DestroyWindow(); }
    QWidget* GetWindowWidget() const override { return const_cast<CRecordingParent*>(this); }
    // Only messages in the colour-selection range are recorded, with wParam as the colour and
    // lParam as the control id. This relies on the drop-down and close-up messages lying between
    // WM_COLORSELCHANGE and WM_COLORSELENDCANCEL, as the tests expect. Every other message goes to
    // CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_COLORSELCHANGE && message <= WM_COLORSELENDCANCEL) {
            messages.push_back({message, static_cast<COLORREF>(wParam), lParam});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    struct Message
    {
        UINT message;
        COLORREF color;
        LPARAM id;
        bool operator==(const Message& other) const
        {
            return message == other.message && color == other.color && id == other.id;
        }
    };
    std::vector<Message> messages;
};

// Lets gtest print a failed message with its colour in hex.
std::ostream& operator<<(std::ostream& out, const CRecordingParent::Message& message)
{
    return out << "{" << message.message << ", " << std::hex << message.color << std::dec << ", "
               << message.id << "}";
}

// The button takes this id, and every recorded message must carry it as lParam.
constexpr int kButtonId = 1186;
// A COLORREF keeps red in its low byte and blue in its high one. So 0x0000FF is pure red and
// 0xFF0000 pure blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

class ColorControlsTest : public ::testing::Test
{
protected:
    // The default colour is set so that CLR_AUTOMATIC has something to show. The parent is shown
    // and settled before any test clicks the button.
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        m_parent.resize(200, 100);
        m_button = new CColorButton(&m_parent);
        m_button->SetDlgCtrlID(kButtonId);
        m_button->setGeometry(10, 10, 80, 24);
        m_button->m_defaultColor = RGB(0, 128, 192);
        m_parent.show();
        testui::Settle();
    }
    // Any popup still open is closed, so it does not outlive the button it reports to.
    void TearDown() override
    {
        if (CColorPopup* popup = m_button->GetPopup())
            popup->close();
        testui::Settle();
    }

    // The pointer starts outside the popup, on no cell.
    CColorPopup* Open(COLORREF color)
    {
        // Hovering a cell changes m_color at once. The pointer is therefore moved off the popup,
        // and the drop-down message is cleared, so each test starts with the opening colour and an
        // empty record.
        m_button->m_color = color;
        m_button->click();
        testui::Settle();
        CColorPopup* popup = m_button->GetPopup();
        if (popup)
            QTest::mouseMove(popup, QPoint(-20, -20));
        m_parent.messages.clear();
        return popup;
    }
    void MoveOnto(CColorPopup* popup, int cell)
    {
        // The centre of a cell's rect lies inside that cell for any cell size.
        QTest::mouseMove(popup, popup->GetCellRect(cell).center());
    }

    CRecordingParent m_parent;
    CColorButton* m_button = nullptr;
};

// The cells form a ring: automatic, cells 0 to 39, more, then back to automatic. A step of plus or
// minus 8 moves one grid row, for example 12 to 20. A row step past either end lands on the text
// cell at that end, for example 35 + 8 gives more and 3 - 8 gives automatic. From no cell, a
// forward step lands on the first cell and a backward step on the last.
TEST(ColorPopupStepTest, ArrowsWalkTheRingOfCellsAndWrap)
{
    constexpr int A = kColorCellAutomatic;
    constexpr int M = kColorCellMore;
    constexpr int N = kColorCellNone;
    struct Case
    {
        int from;
        int delta;
        bool automatic;
        bool more;
        int to;
    };
    const Case cases[] = {
        {N, 1, true, true, A},
        {N, 8, true, true, A},
        {N, -1, true, true, M},
        {N, -8, true, true, M},
        {A, 1, true, true, 0},
        {A, 8, true, true, 0},
        {A, -1, true, true, M},
        {M, 1, true, true, A},
        {M, -8, true, true, 39},
        {0, -1, true, true, A},
        {3, -8, true, true, A},
        {38, 1, true, true, 39},
        {39, 1, true, true, M},
        {35, 8, true, true, M},
        {12, 8, true, true, 20},
        {20, -8, true, true, 12},
        // A missing text cell is stepped over in the move's direction.
        {0, -1, false, true, M},
        {39, 1, true, false, A},
        {M, 1, false, true, 0},
        {N, 1, false, true, 0},
        {N, -1, true, false, 39},
        {39, 1, false, false, 0},
        {0, -8, false, false, 39},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorPopupStep(c.from, c.delta, c.automatic, c.more), c.to)
            << c.from << " by " << c.delta << " " << c.automatic << c.more;
}

TEST_F(ColorControlsTest, HitTestsFindTheCellUnderThePoint)
{
    CColorPopup* popup = Open(kRed);
    ASSERT_NE(popup, nullptr);
    const QRect grid = popup->GetGridRect();
    // With 40 cells in rows of 8, the grid has 5 rows. 144 / 8 and 90 / 5 both give 18 pixels per
    // cell, so x 17 is still cell 0, x 18 starts cell 1, y 18 starts cell 8, and the bottom-right
    // pixel is cell 39.
    EXPECT_EQ(grid.size(), QSize(144, 90));
    EXPECT_EQ(popup->HitTest(popup->GetAutomaticRect().center()), kColorCellAutomatic);
    EXPECT_EQ(popup->HitTest(popup->GetMoreRect().center()), kColorCellMore);
    EXPECT_EQ(popup->HitTest(grid.topLeft()), 0);
    EXPECT_EQ(popup->HitTest(grid.topLeft() + QPoint(17, 17)), 0);
    EXPECT_EQ(popup->HitTest(grid.topLeft() + QPoint(18, 0)), 1);
    EXPECT_EQ(popup->HitTest(grid.topLeft() + QPoint(0, 18)), 8);
    EXPECT_EQ(popup->HitTest(grid.bottomRight()), 39);
    // The window's edge is no cell.
    EXPECT_EQ(popup->HitTest(QPoint(1, 1)), kColorCellNone);
    // The automatic cell sits on top, the more-colours cell at the bottom,
    // the grid between them.
    EXPECT_EQ(popup->GetAutomaticRect().bottom() + 1, grid.top());
    EXPECT_EQ(grid.bottom() + 1, popup->GetMoreRect().top());
}

TEST_F(ColorControlsTest, TheInitialCellFollowsTheButtonsColour)
{
    struct Case
    {
        COLORREF color;
        int cell;
    };
    // The initial cell is the table cell holding the button's colour: red is cell 16, white is 39.
    // CLR_AUTOMATIC maps to the automatic cell, and a colour missing from the table maps to more.
    const Case cases[] = {
        {CLR_AUTOMATIC, kColorCellAutomatic},
        {kRed, 16},
        {0xFFFFFF, 39},
        // Not in the table.
        {RGB(1, 2, 3), kColorCellMore},
    };
    for (const Case& c : cases) {
        CColorPopup* popup = Open(c.color);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetInitialIndex(), c.cell) << std::hex << c.color;
        // Each case closes its popup. The button must then forget it before the next case opens a
        // new one.
        popup->close();
        testui::Settle();
        EXPECT_EQ(m_button->GetPopup(), nullptr);
    }
}

// GetShownColor puts m_defaultColor in place of CLR_AUTOMATIC and passes any other colour through.
TEST_F(ColorControlsTest, AutomaticShowsTheDefaultColour)
{
    m_button->m_color = CLR_AUTOMATIC;
    EXPECT_EQ(m_button->GetShownColor(), RGB(0, 128, 192));
    m_button->m_color = kBlue;
    EXPECT_EQ(m_button->GetShownColor(), kBlue);
}

TEST_F(ColorControlsTest, ThePointerTracksAndEnterChoosesTheColourUnderIt)
{
    m_button->m_color = kBlue;
    m_button->click();
    testui::Settle();
    CColorPopup* popup = m_button->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(m_button->m_popupOpen);
    ASSERT_FALSE(m_parent.messages.empty());
    // Opening sends WM_COLORDROPDOWN first, carrying the colour the button had.
    EXPECT_EQ(m_parent.messages.front(),
        (CRecordingParent::Message {WM_COLORDROPDOWN, kBlue, kButtonId}));
    m_parent.messages.clear();

    MoveOnto(popup, 16);
    // Hovering previews the colour: the button already holds red before anything is chosen.
    EXPECT_EQ(m_button->m_color, kRed);
    QTest::keyClick(popup, Qt::Key_Return);
    testui::Settle();
    // Enter reports in this order: a selection change, the close-up, then the final OK. Each
    // message carries the chosen colour.
    const std::vector<CRecordingParent::Message> expected {
        {WM_COLORSELCHANGE, kRed, kButtonId},
        {WM_COLORCLOSEUP, kRed, kButtonId},
        {WM_COLORSELENDOK, kRed, kButtonId},
    };
    EXPECT_EQ(m_parent.messages, expected);
    EXPECT_FALSE(m_button->m_popupOpen);
    EXPECT_EQ(m_button->GetPopup(), nullptr);
}

TEST_F(ColorControlsTest, ArrowKeysMoveTheSelectionAndSpaceChooses)
{
    CColorPopup* popup = Open(kBlue);
    ASSERT_NE(popup, nullptr);
    // The pointer rests on no cell, so Right goes to automatic and previews CLR_AUTOMATIC. Down
    // from automatic gives cell 0, Down again gives 8, and Right gives 9.
    QTest::keyClick(popup, Qt::Key_Right);
    EXPECT_EQ(popup->GetSelected(), kColorCellAutomatic);
    EXPECT_EQ(m_button->m_color, CLR_AUTOMATIC);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Right);
    EXPECT_EQ(popup->GetSelected(), 9);
    QTest::keyClick(popup, Qt::Key_Space);
    testui::Settle();
    EXPECT_EQ(m_button->m_color, kColorTable[9].color);
    EXPECT_EQ(m_parent.messages.back(),
        (CRecordingParent::Message {WM_COLORSELENDOK, kColorTable[9].color, kButtonId}));
}

TEST_F(ColorControlsTest, EscapeAndAReleaseOutsideGiveBackTheColourOfTheOpening)
{
    struct Way
    {
        const char* name;
        void (*cancel)(CColorPopup*);
    };
    const Way ways[] = {
        {"escape", [](CColorPopup* popup) { QTest::keyClick(popup, Qt::Key_Escape); }},
        {"release outside",
            [](CColorPopup* popup) {
                QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
            }},
    };
    // Each way of cancelling gets a fresh popup. The hover first previews red, so the cancel must
    // put blue back.
    for (const Way& way : ways) {
        CColorPopup* popup = Open(kBlue);
        ASSERT_NE(popup, nullptr) << way.name;
        MoveOnto(popup, 16);
        ASSERT_EQ(m_button->m_color, kRed) << way.name;
        way.cancel(popup);
        testui::Settle();
        EXPECT_EQ(m_button->m_color, kBlue) << way.name;
        ASSERT_GE(m_parent.messages.size(), 2u) << way.name;
        const auto last = m_parent.messages.end();
        // A cancel ends with the close-up and then WM_COLORSELENDCANCEL, both carrying the opening
        // colour rather than the previewed one.
        EXPECT_EQ(*(last - 2), (CRecordingParent::Message {WM_COLORCLOSEUP, kBlue, kButtonId}))
            << way.name;
        EXPECT_EQ(*(last - 1), (CRecordingParent::Message {WM_COLORSELENDCANCEL, kBlue, kButtonId}))
            << way.name;
        EXPECT_EQ(m_button->GetPopup(), nullptr) << way.name;
    }
}

TEST_F(ColorControlsTest, AReleaseInsideOnNoCellChoosesBlack)
{
    CColorPopup* popup = Open(kBlue);
    ASSERT_NE(popup, nullptr);
    // From a cell onto the window's edge (QTest takes the point 0, 0 for the
    // centre).
    MoveOnto(popup, 16);
    QTest::mouseMove(popup, QPoint(1, 1));
    QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    testui::Settle();
    ASSERT_GE(m_parent.messages.size(), 2u);
    // A release on no cell inside the window ends with WM_COLORSELENDOK and colour 0. That message
    // is the second to last one recorded.
    EXPECT_EQ(*(m_parent.messages.end() - 2),
        (CRecordingParent::Message {WM_COLORSELENDOK, 0, kButtonId}));
    EXPECT_EQ(m_button->m_color, 0u);
}

TEST_F(ColorControlsTest, MoreColoursAsksTheColourDialog)
{
    // The script answers the dialogs in queue order: the first is cancelled, the second chooses
    // RGB(10, 20, 30).
    CColorDialogScript dialogs;
    dialogs.Cancel();
    dialogs.Choose(RGB(10, 20, 30));
    // Cancelled in the dialog: the end is a cancel.
    CColorPopup* popup = Open(RGB(1, 2, 3));
    ASSERT_NE(popup, nullptr);
    QTest::mouseMove(popup, popup->GetMoreRect().center());
    QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, popup->GetMoreRect().center());
    testui::Settle();
    // A cancelled colour dialog ends the popup as a cancel, with the colour it opened with.
    EXPECT_EQ(m_parent.messages.back(),
        (CRecordingParent::Message {WM_COLORSELENDCANCEL, RGB(1, 2, 3), kButtonId}));
    // Chosen in the dialog.
    popup = Open(RGB(1, 2, 3));
    ASSERT_NE(popup, nullptr);
    // From no cell a backward step lands on the last item of the ring, the more cell.
    QTest::keyClick(popup, Qt::Key_Left);
    EXPECT_EQ(popup->GetSelected(), kColorCellMore);
    QTest::keyClick(popup, Qt::Key_Return);
    testui::Settle();
    EXPECT_EQ(m_button->m_color, RGB(10, 20, 30));
    // The chosen colour is reported, then taken as a change.
    ASSERT_GE(m_parent.messages.size(), 3u);
    // Here the close-up still carries the opening colour, and the selection change comes after the
    // OK, not before it as with a table cell.
    const std::vector<CRecordingParent::Message> last(
        m_parent.messages.end() - 3, m_parent.messages.end());
    const std::vector<CRecordingParent::Message> expected {
        {WM_COLORCLOSEUP, RGB(1, 2, 3), kButtonId},
        {WM_COLORSELENDOK, RGB(10, 20, 30), kButtonId},
        {WM_COLORSELCHANGE, RGB(10, 20, 30), kButtonId},
    };
    EXPECT_EQ(last, expected);
    // Only the first request is checked in detail. It opens on the button's colour, fully
    // expanded, with 16 white custom colours.
    const std::vector<ColorDialogRequest>& requests = dialogs.Shown();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].initial, RGB(1, 2, 3));
    EXPECT_EQ(requests[0].flags, CC_FULLOPEN | CC_ANYCOLOR);
    EXPECT_EQ(requests[0].customColors, std::vector<COLORREF>(16, 0xFFFFFF));
}

// The point given is the one below the button, 20 pixels above the work area's bottom, with no
// parent button. The popup must stay inside the screen's right edge and end exactly where the
// button's top is, buttonHeight above that point.
TEST_F(ColorControlsTest, APopupWithoutRoomBelowOpensAboveTheButton)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect work = screen->availableGeometry();
    const QPoint below(work.right() - 10, work.bottom() - 20);
    const int buttonHeight = 24;
    auto* popup = new CColorPopup(below, kRed, nullptr, buttonHeight, "自動", "その他の色...");
    EXPECT_LE(popup->geometry().right(), work.right());
    EXPECT_EQ(popup->geometry().bottom() + 1, below.y() - buttonHeight);
    popup->close();
    testui::Settle();
}

} // namespace
