// The column catalogue, the layouts applied to a real list control, the sort
// mark, the header menu and the column dialog.
#include "foundation/ConfigDefaults.h"
#include "foundation/DateTimeUtils.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "platform/afx/Menu.h"
#include "support/DialogScript.h"
#include "ui/CheckListBoxEx.h"
#include "ui/ColumnDlg.h"
#include "ui/ColumnManager.h"
#include "ui/HeaderControls.h"
#include "ui/ListHelper.h"

#include "UiFixture.h"

#include <QCursor>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Text(const CString& text)
{
    return text.GetString();
}

// The process's local time zone for the scope; the test main's one after.
class CScopedTimeZone
{
public:
    // tzset is called after every change of TZ, so the C library's local time reads the new zone.
    explicit CScopedTimeZone(const char* zone)
    {
        const char* saved = std::getenv("TZ");
        m_previous = saved ? saved : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    // The saved value is put back and tzset called again, so later tests format in the test main's
    // zone. An unset TZ comes back as an empty one.
    ~CScopedTimeZone()
    {
        setenv("TZ", m_previous.c_str(), 1);
        tzset();
    }
    // Copying is deleted, so each zone is restored exactly once.
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

private:
    std::string m_previous;
};

TEST(ColumnCatalogue, TextsOfANode)
{
    // The node is made with new and owned through root, so DeleteDescendants must free it at the
    // end.
    CQbFolder root("root");
    auto* node = new CQbURL("Page", "http://example.com/");
    root.InsertChild(node, nullptr);
    node->SetID(-1);
    node->SetVisitCount(4);
    node->SetUpdateTime(0);
    node->SetPropertyString("PASSWORD", "stored-form", "");
    node->SetPropertyBool("NEEDAUTHENTICATION", true, false);
    // The column ids index the catalogue. Column 15 shows the parent folder's name. Column 14
    // shows "-" for id -1, and 27 and -1 lie outside the catalogue and give empty text.
    const struct
    {
        int id;
        const char* text;
    } cases[] = {
        {0, "Page"},
        {1, "http://example.com/"},
        {5, ""},
        {7, "4"},
        {14, "-"},
        {15, "root"},
        {20, "1"},
        {22, "stored-form"},
        {23, "1"},
        {24, "0"},
        {25, "i"},
        {27, ""},
        {-1, ""},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Text(GetColumnManager().GetColumnText(node, entry.id)), entry.text)
            << "column " << entry.id;
    node->SetID(12);
    EXPECT_EQ(Text(GetColumnManager().GetColumnText(node, 14)), "12");
    DeleteDescendants(&root);
}

// The number and date cells are put down without printf and strftime; they
// must read exactly as "%d" and "%Y/%m/%d %H:%M" would.
TEST(ColumnCatalogue, NumberAndDateCellsReadAsPrintfAndStrftimeWouldPutThem)
{
    CQbFolder root("root");
    auto* node = new CQbURL("Page", "http://example.com/");
    root.InsertChild(node, nullptr);
    const CColumnManager& columns = GetColumnManager();
    // Both ends of int32 and the digit-count boundaries are covered. In "%d", INT32_MIN needs 11
    // characters plus the terminator, which fits in the 16-byte buffer.
    const std::int32_t numbers[] = {INT32_MIN, INT32_MIN + 1, -100, -1, 0, 1, 9, 10, 99, 100, 65535,
        999999999, 1000000000, INT32_MAX - 1, INT32_MAX};
    for (std::int32_t value : numbers) {
        node->SetVisitCount(value);
        node->SetRank(value);
        node->SetScore(value);
        node->SetCheckCode(value);
        node->SetCheckSize(value);
        node->SetID(value);
        const struct
        {
            int id;
            std::int32_t shown;
        } cells[] = {{7, node->GetVisitCount()}, {8, node->GetRank()}, {9, node->GetScore()},
            {11, node->GetCheckCode()}, {13, node->GetCheckSize()}, {14, node->GetID()}};
        for (const auto& cell : cells) {
            // Column 14 shows "-" for a negative id, as the catalogue test shows for -1, so
            // negative ids are skipped here.
            if (cell.id == 14 && cell.shown < 0)
                continue;
            char expected[16];
            std::snprintf(expected, sizeof expected, "%d", static_cast<int>(cell.shown));
            EXPECT_EQ(Text(columns.GetColumnText(node, cell.id)), expected)
                << "column " << cell.id << ", value " << value;
        }
    }

    // The epoch, the day before the first shown time, the first one, day,
    // month, year and leap-day boundaries, the last 32-bit time, and a
    // seeded sweep of the rest.
    std::vector<std::int32_t> times
        = {INT32_MIN, -1, 0, 32399, 32400, 32459, 32460, 86399, 946652399, 946652400, 951749999,
            951750000, 1500000000, 1704034799, 1704034800, INT32_MAX - 60, INT32_MAX};
    // A fixed seed makes the 2000-value sweep the same on every run.
    std::mt19937 random(25);
    std::uniform_int_distribution<std::int32_t> anyTime(0, INT32_MAX);
    for (int i = 0; i < 2000; ++i)
        times.push_back(anyTime(random));
    // Japan has no summer time; a zone with it moves the wall clock.
    for (const char* zone : {"Asia/Tokyo", "America/New_York", "Asia/Kathmandu"}) {
        const CScopedTimeZone local(zone);
        for (std::int32_t time : times) {
            const std::string expected = Text(FormatTime(time, "%Y/%m/%d %H:%M"));
            node->SetAddTime(time);
            node->SetModifyTime(time);
            node->SetUpdateTime(time);
            node->SetVisitTime(time);
            for (int id = 3; id <= 6; ++id)
                ASSERT_EQ(Text(columns.GetColumnText(node, id)), expected)
                    << zone << ", column " << id << ", time " << time;
        }
    }
    DeleteDescendants(&root);
}

// Column 27 is beyond the catalogue and has no title. Column 13 is right-aligned, column 20 is
// not.
TEST(ColumnCatalogue, TitlesAndAlignment)
{
    CColumnManager& columns = GetColumnManager();
    EXPECT_EQ(Text(columns.GetColumnTitle(0)), "タイトル");
    EXPECT_EQ(Text(columns.GetColumnTitle(15)), "場所");
    EXPECT_EQ(Text(columns.GetColumnTitle(16)), "*検索文字列");
    EXPECT_EQ(Text(columns.GetColumnTitle(26)), "*保存場所");
    EXPECT_EQ(Text(columns.GetColumnTitle(27)), "");
    EXPECT_TRUE(columns.IsRightAligned(13));
    EXPECT_FALSE(columns.IsRightAligned(20));
}

TEST(ColumnCatalogue, TitleIsAlwaysSubItemZero)
{
    const CQuibelConfig::WidthMap widths {{1, 80}};
    // Without id 0, sub-items follow the given order. A width comes from the map, and -1 marks an
    // id the map lacks.
    const CColumnLayout plain = GetColumnManager().MakeLayout({9, 1, 2}, widths);
    EXPECT_EQ(plain.GetSubItems(), (IntVector {0, 1, 2}));
    EXPECT_EQ(plain.GetWidth(1), 80);
    EXPECT_EQ(plain.GetWidth(9), -1);
    // The title takes sub-item 0 wherever it appears; the rest are numbered after it in their
    // given order. So {9, 1, 0, 2} gets sub-items {1, 2, 0, 3}.
    const CColumnLayout titled = GetColumnManager().MakeLayout({9, 1, 0, 2}, widths);
    EXPECT_EQ(titled.GetSubItems(), (IntVector {1, 2, 0, 3}));
    EXPECT_EQ(titled.GetIDsInSubItemOrder(), (IntVector {0, 9, 1, 2}));
    EXPECT_EQ(titled.GetColumnIDs(), (IntVector {9, 1, 0, 2}));

    CColumnLayout reordered = titled;
    // ReorderBySubItems takes sub-item numbers in display order. The 7 has no sub-item, and the
    // layout stays as it was.
    reordered.ReorderBySubItems({0, 7, 1, 2});
    EXPECT_EQ(reordered.GetColumnIDs(), titled.GetColumnIDs());
    // Sub-items 0, 3, 1, 2 hold ids 0, 2, 9 and 1, which gives the new display order.
    reordered.ReorderBySubItems({0, 3, 1, 2});
    EXPECT_EQ(reordered.GetColumnIDs(), (IntVector {0, 2, 9, 1}));
}

// A list of nodes with the helper's face over a real list control.
class CTestList : public CListCtrl, public CListHelper<CQbObject>
{
public:
    CListCtrl& GetListCtrl() override { return *this; }
    const CListCtrl& GetListCtrl() const override { return *this; }
    // Every row is rebuilt with the current layout. refreshes counts the calls, so a test can tell
    // whether ApplyLayout redrew the list.
    void Refresh() override
    {
        ++refreshes;
        DeleteAllItems();
        for (std::size_t row = 0; row < rows.size(); ++row)
            SetItemTexts(m_layout, rows[row], InsertItemAt(*this, static_cast<int>(row)));
    }

    CQbObjectVector rows;
    int refreshes = 0;
};

class ListLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        list.resize(400, 200);
        // The titles are given out of order, so row 1 is "a" and row 2 is "c".
        for (const char* title : {"b", "a", "c"}) {
            auto* node = new CQbURL(title, CString("http://example.com/") + title);
            root.InsertChild(node, nullptr);
            list.rows.push_back(node);
        }
    }

    void TearDown() override { DeleteDescendants(&root); }

    CQbFolder root {"root"};
    CTestList list;
};

TEST_F(ListLayoutTest, ColumnsWithoutWidthShareTheClientWidth)
{
    // With no widths given, the client width is split evenly: two columns get half each. The order
    // array {1, 0} shows the title, sub-item 0, in second place.
    list.ApplyLayout(GetColumnManager().MakeLayout({1, 0}, {}));
    RECT client;
    list.GetClientRect(&client);
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnWidth(0), (client.right - client.left) / 2);
    EXPECT_EQ(Text(list.GetItemText(1, 0)), "a");
    EXPECT_EQ(list.GetItemData(1), reinterpret_cast<DWORD_PTR>(list.rows[1]));
    EXPECT_EQ(list.GetColumnOrderArray(), (std::vector<int> {1, 0}));

    CTestList narrow;
    narrow.resize(1, 50);
    narrow.viewport()->resize(1, 40);
    // A 1-pixel viewport split three ways would give 0. Each column still gets at least 1 pixel.
    narrow.ApplyLayout(GetColumnManager().MakeLayout({0, 1, 2}, {}));
    EXPECT_EQ(narrow.GetColumnWidth(0), 1);
    EXPECT_EQ(narrow.GetColumnWidth(2), 1);
}

TEST_F(ListLayoutTest, SameIdsInSameOrderChangeNothing)
{
    list.ApplyLayout(GetColumnManager().MakeLayout({0, 1}, {{0, 120}, {1, 90}}));
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    const int refreshes = list.refreshes;
    // The same ids in the same order do nothing: no refresh, and the width map is ignored.
    list.ApplyLayout(GetColumnManager().MakeLayout({0, 1}, {{0, 30}, {1, 30}}));
    EXPECT_EQ(list.refreshes, refreshes);
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    // Another set keeps the widths the current one had and the selection.
    list.CListHelper<CQbObject>::SelectItems({2}, true);
    // A different set is rebuilt, yet id 0 keeps its current 120 over the map's 30, and row 2
    // stays selected.
    list.ApplyLayout(GetColumnManager().MakeLayout({1, 0, 2}, {{0, 30}}));
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    EXPECT_EQ(GetSelectedItemIndices(list), (IntVector {2}));
    EXPECT_EQ(Text(list.GetItemText(2, 0)), "c");
}

// A desktop style whose item views scroll by pixels.
class CPixelScrollStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
        QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ItemView_ScrollMode)
            return QAbstractItemView::ScrollPerPixel;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST_F(ListLayoutTest, ScrollPositionAndContextMenuPoint)
{
    // Whatever the desktop's style, the list scrolls by whole rows.
    CPixelScrollStyle style;
    // The per-pixel hint makes sure that whole-row vertical scrolling comes from the list itself,
    // not from the desktop's style.
    list.setStyle(&style);
    // The list gives the style back however the test ends.
    const std::unique_ptr<CTestList, void (*)(CTestList*)> restore(
        &list, [](CTestList* used) { used->setStyle(nullptr); });
    list.ApplyLayout(GetColumnManager().MakeLayout({0, 1}, {}));
    for (int i = 0; i < 60; ++i) {
        auto* node = new CQbURL("n", "http://example.com/n");
        root.InsertChild(node, nullptr);
        list.rows.push_back(node);
    }
    list.Refresh();
    list.show();
    RECT row;
    ASSERT_TRUE(list.GetItemRect(0, &row));
    const int height = row.bottom - row.top;
    list.EnsureVisible(40, FALSE);
    // Bar 1 is the vertical one. Its position counts rows, while GetListScrollPosition reports
    // pixels, top times the row height.
    const int top = list.GetScrollPos(1);
    ASSERT_GT(top, 0);
    // Scrolled by whole rows: the top row is item `top`.
    EXPECT_EQ(list.indexAt(QPoint(2, 1)).row(), top);
    EXPECT_EQ(GetListScrollPosition(list).y, top * height);
    // Sideways by pixels, as the header moves.
    list.SetColumnWidth(0, 300);
    list.SetColumnWidth(1, 300);
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    ASSERT_GT(list.header()->offset(), 0);
    EXPECT_EQ(GetListScrollPosition(list).x, list.header()->offset());

    // The keyboard's point is the item's place on the screen.
    POINT at;
    ASSERT_TRUE(list.GetItemPosition(40, &at));
    const QPoint screen = list.mapToGlobal(QPoint(at.x, at.y));
    // A point of (-1, -1) stands for a keyboard request, so the item's position is mapped to the
    // screen. Any other point passes through unchanged.
    const POINT point = GetContextMenuPoint(list, 40, POINT {-1, -1});
    EXPECT_EQ(point.x, screen.x());
    EXPECT_EQ(point.y, screen.y());
    const POINT given = GetContextMenuPoint(list, 40, POINT {7, 9});
    EXPECT_EQ(given.x, 7);
    EXPECT_EQ(given.y, 9);
    list.hide();
}

TEST_F(ListLayoutTest, CursorOnAHeaderItemAlsoWhenScrolledSideways)
{
    list.ApplyLayout(GetColumnManager().MakeLayout({0, 1}, {}));
    list.show();
    QHeaderView* header = list.header();
    // IsCursorOnHeader reads the real cursor, so the test moves the system cursor onto the header
    // and then into the viewport.
    QCursor::setPos(header->mapToGlobal(QPoint(5, header->height() / 2)));
    EXPECT_TRUE(IsCursorOnHeader(list));
    QCursor::setPos(list.viewport()->mapToGlobal(QPoint(5, 5)));
    EXPECT_FALSE(IsCursorOnHeader(list));
    // Wider than the list and scrolled to its right end.
    list.SetColumnWidth(0, 300);
    list.SetColumnWidth(1, 300);
    testui::Settle();
    list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
    testui::Settle();
    ASSERT_GT(header->offset(), 0);
    // A point near the header's right end lies past the unscrolled width, so the header's offset
    // must be taken into account.
    QCursor::setPos(header->mapToGlobal(QPoint(header->width() - 3, 3)));
    EXPECT_TRUE(IsCursorOnHeader(list));
    list.hide();
}

TEST_F(ListLayoutTest, DraggedColumnOrderIsReadBack)
{
    list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP);
    list.ApplyLayout(GetColumnManager().MakeLayout({0, 1, 2}, {}));
    // Moving section 2 to the front and resizing section 1 changes the display order and width
    // only. The title keeps sub-item 0.
    list.header()->moveSection(2, 0);
    list.header()->resizeSection(1, 77);
    const CColumnLayout layout = list.GetColumnLayout();
    EXPECT_EQ(layout.GetColumnIDs(), (IntVector {2, 0, 1}));
    EXPECT_EQ(layout.GetWidth(1), 77);
    EXPECT_EQ(layout.GetSubItemOfID(0), 0);
}

TEST_F(ListLayoutTest, OneSortMarkAtATime)
{
    const CColumnLayout layout = GetColumnManager().MakeLayout({1, 0, 2}, {});
    list.ApplyLayout(layout);
    CSortMarkKeeper keeper;
    keeper.Attach(list);
    auto marked = [&] {
        std::vector<int> items;
        for (int item = 0; item < list.GetColumnCount(); ++item) {
            HDITEM info;
            info.mask = HDI_FORMAT;
            list.GetHeaderCtrl()->GetItem(item, &info);
            if (info.fmt & HDF_BITMAP)
                items.push_back(item);
        }
        return items;
    };
    // Each call leaves exactly one header item marked: the second call takes the mark from item 2
    // to item 0. The mark shows as a header icon on the marked item only.
    keeper.SetSortMark(layout, 2, true);
    EXPECT_EQ(marked(), (std::vector<int> {2}));
    keeper.SetSortMark(layout, 0, false);
    EXPECT_EQ(marked(), (std::vector<int> {0}));
    auto headerIcon = [&](int item) {
        return list.model()->headerData(item, Qt::Horizontal, Qt::DecorationRole).value<QIcon>();
    };
    EXPECT_FALSE(headerIcon(0).isNull());
    EXPECT_TRUE(headerIcon(2).isNull());
    keeper.ClearSortMark();
    EXPECT_TRUE(marked().empty());
}

class CRecordingHeaderListener : public CHeaderListener
{
public:
    void OnColumnsChanged(const IntVector& ids) override { changes.push_back(ids); }
    std::vector<IntVector> changes;
};

TEST(HeaderMenu, ItemsAndToggles)
{
    testui::RegisterResourcesOnce();
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    BuildHeaderColumnMenu(popup);
    std::vector<UINT> ids;
    for (int i = 0; i < popup.GetMenuItemCount(); ++i)
        ids.push_back(popup.GetMenuItemID(i));
    // The 0 is the menu's separator.
    EXPECT_EQ(ids, (std::vector<UINT> {40009, 40000, 40001, 40002, 40005, 0, 32794}));
    EXPECT_TRUE(IsHeaderMenuColumn(5));
    EXPECT_FALSE(IsHeaderMenuColumn(15));

    CHeaderMenuManager manager;
    CRecordingHeaderListener listener;
    manager.AddHeaderListener(&listener);
    const CColumnLayout layout = GetColumnManager().MakeLayout({0, 1, 9}, {});
    // Each command toggles one column against the layout it is given, not against earlier results.
    // Column 1 is removed to give {0, 9}. Column 5, absent from {0, 1, 9}, is appended.
    manager.OnHeaderCommand(layout, 1, 40001, 0, nullptr);
    manager.OnHeaderCommand(layout, 5, 40005, 0, nullptr);
    ASSERT_EQ(listener.changes.size(), 2u);
    EXPECT_EQ(listener.changes[0], (IntVector {0, 9}));
    EXPECT_EQ(listener.changes[1], (IntVector {0, 1, 9, 5}));
}

// The dialog's rows: (title, checked) in row order.
std::vector<std::pair<std::string, int>> Rows(CColumnDlg& dialog)
{
    std::vector<std::pair<std::string, int>> rows;
    CCheckListBoxEx* list = dialog.GetList();
    for (int row = 0; row < list->GetCount(); ++row) {
        CString title;
        list->GetText(row, title);
        rows.emplace_back(Text(title), list->GetCheck(row));
    }
    return rows;
}

bool Enabled(CDialog& dialog, int id)
{
    return dialog.GetDlgItem(id)->isEnabled();
}

TEST(ColumnDialog, ButtonsMoveShowAndHideRows)
{
    testui::RegisterResourcesOnce();
    CDialogScript script;
    CRecordingHeaderListener listener;
    script.Answer([](CDialog& dialog) {
        auto& columns = static_cast<CColumnDlg&>(dialog);
        // Checked columns come first, in the given order (URL, then the title), then the unchecked
        // rest: 27 rows in all.
        auto rows = Rows(columns);
        EXPECT_EQ(rows.size(), 27u);
        EXPECT_EQ(rows[0], std::make_pair(std::string("URL"), 1));
        EXPECT_EQ(rows[1], std::make_pair(std::string("タイトル"), 1));
        EXPECT_EQ(rows[2], std::make_pair(std::string("コメント"), 0));
        // Row 0 selected: up disabled, show disabled, hide enabled.
        EXPECT_FALSE(Enabled(dialog, IDC_COLUMN_UP));
        EXPECT_TRUE(Enabled(dialog, IDC_COLUMN_DOWN));
        EXPECT_FALSE(Enabled(dialog, IDC_COLUMN_SHOW));
        EXPECT_TRUE(Enabled(dialog, IDC_COLUMN_HIDE));
        // Down moves the selected row, and the selection follows it to row 1.
        dialog.SendMessage(WM_COMMAND, IDC_COLUMN_DOWN, 0);
        EXPECT_EQ(Rows(columns)[1].first, "URL");
        EXPECT_EQ(columns.GetList()->GetCurSel(), 1);
        // The title row, now row 0, cannot be hidden.
        columns.GetList()->SetCurSel(0);
        columns.UpdateButtons();
        EXPECT_FALSE(Enabled(dialog, IDC_COLUMN_HIDE));
        columns.GetList()->SetCurSel(2);
        columns.UpdateButtons();
        // Showing row 2 checks that column, so OK yields {0, 1, 2}. The listener hears of it once,
        // with that final list.
        dialog.SendMessage(WM_COMMAND, IDC_COLUMN_SHOW, 0);
        columns.GetList()->SetCurSel(26);
        columns.UpdateButtons();
        EXPECT_FALSE(Enabled(dialog, IDC_COLUMN_DOWN));
        return IDOK;
    });
    CColumnDlg dialog({1, 0}, GetDefaultColumnIDs(), TRUE);
    dialog.AddHeaderListener(&listener);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColumnIDs(), (IntVector {0, 1, 2}));
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0], (IntVector {0, 1, 2}));
}

TEST(ColumnDialog, DefaultButtonAndTheTitleKeptChecked)
{
    testui::RegisterResourcesOnce();
    CDialogScript script;
    script.Answer([](CDialog& dialog) {
        auto& columns = static_cast<CColumnDlg&>(dialog);
        CCheckListBoxEx* list = columns.GetList();
        // The default button puts the default columns first, with the first five checked.
        dialog.SendMessage(WM_COMMAND, IDC_COLUMN_DEFAULT, 0);
        const auto rows = Rows(columns);
        const std::vector<std::string> first {
            "スコア", "タイトル", "URL", "コメント", "更新日時", "追加日時"};
        for (std::size_t row = 0; row < first.size(); ++row) {
            EXPECT_EQ(rows[row].first, first[row]);
            EXPECT_EQ(rows[row].second, row < 5 ? 1 : 0);
        }
        // A click on the title's check box unchecks it; the dialog checks it
        // again at once.
        dialog.show();
        list->show();
        const QRect title = list->visualItemRect(list->item(1));
        // The click lands 4 pixels inside the row's left edge, on its check box.
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, QPoint(title.left() + 4, title.center().y()));
        EXPECT_EQ(list->GetCheck(1), BST_CHECKED);
        EXPECT_EQ(list->GetCurSel(), 1);
        // Another row's box turns.
        const QRect score = list->visualItemRect(list->item(0));
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, QPoint(score.left() + 4, score.center().y()));
        EXPECT_EQ(list->GetCheck(0), BST_UNCHECKED);
        // Cancel leaves the dialog's ids as given and tells no listener.
        return IDCANCEL;
    });
    CRecordingHeaderListener listener;
    CColumnDlg dialog({1}, GetDefaultColumnIDs(), TRUE);
    dialog.AddHeaderListener(&listener);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(listener.changes.empty());
    EXPECT_EQ(dialog.GetColumnIDs(), (IntVector {1}));
}

TEST(ColumnDialog, TheTitleStaysCheckedByKeyboardAndByAClickOnAText)
{
    testui::RegisterResourcesOnce();
    CDialogScript script;
    script.Answer([](CDialog& dialog) {
        auto& columns = static_cast<CColumnDlg&>(dialog);
        CCheckListBoxEx* list = columns.GetList();
        dialog.show();
        list->show();
        list->setFocus();
        // Space turns the selected row's mark, but never the title's.
        list->SetCurSel(1);
        // Row 1 is the title (URL is row 0), so Space leaves it checked while it unchecks URL.
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(list->GetCheck(1), BST_CHECKED);
        list->SetCurSel(0);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(list->GetCheck(0), BST_UNCHECKED);

        // A click on the selected row's text turns nothing, yet tells the
        // dialog, which checks the title again.
        list->SetCheck(1, BST_UNCHECKED);
        const QRect first = list->visualItemRect(list->item(0));
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, QPoint(first.right() - 4, first.center().y()));
        EXPECT_EQ(list->GetCurSel(), 0);
        EXPECT_EQ(list->GetCheck(0), BST_UNCHECKED);
        EXPECT_EQ(list->GetCheck(1), BST_CHECKED);
        return IDOK;
    });
    // Rows: URL, タイトル, then the others.
    CColumnDlg dialog({1, 0}, GetDefaultColumnIDs(), TRUE);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // URL was unchecked by Space and the title forced back on, so only id 0 remains.
    EXPECT_EQ(dialog.GetColumnIDs(), (IntVector {0}));
}

} // namespace
