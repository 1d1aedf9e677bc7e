// The tree control on its own: items in their insert positions, handles that
// die with their items, the selection handed on when its item goes,
// expansion asked first (so children can come late), hit tests over the parts
// of a row, the walk over the items that show, the insert mark, label editing
// and the input that reaches the handlers before the control.
#include "platform/ui/TreeCtrl.h"
#include "platform/afx/AfxRes.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/VirtualKeys.h"
#include "support/EventPump.h"
#include "support/PaintRecorder.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string Text(const CString& text)
{
    return text.GetString();
}

class CParent : public QWidget, public CWnd
{
public:
    CParent() { CreateWindowHandle("#32770"); }
    ~CParent() override { DestroyWindow(); }
    QWidget* GetWindowWidget() const override { return const_cast<CParent*>(this); }
};

// A tree that records its notifications; the handlers' answers are the
// test's.
class CRecordingTree : public CTreeCtrl
{
public:
    std::vector<std::string> calls;
    std::vector<NMTREEVIEW> selections;
    std::vector<NMTVDISPINFO> edits;
    std::function<BOOL(const NMTREEVIEW&)> expanding;
    BOOL refuseEdit = FALSE;
    BOOL takeText = FALSE;
    BOOL consumeKeys = FALSE;
    std::vector<UINT> keys;
    std::vector<POINT> points;

protected:
    void OnSelChanged(const NMTREEVIEW& change) override
    {
        calls.push_back("selchanged");
        selections.push_back(change);
    }
    BOOL OnItemExpanding(const NMTREEVIEW& change) override
    {
        calls.push_back(change.action == TVE_EXPAND ? "expanding" : "collapsing");
        return expanding ? expanding(change) : FALSE;
    }
    void OnItemExpanded(const NMTREEVIEW& change) override
    {
        calls.push_back(change.action == TVE_EXPAND ? "expanded" : "collapsed");
    }
    BOOL OnBeginLabelEdit(const NMTVDISPINFO& info) override
    {
        calls.push_back("beginedit " + Text(info.item.text));
        return refuseEdit;
    }
    BOOL OnEndLabelEdit(const NMTVDISPINFO& info) override
    {
        calls.push_back(
            (info.item.mask & TVIF_TEXT) ? "endedit " + Text(info.item.text) : "endedit cancelled");
        edits.push_back(info);
        return takeText;
    }
    BOOL OnKeyDown(UINT key) override
    {
        keys.push_back(key);
        return consumeKeys;
    }
    void OnRButtonDown(POINT point) override
    {
        calls.push_back("rbuttondown");
        points.push_back(point);
    }
    BOOL OnRClick() override
    {
        calls.push_back("rclick");
        return FALSE;
    }
    void OnContextMenu(POINT point) override
    {
        calls.push_back("contextmenu");
        points.push_back(point);
    }
};

// root (A (a1, a2), B, C) with A expanded and the root expanded, in a window
// whose focus the tree holds; items carry their position as item data.
class TreeCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.resize(300, 200);
        tree = new CRecordingTree;
        RECT place {0, 0, 300, 200};
        ASSERT_TRUE(tree->Create(
            WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, place, &parent, 1000));
        tester = std::make_unique<QAbstractItemModelTester>(
            tree->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        Build();
        parent.show();
        parent.activateWindow();
        // Taking the focus selects the first item; the tests begin after it.
        ASSERT_TRUE(testenv::PumpUntil(
            [this] { return tree->isVisible() && parent.isActiveWindow() && tree->hasFocus(); }));
        tree->calls.clear();
        tree->selections.clear();
    }

    // The items afresh.
    void Build()
    {
        tree->DeleteAllItems();
        root = Insert("root", TVI_ROOT, TVI_LAST, 1);
        A = Insert("A", root, TVI_LAST, 2);
        a1 = Insert("a1", A, TVI_LAST, 3);
        a2 = Insert("a2", A, TVI_LAST, 4);
        B = Insert("B", root, TVI_LAST, 5);
        C = Insert("C", root, TVI_LAST, 6);
        tree->Expand(root, TVE_EXPAND);
        tree->Expand(A, TVE_EXPAND);
        tree->calls.clear();
    }

    void TearDown() override { tester.reset(); }

    HTREEITEM Insert(const char* text, HTREEITEM under, HTREEITEM after, LPARAM data)
    {
        TVINSERTSTRUCT insert;
        insert.hParent = under;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.text = text;
        insert.item.lParam = data;
        return tree->InsertItem(insert);
    }

    std::vector<std::string> Children(HTREEITEM item) const
    {
        std::vector<std::string> texts;
        for (HTREEITEM child = tree->GetChildItem(item); child;
             child = tree->GetNextSiblingItem(child))
            texts.push_back(Text(tree->GetItemText(child)));
        return texts;
    }

    RECT Row(HTREEITEM item, BOOL textOnly = FALSE) const
    {
        RECT rect {};
        EXPECT_TRUE(tree->GetItemRect(item, &rect, textOnly));
        return rect;
    }

    CParent parent;
    CRecordingTree* tree = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    HTREEITEM root = nullptr;
    HTREEITEM A = nullptr;
    HTREEITEM a1 = nullptr;
    HTREEITEM a2 = nullptr;
    HTREEITEM B = nullptr;
    HTREEITEM C = nullptr;
};

TEST_F(TreeCtrlTest, ItemsTakeTheirInsertPositionsAndDeletedItemsNameNothing)
{
    EXPECT_EQ(Insert("first", root, TVI_FIRST, 7) != nullptr, true);
    EXPECT_NE(Insert("afterA", root, A, 8), nullptr);
    EXPECT_EQ(Children(root), (std::vector<std::string> {"first", "A", "afterA", "B", "C"}));
    // An insert position under another parent is refused.
    EXPECT_EQ(Insert("stray", root, a1, 9), nullptr);
    EXPECT_EQ(tree->GetCount(), 8u);
    EXPECT_EQ(tree->GetParentItem(a1), A);
    EXPECT_EQ(tree->GetParentItem(root), nullptr);
    EXPECT_EQ(tree->GetItemData(a2), 4u);

    ASSERT_TRUE(tree->DeleteItem(A));
    EXPECT_EQ(Children(root), (std::vector<std::string> {"first", "afterA", "B", "C"}));
    EXPECT_EQ(tree->GetCount(), 5u);
    for (HTREEITEM gone : {A, a1, a2}) {
        EXPECT_EQ(Text(tree->GetItemText(gone)), "");
        EXPECT_EQ(tree->GetItemData(gone), 0u);
        EXPECT_FALSE(tree->SetItemText(gone, "x"));
        EXPECT_FALSE(tree->DeleteItem(gone));
        EXPECT_EQ(tree->GetNextSiblingItem(gone), nullptr);
    }
    // A new item never takes a dead item's handle.
    const HTREEITEM fresh = Insert("fresh", root, TVI_LAST, 10);
    for (HTREEITEM gone : {A, a1, a2})
        EXPECT_NE(fresh, gone);
    ASSERT_TRUE(tree->DeleteAllItems());
    EXPECT_EQ(tree->GetCount(), 0u);
    EXPECT_EQ(tree->GetRootItem(), nullptr);
}

// Every item in walk order with what it holds and where its row shows.
std::vector<std::string> Snapshot(CTreeCtrl& tree)
{
    std::vector<std::string> items;
    std::vector<HTREEITEM> pending {tree.GetRootItem()};
    while (!pending.empty()) {
        const HTREEITEM item = pending.back();
        pending.pop_back();
        if (!item)
            continue;
        pending.push_back(tree.GetNextSiblingItem(item));
        pending.push_back(tree.GetChildItem(item));
        TVITEM info;
        info.hItem = item;
        info.mask
            = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
        EXPECT_TRUE(tree.GetItem(&info));
        RECT row {};
        const bool shown = tree.GetItemRect(item, &row, TRUE);
        items.push_back(Text(info.text) + " " + std::to_string(info.iImage) + "/"
            + std::to_string(info.iSelectedImage) + " state " + std::to_string(info.state)
            + " children " + std::to_string(info.cChildren) + "/"
            + std::to_string(tree.ItemHasChildren(item)) + " data " + std::to_string(info.lParam)
            + (shown ? " at " + std::to_string(row.left) + "," + std::to_string(row.top) : ""));
    }
    return items;
}

TEST_F(TreeCtrlTest, ItemsInsertedTogetherMatchItemsInsertedOneByOne)
{
    std::vector<TVITEM> items(3);
    const char* texts[] = {"x", "y", "z"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].mask
            = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
        items[i].text = texts[i];
        items[i].iImage = static_cast<int>(i) + 1;
        items[i].iSelectedImage = static_cast<int>(i) + 4;
        // The drop highlight is never inserted; cut and overlays are.
        items[i].state = TVIS_CUT | TVIS_DROPHILITED | INDEXTOOVERLAYMASK(static_cast<UINT>(i));
        items[i].stateMask = 0xFFFF;
        items[i].cChildren = static_cast<int>(i % 2);
        items[i].lParam = 100 + static_cast<LPARAM>(i);
    }
    struct Case
    {
        const char* name;
        HTREEITEM* parent;
        HTREEITEM* after;
    };
    HTREEITEM first = TVI_FIRST;
    HTREEITEM last = TVI_LAST;
    HTREEITEM top = TVI_ROOT;
    const Case cases[] = {{"first under the root", &root, &first}, {"between siblings", &root, &A},
        {"last of an expanded item", &A, &last}, {"into an item without children", &B, &last},
        {"at the top", &top, &last}};
    for (const Case& test : cases) {
        Build();
        std::vector<HTREEITEM> inserted {B};
        ASSERT_TRUE(
            tree->InsertItems(*test.parent, *test.after, items.data(), items.size(), inserted))
            << test.name;
        ASSERT_EQ(inserted.size(), items.size()) << test.name;
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(tree->GetItemData(inserted[i]), 100u + i) << test.name;
        QApplication::processEvents();
        const std::vector<std::string> together = Snapshot(*tree);

        Build();
        HTREEITEM after = *test.after;
        for (const TVITEM& item : items) {
            TVINSERTSTRUCT insert;
            insert.hParent = *test.parent;
            insert.hInsertAfter = after;
            insert.item = item;
            after = tree->InsertItem(insert);
            ASSERT_NE(after, nullptr) << test.name;
        }
        QApplication::processEvents();
        EXPECT_EQ(together, Snapshot(*tree)) << test.name;
    }

    // Where one item would be refused, none goes in; none at all is no fault.
    Build();
    const std::vector<std::string> before = Snapshot(*tree);
    std::vector<HTREEITEM> inserted {B};
    EXPECT_FALSE(tree->InsertItems(root, a1, items.data(), items.size(), inserted));
    EXPECT_TRUE(inserted.empty());
    const HTREEITEM gone = Insert("gone", root, TVI_LAST, 9);
    ASSERT_TRUE(tree->DeleteItem(gone));
    EXPECT_FALSE(tree->InsertItems(gone, TVI_LAST, items.data(), items.size(), inserted));
    EXPECT_TRUE(tree->InsertItems(B, TVI_LAST, items.data(), 0, inserted));
    EXPECT_TRUE(inserted.empty());
    EXPECT_EQ(Snapshot(*tree), before);
    EXPECT_FALSE(tree->ItemHasChildren(B));
}

TEST_F(TreeCtrlTest, ADeletedSelectionPassesToTheNextSiblingElseTheParentElseThePrevious)
{
    struct Case
    {
        const char* name;
        HTREEITEM* selected;
        HTREEITEM* deleted;
        HTREEITEM* next;
    };
    HTREEITEM top2 = nullptr;
    HTREEITEM none = nullptr;
    const Case cases[] = {
        {"next sibling", &a1, &a1, &a2},
        {"parent of a last child", &a2, &a2, &A},
        {"next sibling of a deleted parent", &a1, &A, &B},
        {"previous top-level item", &top2, &top2, &root},
        {"nothing left", &root, &root, &none},
    };
    for (const Case& test : cases) {
        Build();
        top2 = Insert("top2", TVI_ROOT, TVI_LAST, 11);
        if (test.deleted == &root)
            tree->DeleteItem(top2);
        ASSERT_TRUE(tree->SelectItem(*test.selected)) << test.name;
        const DWORD_PTR leaving = tree->GetItemData(*test.selected);
        tree->selections.clear();
        ASSERT_TRUE(tree->DeleteItem(*test.deleted)) << test.name;
        EXPECT_EQ(tree->GetSelectedItem(), *test.next) << test.name;
        if (!*test.next) {
            EXPECT_TRUE(tree->selections.empty()) << test.name;
        } else {
            ASSERT_EQ(tree->selections.size(), 1u) << test.name;
            const NMTREEVIEW& change = tree->selections.front();
            // The handler still sees what leaves.
            EXPECT_EQ(change.itemOld.lParam, static_cast<LPARAM>(leaving)) << test.name;
            EXPECT_EQ(change.itemNew.hItem, *test.next) << test.name;
            EXPECT_EQ(change.action, TVC_UNKNOWN) << test.name;
            EXPECT_TRUE(tree->GetItemState(*test.next, TVIS_SELECTED) & TVIS_SELECTED);
        }
    }
}

TEST_F(TreeCtrlTest, ExpandingAsksFirstSoTheOwnerCanAddTheChildren)
{
    TVITEM flag;
    flag.mask = TVIF_CHILDREN;
    flag.hItem = B;
    flag.cChildren = 1;
    ASSERT_TRUE(tree->SetItem(flag));
    EXPECT_TRUE(tree->ItemHasChildren(B));
    EXPECT_FALSE(tree->ItemHasChildren(C));
    tree->expanding = [this](const NMTREEVIEW& change) {
        if (change.action == TVE_EXPAND && change.itemNew.hItem == B)
            Insert("b1", B, TVI_LAST, 12);
        return FALSE;
    };
    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"expanding", "expanded"}));
    EXPECT_EQ(Children(B), (std::vector<std::string> {"b1"}));
    EXPECT_TRUE(tree->GetItemState(B, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(tree->isExpanded(tree->IndexFromItem(B)));
    // Expanding again, or an item without children, changes nothing.
    tree->calls.clear();
    EXPECT_FALSE(tree->Expand(B, TVE_EXPAND));
    EXPECT_FALSE(tree->Expand(C, TVE_EXPAND));
    EXPECT_TRUE(tree->calls.empty());

    // A refusal keeps the item as it is, whoever asked.
    tree->expanding = [](const NMTREEVIEW&) { return TRUE; };
    EXPECT_FALSE(tree->Expand(B, TVE_COLLAPSE));
    EXPECT_TRUE(tree->isExpanded(tree->IndexFromItem(B)));
    tree->collapse(tree->IndexFromItem(B)); // as the button does
    EXPECT_TRUE(tree->isExpanded(tree->IndexFromItem(B)));
    EXPECT_TRUE(tree->GetItemState(B, TVIS_EXPANDED) & TVIS_EXPANDED);

    // Qt's own expansion (the button, the keys) is told as the user's.
    tree->expanding = nullptr;
    tree->calls.clear();
    tree->collapse(tree->IndexFromItem(A));
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"collapsing", "collapsed"}));
    EXPECT_FALSE(tree->GetItemState(A, TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(TreeCtrlTest, CollapsingAParentOfTheSelectionSelectsTheParent)
{
    ASSERT_TRUE(tree->SelectItem(a2));
    tree->calls.clear();
    ASSERT_TRUE(tree->Expand(A, TVE_COLLAPSE));
    EXPECT_EQ(tree->GetSelectedItem(), A);
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"collapsing", "selchanged", "collapsed"}));
    // Selecting a hidden item shows it again.
    ASSERT_TRUE(tree->SelectItem(a1));
    EXPECT_TRUE(tree->GetItemState(A, TVIS_EXPANDED) & TVIS_EXPANDED);
    RECT rect {};
    EXPECT_TRUE(tree->GetItemRect(a1, &rect, FALSE));
}

TEST_F(TreeCtrlTest, TheVisibleWalkFollowsExpandedItemsOnly)
{
    std::vector<std::string> shown;
    for (HTREEITEM item = tree->GetFirstVisibleItem(); item; item = tree->GetNextVisibleItem(item))
        shown.push_back(Text(tree->GetItemText(item)));
    EXPECT_EQ(shown, (std::vector<std::string> {"root", "A", "a1", "a2", "B", "C"}));
    EXPECT_EQ(tree->GetPrevVisibleItem(B), a2);
    EXPECT_EQ(tree->GetPrevVisibleItem(A), root);
    EXPECT_EQ(tree->GetNextItem(nullptr, TVGN_LASTVISIBLE), C);

    tree->Expand(A, TVE_COLLAPSE);
    EXPECT_EQ(tree->GetNextVisibleItem(A), B);
    EXPECT_EQ(tree->GetPrevVisibleItem(B), A);
    // An item that a collapsed parent hides has no visible neighbours and
    // no rectangle.
    EXPECT_EQ(tree->GetNextVisibleItem(a1), nullptr);
    RECT rect {};
    EXPECT_FALSE(tree->GetItemRect(a1, &rect, FALSE));
}

TEST_F(TreeCtrlTest, HitTestsTellTheRowsParts)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 1));
    tree->SetImageList(&images, TVSIL_NORMAL);
    // Rows lie one below the other, the height of an item each.
    const RECT rootRow = Row(root);
    const RECT aRow = Row(A);
    EXPECT_EQ(rootRow.top, 0);
    EXPECT_EQ(aRow.top, rootRow.bottom);
    EXPECT_EQ(aRow.bottom - aRow.top, tree->GetItemHeight());
    EXPECT_EQ(aRow.left, 0);
    RECT client {};
    tree->GetClientRect(&client);
    EXPECT_EQ(aRow.right, client.right);

    const RECT label = Row(A, TRUE);
    const RECT childLabel = Row(a1, TRUE);
    // A child's label is indented by one level.
    EXPECT_EQ(childLabel.left - label.left, tree->indentation());
    const int y = (aRow.top + aRow.bottom) / 2;
    const int imageLeft = label.left - 16 - 3;
    struct Case
    {
        int x;
        UINT flags;
    };
    const Case cases[] = {
        {(label.left + label.right) / 2, TVHT_ONITEMLABEL},
        {label.right - 1, TVHT_ONITEMLABEL},
        {label.right + 3, TVHT_ONITEMRIGHT},
        {imageLeft + 8, TVHT_ONITEMICON},
        // A has children: its button is the level before its image.
        {imageLeft - tree->indentation() / 2, TVHT_ONITEMBUTTON},
        {imageLeft - tree->indentation() - 2, TVHT_ONITEMINDENT},
    };
    for (const Case& test : cases) {
        UINT flags = 0;
        EXPECT_EQ(tree->HitTest(POINT {test.x, y}, &flags), A) << test.x;
        EXPECT_EQ(flags, test.flags) << test.x;
    }
    // B has no children: no button.
    const RECT bLabel = Row(B, TRUE);
    UINT flags = 0;
    EXPECT_EQ(tree->HitTest(POINT {bLabel.left - 16 - 3 - tree->indentation() / 2,
                                (bLabel.top + bLabel.bottom) / 2},
                  &flags),
        B);
    EXPECT_EQ(flags, TVHT_ONITEMINDENT);

    const RECT cRow = Row(C);
    struct Miss
    {
        POINT point;
        UINT flags;
    };
    const Miss misses[] = {
        {{20, cRow.bottom + 2}, TVHT_NOWHERE},
        {{20, -1}, TVHT_ABOVE},
        {{20, client.bottom}, TVHT_BELOW},
        {{-1, 5}, TVHT_TOLEFT},
        {{client.right, 5}, TVHT_TORIGHT},
        {{-1, -1}, TVHT_TOLEFT | TVHT_ABOVE},
    };
    for (const Miss& test : misses) {
        flags = 0;
        EXPECT_EQ(tree->HitTest(test.point, &flags), nullptr)
            << test.point.x << "," << test.point.y;
        EXPECT_EQ(flags, test.flags) << test.point.x << "," << test.point.y;
    }
    tree->SetImageList(nullptr, TVSIL_NORMAL);
}

TEST_F(TreeCtrlTest, TheItemsScrollSidewaysWhenAShownItemIsWiderThanTheClient)
{
    RECT client {};
    tree->GetClientRect(&client);
    auto columnWidth = [this] { return tree->header()->sectionSize(0); };
    ASSERT_TRUE(testenv::PumpUntil([&] { return columnWidth() == client.right; }));
    tree->SetItemText(a1, std::string(120, 'W').c_str());
    RECT label = Row(a1, TRUE);
    ASSERT_GT(label.right, client.right);
    // The scroll range follows the column once the view has laid it out.
    EXPECT_TRUE(testenv::PumpUntil([&] {
        return columnWidth() >= label.right && tree->horizontalScrollBar()->maximum() > 0;
    }));
    // Hidden, the long item no longer counts.
    tree->Expand(A, TVE_COLLAPSE);
    EXPECT_TRUE(testenv::PumpUntil([&] {
        return columnWidth() == client.right && tree->horizontalScrollBar()->maximum() == 0;
    }));
}

// The column's width comes from the labels without laying each out whole;
// it must still be exactly the widest shown label's, through changes of a
// text and of the font.
TEST_F(TreeCtrlTest, TheColumnIsExactlyAsWideAsTheWidestShownLabel)
{
    auto columnWidth = [this] { return tree->header()->sectionSize(0); };
    auto rightOf = [this](HTREEITEM item) {
        tree->horizontalScrollBar()->setValue(0);
        return static_cast<int>(Row(item, TRUE).right);
    };
    // Kerned Latin, Japanese with the digits and spaces drawn in its font,
    // and both in one label.
    tree->SetItemText(a1, "AVAWAY To Ty. AVAWAY To Ty. AVAWAY To Ty. AVAWAY To Ty.");
    tree->SetItemText(a2, "フォルダ 39-48 フォルダ 39-48 フォルダ 39-48 フォルダ 39-48 x");
    tree->SetItemText(B, "分類 12 (Wo.T) 分類 12 (Wo.T) 分類 12 (Wo.T) 分類 12");
    for (int round = 0; round < 3; ++round) {
        const HTREEITEM items[] = {a1, a2, B};
        HTREEITEM widest = a1;
        for (HTREEITEM item : items) {
            if (rightOf(item) > rightOf(widest))
                widest = item;
        }
        ASSERT_TRUE(testenv::PumpUntil([&] { return columnWidth() == rightOf(widest); }))
            << "round " << round << ": " << columnWidth() << " against " << rightOf(widest);
        if (round == 0) {
            // The widest loses its width: the next one sets the column.
            tree->SetItemText(widest, "short");
        } else if (round == 1) {
            QFont font = tree->font();
            font.setPointSizeF(font.pointSizeF() * 1.5);
            tree->setFont(font);
        }
    }
}

TEST_F(TreeCtrlTest, TheInsertMarkLiesOnTheRowsEdgeAndIsDrawn)
{
    RECT mark {};
    EXPECT_FALSE(tree->GetInsertMarkRect(&mark));
    const RECT row = Row(B);
    const RECT label = Row(B, TRUE);
    RECT client {};
    tree->GetClientRect(&client);
    struct Case
    {
        BOOL after;
        int line;
    };
    for (const Case test : {Case {FALSE, row.top - 1}, Case {TRUE, row.bottom - 1}}) {
        ASSERT_TRUE(tree->SetInsertMark(B, test.after));
        ASSERT_TRUE(tree->GetInsertMarkRect(&mark));
        // From where the item begins (no image list: its label) to the
        // client's right edge, three pixels above and four below the line.
        EXPECT_EQ(mark.left, label.left) << test.after;
        EXPECT_EQ(mark.right, client.right) << test.after;
        EXPECT_EQ(mark.top, test.line - 3) << test.after;
        EXPECT_EQ(mark.bottom, test.line + 4) << test.after;
        const QImage shot = tree->viewport()->grab().toImage();
        const QColor ink = tree->palette().color(QPalette::WindowText);
        EXPECT_EQ(shot.pixelColor(mark.left + 20, test.line), ink) << test.after;
        EXPECT_EQ(shot.pixelColor(mark.left + 20, test.line + 1), ink) << test.after;
        EXPECT_NE(shot.pixelColor(mark.left + 20, test.line + 3), ink) << test.after;
    }
    // A hidden item shows no mark; a deleted one takes its mark with it.
    ASSERT_TRUE(tree->SetInsertMark(a1, FALSE));
    tree->Expand(A, TVE_COLLAPSE);
    EXPECT_FALSE(tree->GetInsertMarkRect(&mark));
    tree->Expand(A, TVE_EXPAND);
    EXPECT_TRUE(tree->GetInsertMarkRect(&mark));
    tree->DeleteItem(a1);
    EXPECT_FALSE(tree->GetInsertMarkRect(&mark));
    ASSERT_TRUE(tree->SetInsertMark(C));
    ASSERT_TRUE(tree->SetInsertMark(nullptr));
    EXPECT_FALSE(tree->GetInsertMarkRect(&mark));
}

TEST_F(TreeCtrlTest, LabelEditsAskFirstAndTheOwnerDecidesTheText)
{
    EXPECT_FALSE(tree->EditLabel(B));
    tree->ModifyStyle(0, TVS_EDITLABELS);
    // An earlier edit's editor lingers hidden until its deferred deletion
    // runs; the edit in progress is the visible one.
    auto editor = [this]() -> QLineEdit* {
        for (QLineEdit* line : tree->viewport()->findChildren<QLineEdit*>())
            if (line->isVisible())
                return line;
        return nullptr;
    };
    auto finish = [&](int key, const char* text) {
        QLineEdit* line = editor();
        if (!line)
            return false;
        line->setText(QString::fromUtf8(text));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(line, &press);
        return testenv::PumpUntil([&] { return tree->GetEditItem() == nullptr; });
    };

    tree->refuseEdit = TRUE;
    EXPECT_FALSE(tree->EditLabel(B));
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"beginedit B"}));

    tree->refuseEdit = FALSE;
    tree->calls.clear();
    ASSERT_TRUE(tree->EditLabel(B));
    EXPECT_EQ(tree->GetEditItem(), B);
    ASSERT_TRUE(finish(Qt::Key_Return, "renamed"));
    // Refused: the item keeps its text.
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"beginedit B", "endedit renamed"}));
    EXPECT_EQ(tree->edits.back().item.hItem, B);
    EXPECT_EQ(tree->edits.back().item.lParam, 5);
    EXPECT_EQ(Text(tree->GetItemText(B)), "B");

    tree->takeText = TRUE;
    tree->calls.clear();
    ASSERT_TRUE(tree->EditLabel(B));
    ASSERT_TRUE(finish(Qt::Key_Return, "taken"));
    EXPECT_EQ(Text(tree->GetItemText(B)), "taken");

    tree->calls.clear();
    ASSERT_TRUE(tree->EditLabel(B));
    ASSERT_TRUE(finish(Qt::Key_Escape, "never"));
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"beginedit taken", "endedit cancelled"}));
    EXPECT_EQ(Text(tree->GetItemText(B)), "taken");
}

TEST_F(TreeCtrlTest, InputReachesTheHandlersBeforeTheControl)
{
    tree->setFocus();
    ASSERT_TRUE(tree->SelectItem(A));
    auto press = [this](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(tree, &event);
    };
    // A key the handler leaves moves the selection as the keyboard's.
    tree->selections.clear();
    press(Qt::Key_Down);
    EXPECT_EQ(tree->keys, (std::vector<UINT> {VK_DOWN}));
    EXPECT_EQ(tree->GetSelectedItem(), a1);
    ASSERT_EQ(tree->selections.size(), 1u);
    EXPECT_EQ(tree->selections.front().action, TVC_BYKEYBOARD);
    // A key the handler uses up does nothing else; Tab stays with the tree.
    tree->consumeKeys = TRUE;
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    EXPECT_EQ(tree->keys, (std::vector<UINT> {VK_DOWN, VK_DOWN, VK_TAB}));
    EXPECT_EQ(tree->GetSelectedItem(), a1);
    EXPECT_TRUE(tree->hasFocus());

    // The right button selects nothing by itself.
    tree->calls.clear();
    const RECT bRow = Row(B, TRUE);
    const QPoint onB((bRow.left + bRow.right) / 2, (bRow.top + bRow.bottom) / 2);
    QMouseEvent down(QEvent::MouseButtonPress, onB, tree->viewport()->mapToGlobal(onB),
        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, onB, tree->viewport()->mapToGlobal(onB),
        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &up);
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"rbuttondown", "rclick"}));
    EXPECT_EQ(tree->points.front().x, onB.x());
    EXPECT_EQ(tree->points.front().y, onB.y());
    EXPECT_EQ(tree->GetSelectedItem(), a1);
    // The mouse's menu is the right click's; the keyboard's comes at
    // (-1, -1).
    tree->calls.clear();
    tree->points.clear();
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, onB, onB);
    QApplication::sendEvent(tree->viewport(), &byMouse);
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(tree->viewport(), &byKey);
    EXPECT_EQ(tree->calls, (std::vector<std::string> {"contextmenu"}));
    EXPECT_EQ(tree->points.front().x, -1);
    EXPECT_EQ(tree->points.front().y, -1);
}

TEST_F(TreeCtrlTest, ClickingAnItemSelectsItAsTheMousesChoice)
{
    ASSERT_TRUE(tree->SelectItem(nullptr));
    tree->selections.clear();
    const RECT label = Row(C, TRUE);
    const QPoint onC((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    QMouseEvent down(QEvent::MouseButtonPress, onC, tree->viewport()->mapToGlobal(onC),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &down);
    EXPECT_EQ(tree->GetSelectedItem(), C);
    ASSERT_EQ(tree->selections.size(), 1u);
    EXPECT_EQ(tree->selections.front().action, TVC_BYMOUSE);
    EXPECT_EQ(tree->selections.front().itemOld.hItem, nullptr);
    EXPECT_EQ(tree->selections.front().itemNew.lParam, 6);
}

TEST_F(TreeCtrlTest, TakingTheFocusWithNothingSelectedSelectsTheFirstVisibleItem)
{
    // Two rows show, scrolled down to a1.
    tree->resize(300, 2 * tree->GetItemHeight() + 2 * tree->frameWidth());
    ASSERT_TRUE(testenv::PumpUntil([this] {
        tree->Select(a1, TVGN_FIRSTVISIBLE);
        return tree->GetFirstVisibleItem() == a1;
    }));
    auto refocus = [this] {
        tree->clearFocus();
        tree->setFocus();
        return testenv::PumpUntil([this] { return tree->hasFocus(); });
    };
    ASSERT_TRUE(tree->SelectItem(nullptr));
    tree->selections.clear();
    ASSERT_TRUE(refocus());
    EXPECT_EQ(tree->GetSelectedItem(), a1);
    ASSERT_EQ(tree->selections.size(), 1u);
    EXPECT_EQ(tree->selections.front().itemOld.hItem, nullptr);
    EXPECT_EQ(tree->selections.front().itemNew.lParam, 3);
    EXPECT_EQ(tree->currentIndex(), tree->IndexFromItem(a1));
    EXPECT_EQ(tree->GetFirstVisibleItem(), a1);

    // A selection stays what it is, and a tree without items selects
    // nothing.
    ASSERT_TRUE(tree->SelectItem(C));
    tree->selections.clear();
    ASSERT_TRUE(refocus());
    EXPECT_EQ(tree->GetSelectedItem(), C);
    tree->DeleteAllItems();
    ASSERT_TRUE(refocus());
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    EXPECT_TRUE(tree->selections.empty());
}

} // namespace

// Rows that bring a vertical scroll bar to a shown tree narrow it; the
// column, as wide as the rows' area, is fitted to the narrowed area before
// the tree paints, so the labels are painted once and no sideways scroll
// bar comes and goes.
TEST_F(TreeCtrlTest, RowsThatNarrowTheTreeArePaintedOnceWithTheColumnFitted)
{
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_FALSE(tree->verticalScrollBar()->isVisible());
    // The rows' width, the column's and whether a sideways scroll bar shows.
    using Look = std::tuple<int, int, bool>;
    QWidget* rows = tree->viewport();
    testenv::CPaintRecorder<Look> painted(rows, [this, rows] {
        return Look(rows->width(), tree->header()->sectionSize(0),
            tree->horizontalScrollBar()->isVisible());
    });
    for (int i = 0; i < 60; ++i)
        Insert(("b" + std::to_string(i)).c_str(), B, TVI_LAST, 100 + i);
    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    ASSERT_TRUE(testenv::PumpUntil([&] { return !painted.paints.empty(); }));
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_TRUE(tree->verticalScrollBar()->isVisible());
    const std::vector<Look> once {Look(rows->width(), rows->width(), false)};
    EXPECT_EQ(painted.paints, once);
}

// The vertical scroll bar those rows bring, shown while the column is
// fitted, is painted once, in the tree's paint, not again after it.
TEST_F(TreeCtrlTest, TheScrollBarRowsBringIsPaintedOnce)
{
    ASSERT_TRUE(testenv::PumpUntilIdle());
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_FALSE(bar->isVisible());
    testenv::CPaintRecorder<int> painted(bar, [bar] { return bar->maximum(); });
    for (int i = 0; i < 60; ++i)
        Insert(("b" + std::to_string(i)).c_str(), B, TVI_LAST, 100 + i);
    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    ASSERT_TRUE(testenv::PumpUntil([&] { return !painted.paints.empty(); }));
    ASSERT_TRUE(testenv::PumpUntilIdle());
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(painted.paints, std::vector<int> {bar->maximum()});
}

// Expansions lay the rows out once, later; an owner that expands or
// collapses and at once asks where rows lie, what is under a point, or
// scrolls an item into view, still gets the rows the change made.
TEST_F(TreeCtrlTest, TheScrollRangeHoldsExpandedRowsAtOnceAndAfterABatch)
{
    for (int i = 0; i < 60; ++i)
        Insert(("b" + std::to_string(i)).c_str(), B, TVI_LAST, 100 + i);
    const QScrollBar* bar = tree->verticalScrollBar();
    const int collapsed = bar->maximum();

    // Alone, an expansion reaches the scroll bar at once: a drag's
    // auto-scroll may read it in the same step.
    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    const int expanded = bar->maximum();
    EXPECT_GT(expanded, collapsed);

    ASSERT_TRUE(tree->Expand(B, TVE_COLLAPSE));
    EXPECT_EQ(bar->maximum(), collapsed);
    {
        const CTreeCtrl::CExpansionBatch batch(*tree);
        ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    }
    EXPECT_EQ(bar->maximum(), expanded) << "laid out when the batch ends";
}

// A tree not shown yet leaves its expansions' layout for later: the rows
// are still where they belong when asked for, and the scroll range holds
// them once the tree is shown.
TEST_F(TreeCtrlTest, AnExpansionBeforeTheTreeShowsIsLaidOutWhenNeeded)
{
    std::vector<HTREEITEM> b;
    for (int i = 0; i < 60; ++i)
        b.push_back(Insert(("b" + std::to_string(i)).c_str(), B, TVI_LAST, 100 + i));
    const QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    const int expanded = bar->maximum();
    ASSERT_TRUE(tree->Expand(B, TVE_COLLAPSE));
    const int collapsed = bar->maximum();
    ASSERT_GT(expanded, collapsed);

    parent.hide();
    ASSERT_FALSE(tree->isVisible());
    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    EXPECT_TRUE(tree->GetItemState(B, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(tree->GetNextVisibleItem(B), b[0]);
    parent.show();
    EXPECT_TRUE(testenv::PumpUntil([&] { return bar->maximum() == expanded; }));
    const RECT first = Row(b[0]);
    EXPECT_EQ(first.top, Row(B).bottom);
    EXPECT_EQ(tree->HitTest(POINT {first.left + 30, (first.top + first.bottom) / 2}), b[0]);

    // Hidden again, a query right after an expansion lays it out itself.
    ASSERT_TRUE(tree->Expand(B, TVE_COLLAPSE));
    parent.hide();
    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    EXPECT_EQ(Row(b[3]).top, Row(b[2]).bottom);
    EXPECT_EQ(Row(b[0]).top, Row(B).bottom);
}

TEST_F(TreeCtrlTest, QueriesRightAfterAnExpansionSeeItsRows)
{
    std::vector<HTREEITEM> b;
    for (int i = 0; i < 40; ++i)
        b.push_back(Insert(("b" + std::to_string(i)).c_str(), B, TVI_LAST, 100 + i));
    RECT client {};
    tree->GetClientRect(&client);
    auto middleOf = [](const RECT& row) {
        return POINT {row.left + 30, (row.top + row.bottom) / 2};
    };

    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    const RECT first = Row(b[0]);
    EXPECT_EQ(first.top, Row(B).bottom);
    EXPECT_EQ(tree->HitTest(middleOf(first)), b[0]);

    ASSERT_TRUE(tree->EnsureVisible(b.back()));
    const RECT last = Row(b.back());
    EXPECT_GE(last.top, 0);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_EQ(tree->HitTest(middleOf(last)), b.back());
    EXPECT_NE(tree->GetFirstVisibleItem(), root);

    ASSERT_TRUE(tree->Expand(B, TVE_COLLAPSE));
    EXPECT_EQ(tree->GetFirstVisibleItem(), root);
    const RECT cRow = Row(C);
    EXPECT_EQ(cRow.top, Row(B).bottom);
    EXPECT_EQ(tree->HitTest(middleOf(cRow)), C);

    ASSERT_TRUE(tree->Expand(B, TVE_EXPAND));
    ASSERT_TRUE(tree->Select(b[5], TVGN_FIRSTVISIBLE));
    EXPECT_EQ(tree->GetFirstVisibleItem(), b[5]);
    EXPECT_EQ(Row(b[5]).top, 0);
}
