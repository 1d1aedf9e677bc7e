// The report list control: items found by their data through inserts and
// deletes, item states kept by the control and shown by its view in one
// step, the user's selection reported back, label editing, custom-draw
// colours, drawing over the items and the row geometry.
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ImageList.h"
#include "platform/window/WinGdiTypes.h"
#include "platform/window/Wnd.h"
#include "support/EventPump.h"
#include "support/PaintRecorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Text(const CString& text)
{
    return text.GetString();
}

// The label editor open on the list (closed ones wait for their deletion).
QLineEdit* OpenEditor(QWidget& list)
{
    for (QLineEdit* editor : list.findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

class CParent : public QWidget, public CWnd
{
public:
    CParent() { CreateWindowHandle("#32770"); }
    ~CParent() override { DestroyWindow(); }
    QWidget* GetWindowWidget() const override { return const_cast<CParent*>(this); }
};

// A list that records its notifications and answers the label edit and
// custom draw as the test sets.
class CRecordingList : public CListCtrl
{
public:
    std::vector<std::string> events;
    std::vector<std::string> changes;
    BOOL refuseEdit = FALSE;
    BOOL acceptText = FALSE;
    COLORREF rowBack = CLR_DEFAULT;
    COLORREF rowText = CLR_DEFAULT;
    COLORREF cellBack = CLR_DEFAULT;
    int colouredRow = -1;
    // The cells whose texts were asked for, "row/column".
    std::vector<std::string> asked;

protected:
    void OnGetDispInfo(NMLVDISPINFO& info) override
    {
        const std::string cell
            = std::to_string(info.item.iItem) + "/" + std::to_string(info.item.iSubItem);
        asked.push_back(cell);
        info.item.text = ("text " + cell + " of " + std::to_string(info.item.lParam)).c_str();
    }
    void OnItemChanged(const NMLISTVIEW& change) override
    {
        // Every change, as "row old>new" with s for selected and f for
        // focused; the changes of the selection among the events too.
        auto letters = [](UINT state) {
            return std::string(state & LVIS_SELECTED ? "s" : "")
                + (state & LVIS_FOCUSED ? "f" : "");
        };
        changes.push_back(std::to_string(change.iItem) + " " + letters(change.uOldState) + ">"
            + letters(change.uNewState));
        if ((change.uOldState ^ change.uNewState) & LVIS_SELECTED)
            events.push_back("changed " + std::to_string(change.iItem) + " "
                + std::to_string(change.uOldState & LVIS_SELECTED) + ">"
                + std::to_string(change.uNewState & LVIS_SELECTED));
    }
    BOOL OnBeginLabelEdit(int item) override
    {
        events.push_back("begin " + std::to_string(item));
        return refuseEdit;
    }
    BOOL OnEndLabelEdit(int item, LPCSTR text) override
    {
        events.push_back("end " + std::to_string(item) + " " + (text ? text : "(null)"));
        return acceptText;
    }
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) override
    {
        if (draw.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (static_cast<int>(draw.dwItemSpec) != colouredRow)
            return CDRF_DODEFAULT;
        if (draw.dwDrawStage == CDDS_ITEMPREPAINT) {
            draw.clrTextBk = rowBack;
            draw.clrText = rowText;
            return CDRF_NOTIFYSUBITEMDRAW;
        }
        if (draw.iSubItem == 1)
            draw.clrTextBk = cellBack;
        return CDRF_DODEFAULT;
    }
};

// Repeatable picks below a bound, for the tests that drive the list at
// random.
struct CSeededPicks
{
    std::uint32_t seed;
    std::uint32_t operator()(std::uint32_t bound)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    }
};

class ListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.resize(400, 300);
        list = new CRecordingList;
        RECT place {0, 0, 400, 300};
        ASSERT_TRUE(list->Create(WS_VISIBLE | LVS_REPORT, place, &parent, 1));
        for (int column = 0; column < 2; ++column) {
            LVCOLUMN info;
            info.mask = LVCF_WIDTH | LVCF_TEXT;
            info.cx = 150;
            info.text = column == 0 ? "title" : "address";
            list->InsertColumn(column, info);
        }
        parent.show();
        ASSERT_TRUE(testenv::PumpUntil([this] { return list->isVisible(); }));
    }

    void Fill(int count)
    {
        for (int index = 0; index < count; ++index) {
            list->InsertItem(index, ("item" + std::to_string(index)).c_str());
            list->SetItemData(index, static_cast<DWORD_PTR>(1000 + index));
        }
    }

    int Find(DWORD_PTR data, int start = -1)
    {
        LVFINDINFO info;
        info.flags = LVFI_PARAM;
        info.lParam = static_cast<LPARAM>(data);
        return list->FindItem(info, start);
    }

    // The rows the view shows as selected.
    std::vector<int> ViewSelection()
    {
        QCoreApplication::processEvents();
        std::vector<int> rows;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->selectionModel()->isRowSelected(row, QModelIndex()))
                rows.push_back(row);
        }
        return rows;
    }

    CParent parent;
    CRecordingList* list = nullptr;
};

TEST_F(ListCtrlTest, ItemsAreFoundByTheirDataThroughInsertsAndDeletes)
{
    Fill(6);
    EXPECT_EQ(Find(1003), 3);
    list->InsertItem(1, "new");
    list->SetItemData(1, 77);
    EXPECT_EQ(Find(1003), 4);
    EXPECT_EQ(Find(77), 1);
    list->DeleteItem(0);
    EXPECT_EQ(Find(1000), -1);
    EXPECT_EQ(Find(1003), 3);
    // The same data twice: the first after the start.
    list->SetItemData(5, 77);
    EXPECT_EQ(Find(77), 0);
    EXPECT_EQ(Find(77, 0), 5);
    list->SetItemData(0, 5);
    EXPECT_EQ(Find(77), 5);
    EXPECT_EQ(Find(12345), -1);
    list->DeleteAllItems();
    EXPECT_EQ(Find(77), -1);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ListCtrlTest, RandomInsertsAndDeletesKeepEveryItemFindable)
{
    // A list beside a plain vector, through runs of inserts and deletes in
    // both directions and at random places.
    std::vector<DWORD_PTR> expected;
    CSeededPicks next {12345u};
    DWORD_PTR data = 1;
    for (int step = 0; step < 3000; ++step) {
        const int count = static_cast<int>(expected.size());
        if (count == 0 || next(3) != 0) {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count + 1)));
            ASSERT_EQ(list->InsertItem(index, "x"), index);
            list->SetItemData(index, data);
            expected.insert(expected.begin() + index, data++);
        } else {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count)));
            ASSERT_TRUE(list->DeleteItem(index));
            expected.erase(expected.begin() + index);
        }
        if (step % 97 == 0 && !expected.empty()) {
            const std::size_t probe = next(static_cast<std::uint32_t>(expected.size()));
            EXPECT_EQ(Find(expected[probe]), static_cast<int>(probe)) << step;
        }
    }
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(expected.size()));
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(list->GetItemData(static_cast<int>(index)), expected[index]);
        EXPECT_EQ(Find(expected[index]), static_cast<int>(index));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(list->model()->rowCount(), static_cast<int>(expected.size()));
}

TEST_F(ListCtrlTest, SharedAndChangingDataStayFindableFromEveryStart)
{
    // Few distinct data over many rows (long runs of equal and colliding
    // keys in the control's table), changed and deleted at random, each
    // look-up and at the end every row checked against a plain vector.
    std::vector<DWORD_PTR> expected;
    CSeededPicks next {2525u};
    // Pointer-like data, 16 bytes apart, and a few small numbers.
    auto dataOf = [](std::uint32_t pick) -> DWORD_PTR {
        return pick < 30 ? 0x7f0000001000u + 16u * pick : pick;
    };
    auto anyData = [&] { return dataOf(next(40)); };
    auto firstAfter = [&expected](DWORD_PTR data, int start) {
        for (int index = std::max(start + 1, 0); index < static_cast<int>(expected.size());
             ++index) {
            if (expected[static_cast<std::size_t>(index)] == data)
                return index;
        }
        return -1;
    };
    for (int step = 0; step < 4000; ++step) {
        const int count = static_cast<int>(expected.size());
        const std::uint32_t action = count < 20 ? 0 : next(4);
        if (action <= 1) {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count + 1)));
            const DWORD_PTR data = anyData();
            ASSERT_EQ(list->InsertItem(index, "x"), index);
            list->SetItemData(index, data);
            expected.insert(expected.begin() + index, data);
        } else if (action == 2) {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count)));
            ASSERT_TRUE(list->DeleteItem(index));
            expected.erase(expected.begin() + index);
        } else {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count)));
            const DWORD_PTR data = anyData();
            list->SetItemData(index, data);
            expected[static_cast<std::size_t>(index)] = data;
        }
        // Room made ahead, with rows in place and the insert gap anywhere.
        if (step % 500 == 250)
            list->SetItemCount(count + 600);
        if (step % 50 == 0) {
            const DWORD_PTR data = anyData();
            const int start = static_cast<int>(next(static_cast<std::uint32_t>(count + 1))) - 1;
            ASSERT_EQ(Find(data, start), firstAfter(data, start)) << step;
        }
    }
    for (std::uint32_t pick = 0; pick < 40; ++pick) {
        const DWORD_PTR data = dataOf(pick);
        // Every row holding it, one after the other.
        for (int start = -1;;) {
            const int found = Find(data, start);
            ASSERT_EQ(found, firstAfter(data, start)) << data;
            if (found < 0)
                break;
            start = found;
        }
    }
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(expected.size()));
    for (std::size_t index = 0; index < expected.size(); ++index)
        ASSERT_EQ(list->GetItemData(static_cast<int>(index)), expected[index]) << index;
    list->DeleteAllItems();
    EXPECT_EQ(Find(0x7f0000001000u), -1);
    list->InsertItem(0, "again");
    list->SetItemData(0, 0x7f0000001000u);
    EXPECT_EQ(Find(0x7f0000001000u), 0);
}

// A few rows churned in a small table: removing a row from a run that wraps
// past the table's end must keep every later row of the run reachable.
TEST_F(ListCtrlTest, FewRowsChurnedWithManyDataStayFindable)
{
    std::vector<DWORD_PTR> expected;
    CSeededPicks next {77u};
    DWORD_PTR pointer = 0x7f3a00000000u;
    for (int step = 0; step < 3000; ++step) {
        const int count = static_cast<int>(expected.size());
        if (count < 4 || (count < 7 && next(2) == 0)) {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count + 1)));
            pointer += 16u * (1u + next(64));
            ASSERT_EQ(list->InsertItem(index, "x"), index);
            list->SetItemData(index, pointer);
            expected.insert(expected.begin() + index, pointer);
        } else {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count)));
            ASSERT_TRUE(list->DeleteItem(index));
            expected.erase(expected.begin() + index);
        }
        for (std::size_t index = 0; index < expected.size(); ++index)
            ASSERT_EQ(Find(expected[index]), static_cast<int>(index)) << step;
    }
}

TEST_F(ListCtrlTest, AppendedRowsReachTheViewTogether)
{
    Fill(50);
    // Asked at once, the rows are where they belong.
    RECT row0;
    RECT row1;
    ASSERT_TRUE(list->GetItemRect(0, &row0));
    ASSERT_TRUE(list->GetItemRect(1, &row1));
    EXPECT_EQ(row1.top, row0.bottom);
    EXPECT_EQ(list->model()->rowCount(), 50);
    EXPECT_EQ(list->model()->index(49, 0).data().toString(), QString("item49"));
    // An insert between rows after more appends keeps every row in place.
    list->InsertItem(60 - 10, "end");
    list->InsertItem(3, "middle");
    QCoreApplication::processEvents();
    ASSERT_EQ(list->model()->rowCount(), 52);
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), QString("middle"));
    EXPECT_EQ(list->model()->index(51, 0).data().toString(), QString("end"));
    EXPECT_EQ(Text(list->GetItemText(4, 0)), "item3");
}

TEST_F(ListCtrlTest, StatesAreTheControlsAndTheViewShowsThem)
{
    Fill(10);
    for (int index : {2, 3, 7})
        list->SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
    // Each change is told at once, as on Windows.
    EXPECT_EQ(list->events,
        (std::vector<std::string> {"changed 2 0>2", "changed 3 0>2", "changed 7 0>2"}));
    EXPECT_EQ(list->GetSelectedCount(), 3);
    EXPECT_EQ(list->GetNextItem(3, LVNI_SELECTED), 7);
    EXPECT_EQ(ViewSelection(), (std::vector<int> {2, 3, 7}));

    // Deleting selected rows keeps the others selected, in the view too,
    // and tells nothing.
    list->events.clear();
    list->DeleteItem(3);
    list->DeleteItem(0);
    EXPECT_TRUE(list->events.empty());
    EXPECT_EQ(list->GetSelectedCount(), 2);
    EXPECT_EQ(ViewSelection(), (std::vector<int> {1, 5}));

    // Index -1 sets a state on every item.
    list->SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(list->GetSelectedCount(), 0);
    EXPECT_TRUE(ViewSelection().empty());

    list->SetItemState(4, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 4);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED), -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->currentIndex().row(), 4);
    // The focused item deleted leaves no focused item, whatever the view
    // makes current.
    list->DeleteItem(4);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), -1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->currentIndex().isValid());

    list->SetItemState(1, LVIS_CUT | LVIS_DROPHILITED, LVIS_CUT | LVIS_DROPHILITED);
    EXPECT_EQ(list->GetItemState(1, LVIS_CUT | LVIS_DROPHILITED | LVIS_SELECTED),
        LVIS_CUT | LVIS_DROPHILITED);
}

TEST_F(ListCtrlTest, TheUsersSelectionIsReportedBack)
{
    Fill(5);
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list->events.clear();
    RECT row;
    ASSERT_TRUE(list->GetItemRect(2, &row));
    const QPoint at = list->viewport()->mapFrom(list, QPoint(20, (row.top + row.bottom) / 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(list->events, (std::vector<std::string> {"changed 0 2>0", "changed 2 0>2"}));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 2);
    EXPECT_EQ(list->GetSelectedCount(), 1);
    EXPECT_EQ(list->HitTest(POINT {20, (row.top + row.bottom) / 2}), 2);
    EXPECT_EQ(list->HitTest(POINT {20, row.top - 200}), -1);
}

// The focus is told as it moves, as the control tells it: the owner's own,
// a click on one of several selected rows, and, once with the selection, a
// key that moves both.
TEST_F(ListCtrlTest, TheFocusIsToldAsItMovesAndWithTheSelectionThatGoesWithIt)
{
    Fill(5);
    for (int index : {1, 2, 3})
        list->SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
    list->changes.clear();
    list->SetItemState(3, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(list->changes, (std::vector<std::string> {"3 s>sf"}));
    list->setFocus();
    QCoreApplication::processEvents();

    // The row clicked gains the focus, selected; the others leave the
    // selection when the button goes up.
    list->changes.clear();
    RECT row;
    ASSERT_TRUE(list->GetItemRect(2, &row));
    const QPoint at = list->viewport()->mapFrom(list, QPoint(20, (row.top + row.bottom) / 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(list->changes, (std::vector<std::string> {"3 sf>s", "2 s>sf", "1 s>", "3 s>"}));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 2);

    list->changes.clear();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->changes, (std::vector<std::string> {"2 sf>", "3 >sf"}));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED), 3);
}

TEST_F(ListCtrlTest, LabelEditsEndInTheHandler)
{
    Fill(3);
    // Without the style no edit starts.
    EXPECT_FALSE(list->EditLabel(1));
    list->ModifyStyle(0, LVS_EDITLABELS);

    list->refuseEdit = TRUE;
    EXPECT_FALSE(list->EditLabel(1));
    EXPECT_EQ(list->events, (std::vector<std::string> {"begin 1"}));
    list->refuseEdit = FALSE;
    list->events.clear();

    struct Case
    {
        BOOL accept;
        Qt::Key key;
        const char* told;
        const char* shown;
    } cases[] = {
        {FALSE, Qt::Key_Return, "end 1 renamed", "item1"},
        {TRUE, Qt::Key_Return, "end 1 renamed", "renamed"},
        {TRUE, Qt::Key_Escape, "end 1 (null)", "item1"},
    };
    for (const Case& test : cases) {
        list->SetItemText(1, 0, "item1");
        list->events.clear();
        list->acceptText = test.accept;
        ASSERT_TRUE(list->EditLabel(1));
        QLineEdit* editor = OpenEditor(*list);
        ASSERT_NE(editor, nullptr);
        editor->setText("renamed");
        QTest::keyClick(editor, test.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(list->events, (std::vector<std::string> {"begin 1", test.told})) << test.told;
        EXPECT_EQ(Text(list->GetItemText(1, 0)), test.shown) << test.told;
    }
}

TEST_F(ListCtrlTest, CustomDrawColoursAreTheViewsColourRoles)
{
    Fill(3);
    list->colouredRow = 1;
    list->rowBack = RGB(10, 20, 30);
    list->cellBack = RGB(200, 100, 50);
    // The rows reach the view when control returns to the event loop.
    QCoreApplication::processEvents();
    const QAbstractItemModel* model = list->model();
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(model->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(200, 100, 50));
    // The control's own colours elsewhere.
    EXPECT_FALSE(model->index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model->index(1, 0).data(Qt::ForegroundRole).isValid());

    // And the rows are painted in them.
    RECT row;
    ASSERT_TRUE(list->GetItemRect(1, &row));
    const QImage image = list->viewport()->grab().toImage();
    const QPoint inCell = list->viewport()->mapFrom(list, QPoint(140, row.top + 2));
    EXPECT_EQ(image.pixelColor(inCell), QColor(10, 20, 30));
}

TEST_F(ListCtrlTest, RowsArePaintedAsTheirStatesSelectThem)
{
    Fill(4);
    RECT row;
    ASSERT_TRUE(list->GetItemRect(0, &row));
    const int height = row.bottom - row.top;
    // A point in the second column, right of its text, in each row.
    auto pixel = [&](int index) {
        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage();
        return image.pixelColor(
            list->viewport()->mapFrom(list, QPoint(280, row.top + index * height + 2)));
    };
    // Row 0, the current one, has a look of its own.
    const QColor plain = pixel(2);
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list->SetItemState(3, LVIS_DROPHILITED, LVIS_DROPHILITED);
    const QColor selected = pixel(1);
    EXPECT_NE(selected, plain);
    EXPECT_EQ(pixel(3), selected);
    EXPECT_EQ(pixel(2), plain);

    // A click selects its row alone (the focus it takes may change the
    // highlight's shade), painted at once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
        list->viewport()->mapFrom(list, QPoint(20, row.top + 2 * height + 2)));
    EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), 0u);
    EXPECT_EQ(pixel(1), plain);
    EXPECT_NE(pixel(2), plain);
    list->SetItemState(3, 0, LVIS_DROPHILITED);
    EXPECT_EQ(pixel(3), plain);
}

// The list draws its cells itself, faster than the style's item delegate,
// but they must look the same: rows with and without an image, an overlay,
// a cut item, a selected row, a coloured text, a right-aligned column and
// elided Japanese and Latin texts.
TEST_F(ListCtrlTest, CellsLookAsTheStylesItemDelegateDrawsThem)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_MASK, 2, 1));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter(&mark).fillRect(0, 8, 8, 8, Qt::blue);
    ASSERT_EQ(images.Add(QIcon(red)), 0);
    ASSERT_EQ(images.Add(QIcon(mark)), 1);
    ASSERT_TRUE(images.SetOverlayImage(1, 1));
    list->SetImageList(&images, LVSIL_SMALL);
    LVCOLUMN right;
    right.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
    right.fmt = LVCFMT_RIGHT;
    right.cx = 90;
    right.text = "size";
    list->InsertColumn(2, right);
    Fill(6);
    for (int index = 0; index < 6; ++index) {
        LVITEM item;
        item.mask = LVIF_IMAGE;
        item.iItem = index;
        item.iImage = index == 0 ? -1 : 0;
        list->SetItem(item);
        list->SetItemText(index, 1, ("http://example.com/" + std::to_string(index)).c_str());
        list->SetItemText(index, 2, std::to_string(index * 1000).c_str());
    }
    // Texts wider than their columns, elided.
    list->SetItemText(1, 0, "ページの題名がとても長いのでこの列には収まりません");
    list->SetItemText(2, 1, "http://example.com/a/very/long/path/that/does/not/fit.html");
    list->SetItemState(2, INDEXTOOVERLAYMASK(1), LVIS_OVERLAYMASK);
    list->SetItemState(3, LVIS_CUT, LVIS_CUT);
    list->SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    list->colouredRow = 5;
    list->rowText = RGB(0, 128, 0);
    QCoreApplication::processEvents();

    const QImage ours = list->viewport()->grab().toImage();
    QAbstractItemDelegate* own = list->itemDelegate();
    QStyledItemDelegate style;
    list->setItemDelegate(&style);
    QCoreApplication::processEvents();
    const QImage styles = list->viewport()->grab().toImage();
    list->setItemDelegate(own);
    EXPECT_TRUE(ours == styles);
    list->SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListCtrlTest, TipsShowTextsTheirColumnCuts)
{
    Fill(2);
    const std::string longText(60, 'x');
    list->SetItemText(1, 1, longText.c_str());
    QCoreApplication::processEvents();
    // Asked in this order, no tip is on its way out when one is asked for.
    auto tipAt = [this](int index, int column) {
        const QRect cell = list->visualRect(list->model()->index(index, column));
        QHelpEvent help(
            QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tipAt(1, 1), "");
    list->SetExtendedStyle(LVS_EX_INFOTIP);
    // A text that fits has no tip.
    EXPECT_EQ(tipAt(0, 0), "");
    EXPECT_EQ(tipAt(1, 1), longText);
    QToolTip::hideText();
}

TEST_F(ListCtrlTest, DrawingOverTheItemsStaysUntilReplaced)
{
    Fill(3);
    RECT row;
    ASSERT_TRUE(list->GetItemRect(1, &row));
    CListCtrl::COverlay overlay;
    overlay.lines.push_back({{10, row.top + 3}, {60, row.top + 3}});
    list->SetOverlay(overlay);
    auto pixel = [&](int x, int y) {
        const QImage image = list->viewport()->grab().toImage();
        return image.pixelColor(list->viewport()->mapFrom(list, QPoint(x, y)));
    };
    EXPECT_EQ(pixel(30, row.top + 3), QColor(Qt::black));
    // The end point is left out.
    EXPECT_NE(pixel(60, row.top + 3), QColor(Qt::black));
    list->SetOverlay({});
    EXPECT_NE(pixel(30, row.top + 3), QColor(Qt::black));
}

TEST_F(ListCtrlTest, ScrollingMovesWholeRows)
{
    Fill(200);
    RECT row;
    ASSERT_TRUE(list->GetItemRect(0, &row));
    const int height = row.bottom - row.top;
    EXPECT_EQ(list->GetTopIndex(), 0);
    list->Scroll(SIZE {0, 10 * height});
    EXPECT_EQ(list->GetTopIndex(), 10);
    EXPECT_EQ(list->GetScrollPos(1), 10);
    // Any movement moves at least one row.
    list->Scroll(SIZE {0, -1});
    EXPECT_EQ(list->GetTopIndex(), 9);
    ASSERT_TRUE(list->GetItemRect(9, &row));
    EXPECT_EQ(list->HitTest(POINT {20, row.top + 1}), 9);
    // Rows scrolled away have their places above the client area.
    RECT first;
    ASSERT_TRUE(list->GetItemRect(0, &first));
    EXPECT_EQ(first.top, row.top - 9 * height);
    // Emptied and filled again at once, the list starts at its top.
    list->DeleteAllItems();
    Fill(200);
    EXPECT_EQ(list->GetTopIndex(), 0);
    EXPECT_EQ(list->GetScrollPos(1), 0);
}

// Counts the paints a widget receives.
class CPaintCounter : public QObject
{
public:
    explicit CPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Rows added to a shown list are laid out before the list paints them, even
// with a paint already due: the scroll bar they bring narrows the rows
// once, not after a first paint at the old width (a second paint of every
// row).
TEST_F(ListCtrlTest, TextsLeftToTheOwnerAreAskedForOnceWhenFirstNeeded)
{
    ASSERT_TRUE(testenv::PumpUntilIdle());
    for (int index = 0; index < 1000; ++index) {
        ASSERT_EQ(list->InsertItem(index, LPSTR_TEXTCALLBACK), index);
        list->SetItemData(index, static_cast<DWORD_PTR>(5000 + index));
    }
    EXPECT_TRUE(list->asked.empty());
    // Shown, the rows in sight are asked for, each cell once.
    ASSERT_TRUE(testenv::PumpUntilIdle());
    EXPECT_FALSE(list->asked.empty());
    EXPECT_LT(list->asked.size(), 100u);
    EXPECT_EQ(
        std::set<std::string>(list->asked.begin(), list->asked.end()).size(), list->asked.size());
    EXPECT_EQ(list->GetItemText(0, 1), CString("text 0/1 of 5000"));
    // A row out of sight is asked for when read, and not again.
    list->asked.clear();
    EXPECT_EQ(list->GetItemText(900, 0), CString("text 900/0 of 5900"));
    EXPECT_EQ(list->asked, (std::vector<std::string> {"900/0", "900/1"}));
    EXPECT_EQ(list->GetItemText(900, 1), CString("text 900/1 of 5900"));
    EXPECT_EQ(list->asked.size(), 2u);
    // A text set for one cell keeps the owner's texts of the others.
    list->SetItemText(950, 1, "own");
    EXPECT_EQ(list->GetItemText(950, 0), CString("text 950/0 of 5950"));
    EXPECT_EQ(list->GetItemText(950, 1), CString("own"));
    // A row the owner's texts have not reached yet moves with the rows.
    list->DeleteItem(0);
    EXPECT_EQ(list->GetItemText(979, 0), CString("text 979/0 of 5980"));
    // An item with its own text is never asked for.
    ASSERT_EQ(list->InsertItem(0, "mine"), 0);
    list->asked.clear();
    EXPECT_EQ(list->GetItemText(0, 0), CString("mine"));
    EXPECT_EQ(list->GetItemText(0, 1), CString());
    EXPECT_TRUE(list->asked.empty());
    // Inserted with its data, image and selection at once, a row is asked
    // for with that data; a column added before the first ask is asked for
    // as well.
    ASSERT_EQ(list->InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_STATE, 1,
                  LPSTR_TEXTCALLBACK, LVIS_SELECTED, LVIS_SELECTED, 3, 7000),
        1);
    EXPECT_EQ(list->GetItemData(1), 7000u);
    EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(list->GetItemImage(1), 3);
    LVCOLUMN third;
    third.mask = LVCF_WIDTH | LVCF_TEXT;
    third.cx = 50;
    third.text = "third";
    list->InsertColumn(2, third);
    list->asked.clear();
    EXPECT_EQ(list->GetItemText(1, 2), CString("text 1/2 of 7000"));
    EXPECT_EQ(list->asked, (std::vector<std::string> {"1/0", "1/1", "1/2"}));
}

TEST_F(ListCtrlTest, RowsAddedToAShownListArePaintedOnceAtTheirWidth)
{
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_FALSE(list->verticalScrollBar()->isVisible());
    QWidget* rows = list->viewport();
    testenv::CPaintRecorder<int> painted(rows, [rows] { return rows->width(); });
    // A paint already due, as when the list has just been shown.
    rows->update();
    Fill(200);
    ASSERT_TRUE(testenv::PumpUntil([&] { return !painted.paints.empty(); }));
    ASSERT_TRUE(testenv::PumpUntilIdle());
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(painted.paints, std::vector<int> {rows->width()});
}

// Rows deleted from a shown list take their scroll bar away before the
// paint: the rows left are painted once, at the width the bar gave back.
TEST_F(ListCtrlTest, RowsDeletedFromAShownListArePaintedOnceAtTheirWidth)
{
    Fill(200);
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    QWidget* rows = list->viewport();
    testenv::CPaintRecorder<int> painted(rows, [rows] { return rows->width(); });
    // A paint already due, as when the window shows what else the deletion
    // changed.
    rows->update();
    for (int index = 199; index >= 2; --index)
        ASSERT_TRUE(list->DeleteItem(index));
    ASSERT_TRUE(testenv::PumpUntil([&] { return !painted.paints.empty(); }));
    ASSERT_TRUE(testenv::PumpUntilIdle());
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(painted.paints, std::vector<int> {rows->width()});
    EXPECT_EQ(list->model()->rowCount(), 2);
}

// Rows put into a shown list, laid out at once to show the first and then
// selected, as an undo puts entries back, are painted once: the window's
// paint that the new scroll bar brings syncs the selection before the rows
// are drawn, and that may not ask for every row to be painted again.
TEST_F(ListCtrlTest, RowsSelectedAfterTheirLayoutArePaintedOnce)
{
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_FALSE(list->verticalScrollBar()->isVisible());
    QWidget* rows = list->viewport();
    testenv::CPaintRecorder<int> painted(rows, [rows] { return rows->width(); });
    Fill(200);
    ASSERT_TRUE(list->EnsureVisible(0, TRUE));
    constexpr UINT chosen = LVIS_SELECTED | LVIS_FOCUSED;
    for (int index = 0; index < 200; ++index)
        list->SetItemState(index, chosen, chosen);
    ASSERT_TRUE(testenv::PumpUntil([&] { return !painted.paints.empty(); }));
    ASSERT_TRUE(testenv::PumpUntilIdle());
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(painted.paints, std::vector<int> {rows->width()});
    EXPECT_EQ(ViewSelection().size(), 200u);
}

// A list shown with rows and columns that bring both scroll bars paints
// each bar once, at its final range: neither the repaint a shown bar posts
// nor the layouts the new ranges queue (which stack the two bars anew) may
// reach the screen after the window's first paint.
TEST_F(ListCtrlTest, ScrollBarsAListIsShownWithArePaintedOnce)
{
    list->hide();
    ASSERT_TRUE(testenv::PumpUntilIdle());
    QScrollBar* down = list->verticalScrollBar();
    QScrollBar* across = list->horizontalScrollBar();
    testenv::CPaintRecorder<int> downPaints(down, [down] { return down->maximum(); });
    testenv::CPaintRecorder<int> acrossPaints(across, [across] { return across->maximum(); });
    list->show();
    ASSERT_TRUE(list->SetColumnWidth(1, 600));
    Fill(200);
    ASSERT_TRUE(testenv::PumpUntil([&] { return !downPaints.paints.empty(); }));
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_TRUE(down->isVisible());
    ASSERT_TRUE(across->isVisible());
    EXPECT_EQ(downPaints.paints, std::vector<int> {down->maximum()});
    EXPECT_EQ(acrossPaints.paints, std::vector<int> {across->maximum()});
}

// Rows appended to a shown list are laid out at once: the user's place in
// it stays as it was, the scrolled rows, the current row and an open label
// edit, which follows its row into the viewport the new scroll bar narrows.
TEST_F(ListCtrlTest, RowsAppendedToAShownListKeepItsScrollCurrentRowAndLabelEdit)
{
    Fill(100);
    list->ModifyStyle(0, LVS_EDITLABELS);
    RECT row;
    ASSERT_TRUE(list->GetItemRect(0, &row));
    list->Scroll(SIZE {0, 20 * (row.bottom - row.top)});
    list->SetItemState(30, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->GetTopIndex(), 20);
    for (int index = 100; index < 300; ++index)
        list->InsertItem(index, "more");
    ASSERT_TRUE(testenv::PumpUntilIdle());
    EXPECT_EQ(list->GetTopIndex(), 20);
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 30);
    EXPECT_EQ(ViewSelection(), std::vector<int> {30});

    // A short list without a scroll bar, its label being edited.
    list->DeleteAllItems();
    Fill(5);
    QCoreApplication::processEvents();
    ASSERT_FALSE(list->verticalScrollBar()->isVisible());
    ASSERT_TRUE(list->EditLabel(1));
    QLineEdit* editor = OpenEditor(*list);
    ASSERT_NE(editor, nullptr);
    for (int index = 5; index < 200; ++index)
        list->InsertItem(index, "more");
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    ASSERT_EQ(OpenEditor(*list), editor);
    EXPECT_EQ(editor->geometry().top(), list->visualRect(list->model()->index(1, 0)).top());
    EXPECT_LE(editor->geometry().right(), list->viewport()->width());
    editor->setText("renamed");
    list->events.clear();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->events, (std::vector<std::string> {"end 1 renamed"}));
}

// A column resized on a shown list reaches the sideways scroll range at
// once, as the system's control sets it, and the columns from it on are
// painted again.
TEST_F(ListCtrlTest, AResizedColumnReachesTheScrollRangeAtOnceAndIsRepainted)
{
    Fill(5);
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_EQ(list->horizontalScrollBar()->maximum(), 0);
    QWidget* rows = list->viewport();
    testenv::CPaintRecorder<int> painted(rows, [] { return 0; });
    ASSERT_TRUE(list->SetColumnWidth(1, 600));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 150 + 600 - rows->width());
    EXPECT_TRUE(testenv::PumpUntil([&] { return !painted.paints.empty(); }));
}

TEST_F(ListCtrlTest, RowsPutBackShowInPlaceAndTheScrollBarsFollowTheirChanges)
{
    Fill(200);
    QScrollBar* bar = list->verticalScrollBar();
    auto slider = [bar] {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        return bar->style()->subControlRect(
            QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    };
    list->SetItemState(40, LVIS_SELECTED, LVIS_SELECTED);
    RECT row;
    ASSERT_TRUE(list->GetItemRect(0, &row));
    list->Scroll(SIZE {0, 20 * (row.bottom - row.top)});
    ASSERT_EQ(list->GetTopIndex(), 20);
    const int maximum = bar->maximum();

    // Rows deleted and others put in their places, as a deletion undone:
    // the view shows the new rows and the control's states where it was.
    list->DeleteItem(40);
    list->DeleteItem(25);
    list->InsertItem(25, "back25");
    list->InsertItem(40, "back40");
    list->SetItemState(41, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list->GetTopIndex(), 20);
    EXPECT_EQ(list->model()->index(25, 0).data().toString(), QString("back25"));
    EXPECT_EQ(list->model()->index(40, 0).data().toString(), QString("back40"));
    EXPECT_EQ(list->model()->index(41, 0).data().toString(), QString("item41"));
    EXPECT_EQ(ViewSelection(), std::vector<int> {41});
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 41);
    EXPECT_EQ(bar->maximum(), maximum);
    EXPECT_EQ(bar->value(), 20);
    // Put back without a focus, the view's current row goes too.
    list->DeleteItem(41);
    list->InsertItem(41, "back41");
    ASSERT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), -1);
    EXPECT_TRUE(ViewSelection().empty());
    EXPECT_FALSE(list->selectionModel()->currentIndex().isValid());

    // Rows taken away later still shrink the range, and the scroll bar
    // shows it on the screen.
    QCoreApplication::processEvents();
    const QRect before = slider();
    CPaintCounter painted(bar);
    for (int index = 0; index < 100; ++index)
        list->DeleteItem(199 - index);
    EXPECT_EQ(list->GetTopIndex(), 20);
    EXPECT_LT(bar->maximum(), maximum);
    EXPECT_GT(slider().height(), before.height());
    EXPECT_TRUE(testenv::PumpUntil([&] { return painted.paints > 0; }));
    // Rows added lay out after the others.
    list->InsertItem(100, "added");
    ASSERT_TRUE(list->GetItemRect(100, &row));
    RECT above;
    ASSERT_TRUE(list->GetItemRect(99, &above));
    EXPECT_EQ(row.top, above.bottom);
    EXPECT_GT(bar->maximum(), 0);
}

TEST_F(ListCtrlTest, RowsPutBackTakeTheHeightOfTheFirst)
{
    Fill(100);
    RECT row;
    ASSERT_TRUE(list->GetItemRect(1, &row));
    const int low = row.bottom - row.top;
    const int maximum = list->verticalScrollBar()->maximum();
    // A first row of two lines comes back: all the rows are as high, and
    // fewer of them fill the page.
    list->DeleteItem(0);
    list->InsertItem(0, "two\nlines");
    ASSERT_TRUE(list->GetItemRect(1, &row));
    EXPECT_GT(row.bottom - row.top, low);
    EXPECT_GT(list->verticalScrollBar()->maximum(), maximum);
}

TEST_F(ListCtrlTest, RowsPutBackDuringALabelEditEndTheEdit)
{
    Fill(3);
    list->ModifyStyle(0, LVS_EDITLABELS);
    ASSERT_TRUE(list->EditLabel(1));
    ASSERT_NE(OpenEditor(*list), nullptr);
    list->events.clear();
    list->DeleteItem(0);
    list->InsertItem(0, "back");
    QCoreApplication::processEvents();
    EXPECT_EQ(list->events, (std::vector<std::string> {"end 1 (null)"}));
    EXPECT_EQ(OpenEditor(*list), nullptr);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QString("back"));
}

TEST_F(ListCtrlTest, RowsPutBackInOtherPlacesRangeFromTheFocusedItem)
{
    Fill(10);
    auto click = [this](int index, Qt::KeyboardModifiers modifiers) {
        RECT row;
        ASSERT_TRUE(list->GetItemRect(index, &row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
            list->viewport()->mapFrom(list, QPoint(20, (row.top + row.bottom) / 2)));
    };
    auto selected = [this] {
        std::vector<int> rows;
        for (int index = list->GetNextItem(-1, LVNI_SELECTED); index >= 0;
             index = list->GetNextItem(index, LVNI_SELECTED))
            rows.push_back(index);
        return rows;
    };
    click(5, Qt::NoModifier);
    ASSERT_EQ(selected(), std::vector<int> {5});

    // The first item moves to the end: the clicked one is now row 4, and a
    // shift-click selects from it, not from the row it was in.
    list->DeleteItem(0);
    list->InsertItem(9, "item0");
    QCoreApplication::processEvents();
    ASSERT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 4);
    click(7, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int> {4, 5, 6, 7}));
}

TEST_F(ListCtrlTest, StateChangesLeaveTheScrollToTheOwnerAndTheUser)
{
    Fill(200);
    // The owner shows the first of the items it selects, then focuses each
    // in turn: the list stays where the owner put it.
    ASSERT_TRUE(list->EnsureVisible(10, TRUE));
    const int top = list->GetTopIndex();
    ASSERT_LE(top, 10);
    for (int index : {10, 150, 190})
        list->SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetTopIndex(), top);
    EXPECT_EQ(list->selectionModel()->currentIndex().row(), 190);

    // The user's keyboard move scrolls to the row it reaches.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 191);
    EXPECT_GT(list->GetTopIndex(), top);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(191, 0))));
}

} // namespace
