// The flat result list over a real document: rows that follow the document's
// removals and moves, a local sort that keeps the selection, the row menu
// and the binding to an editing controller.
#include "document/QuibelDoc.h"
#include "model/ObjectSelection.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "support/DialogScript.h"
#include "support/PopupKeys.h"
#include "support/ScopedHooks.h"
#include "ui/ColumnManager.h"
#include "ui/QbFlatList.h"

#include "FakeEditor.h"
#include "UiFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>

#include <memory>
#include <string>

namespace {

// Converts a CString to std::string so that row texts can be compared with EXPECT_EQ against
// string literals.
std::string Text(const CString& text)
{
    return text.GetString();
}

// root (F (f1, f2), G, u1, u2) in a document; the list shows f1, f2 and u1
// with the columns location and title.
class FlatListTest : public ::testing::Test
{
protected:
    // The whole tree is built with InsertChild first and then handed to the document in one
    // InsertObjects call over the root's children. Only afterwards is the list created, bound to
    // the editor and filled with f1, f2 and u1, so G and u2 have no rows.
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        ASSERT_TRUE(doc.OnNewDocument());
        CQbObject* root = doc.GetRoot();
        F = Add(root, new CQbFolder("F"));
        f1 = Add(F, new CQbURL("f1", "http://example.com/f1"));
        f2 = Add(F, new CQbURL("f2", "http://example.com/f2"));
        G = Add(root, new CQbFolder("G"));
        u1 = Add(root, new CQbURL("u1", "http://example.com/u1"));
        u2 = Add(root, new CQbURL("u2", "http://example.com/u2"));
        doc.InsertObjects(*root->GetChildren());
        parent.resize(500, 300);
        list = new CQbFlatList;
        RECT place {0, 0, 480, 280};
        ASSERT_TRUE(list->Create(WS_VISIBLE | LVS_REPORT, place, &parent, 1102));
        list->Init(GetColumnManager().MakeLayout({15, 0}, {}));
        list->SetEditor(&editor);
        list->SetObjects({f1, f2, u1});
    }

    // Returns the node so SetUp can insert and keep it in one line. The sort test expects f1 to
    // stay first under F, so a nullptr position places each node after the siblings inserted
    // before it.
    CQbObject* Add(CQbObject* folder, CQbObject* node)
    {
        folder->InsertChild(node, nullptr);
        return node;
    }

    // (location, title) of every row.
    std::vector<std::string> RowTexts() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(Text(list->GetItemText(row, 1)) + "|" + Text(list->GetItemText(row, 0)));
        return rows;
    }

    class CParent : public QWidget, public CWnd
    {
    public:
        // Gives the widget a window handle of class "#32770". GetWindowWidget returns the object
        // itself, so the list created with this parent is placed inside it.
        CParent() { CreateWindowHandle("#32770"); }
        ~CParent() override { DestroyWindow(); }
        QWidget* GetWindowWidget() const override { return const_cast<CParent*>(this); }
    };

    // Members are built in declaration order, so doc exists before editor stores its address. They
    // are destroyed in reverse order, so parent and its window go before the editor and the
    // document.
    CQuibelDoc doc;
    CFakeEditor editor {&doc};
    CParent parent;
    CQbFlatList* list = nullptr;
    CQbObject* F = nullptr;
    CQbObject* f1 = nullptr;
    CQbObject* f2 = nullptr;
    CQbObject* G = nullptr;
    CQbObject* u1 = nullptr;
    CQbObject* u2 = nullptr;
};

TEST_F(FlatListTest, RowsShowTheColumns)
{
    EXPECT_EQ(RowTexts(),
        (std::vector<std::string> {"ブックマーク/F|f1", "ブックマーク/F|f2", "ブックマーク|u1"}));
    // The order {1, 0} puts location (sub-item 1) before title (sub-item 0). The image check only
    // asks that row 0 has some icon.
    EXPECT_EQ(list->GetColumnOrderArray(), (std::vector<int> {1, 0}));
    EXPECT_GE(list->GetItemImage(0), 0);
}

TEST_F(FlatListTest, RemovingAFolderRemovesTheRowsBelowIt)
{
    // Only F is removed, yet f1 and f2 lose their rows too. GetObjects shows that the list's node
    // vector shrinks along with the rows.
    doc.Remove({F});
    EXPECT_EQ(RowTexts(), (std::vector<std::string> {"ブックマーク|u1"}));
    EXPECT_EQ(list->GetObjects(), (CQbObjectVector {u1}));
}

TEST_F(FlatListTest, MovingAFolderRedrawsTheRowsBelowIt)
{
    // The titles and the row order stay the same; only the location text of f1 and f2 gains G.
    doc.Move(&doc, {F}, CObjectSelection(G, nullptr));
    EXPECT_EQ(RowTexts(),
        (std::vector<std::string> {
            "ブックマーク/G/F|f1", "ブックマーク/G/F|f2", "ブックマーク|u1"}));
}

TEST_F(FlatListTest, HeaderClickSortsLocallyAndKeepsTheSelection)
{
    list->CListHelper<CQbObject>::SelectItems({1}, true);
    ASSERT_EQ(list->GetFirstSelectedObject(), f2);
    // The title header: sub-item 0.
    Q_EMIT list->header()->sectionClicked(0);
    // The first click sorts by title ascending, which is already the order f1, f2, u1, so f2 stays
    // at row 1.
    EXPECT_EQ(list->GetObjects(), (CQbObjectVector {f1, f2, u1}));
    EXPECT_EQ(list->GetFirstSelectedObject(), f2);
    // A second click on the same header flips to descending, u1, f2, f1. f2 stays at row 1 and
    // stays selected.
    Q_EMIT list->header()->sectionClicked(0);
    EXPECT_EQ(list->GetObjects(), (CQbObjectVector {u1, f2, f1}));
    EXPECT_EQ(list->GetFirstSelectedObject(), f2);
    EXPECT_EQ(GetSelectedItemIndices(*list), (IntVector {1}));
    // The document is not sorted.
    EXPECT_EQ(F->GetChildren()->front(), f1);
    EXPECT_EQ(list->GetHeaderCtrl()->GetItemCount(), 2);
    HDITEM title;
    title.mask = HDI_FORMAT;
    list->GetHeaderCtrl()->GetItem(0, &title);
    // After the sort, the title header item has HDF_BITMAP in its format, and the header still has
    // both columns.
    EXPECT_TRUE(title.fmt & HDF_BITMAP);

    // The selected node moves with its row: u1 from the top to the bottom.
    list->CListHelper<CQbObject>::SelectItems({0}, true);
    // A third click flips back to ascending. u1 moves from row 0 to row 2, and the selected index
    // moves with it.
    Q_EMIT list->header()->sectionClicked(0);
    EXPECT_EQ(list->GetObjects(), (CQbObjectVector {f1, f2, u1}));
    EXPECT_EQ(GetSelectedItemIndices(*list), (IntVector {2}));
    EXPECT_EQ(list->GetFirstSelectedObject(), u1);
}

TEST_F(FlatListTest, SelectingARowShowsItsNode)
{
    // Setting the item state directly, without the helper, is enough for the list to call
    // ActivateListView and then ShowObject with that row's node, u1.
    list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(editor.calls, (std::vector<std::string> {"ActivateListView", "ShowObject"}));
    EXPECT_EQ(editor.shown, (CQbObjectVector {u1}));
}

TEST_F(FlatListTest, ContextMenuOnlyWithASelectionAndGreyedByTheController)
{
    CDialogScript script;
    QContextMenuEvent keyboard(
        QContextMenuEvent::Keyboard, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
    // With no row selected, the keyboard context-menu event opens no popup at all.
    QApplication::sendEvent(list->viewport(), &keyboard);
    EXPECT_TRUE(script.Popups().empty());

    list->CListHelper<CQbObject>::SelectItems({0}, true);
    editor.canDelete = FALSE;
    // The first menu is answered with the greyed ID_FLAT_DELETE and the second with ID_FLAT_COPY.
    // Both answers are recorded as popups, but only copy may reach the editor.
    script.Choose(ID_FLAT_DELETE);
    QApplication::sendEvent(list->viewport(), &keyboard);
    script.Choose(ID_FLAT_COPY);
    QApplication::sendEvent(list->viewport(), &keyboard);
    testui::Settle();
    ASSERT_EQ(script.Popups().size(), 2u);
    EXPECT_EQ(script.Popups()[0],
        (std::vector<UINT> {
            ID_FLAT_COPY, ID_FLAT_DELETE, 0, ID_FLAT_BROWSE, 0, ID_FLAT_PROPERTIES}));
    // The greyed delete was not run; copy was.
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "Delete"), 0);
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "Copy"), 1);
}

TEST_F(FlatListTest, AChoiceFromTheRealMenuRunsOnce)
{
    list->CListHelper<CQbObject>::SelectItems({0}, true);
    CPopupAnswers realMenus({});
    // Each command gets its own menu opening. The counts after the loop require each choice to
    // reach the editor exactly once, neither dropped nor run twice.
    for (UINT command : {ID_FLAT_DELETE, ID_FLAT_BROWSE}) {
        CPopupKeys keys(command);
        QContextMenuEvent keyboard(
            QContextMenuEvent::Keyboard, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list->viewport(), &keyboard);
        EXPECT_TRUE(keys.Done()) << command;
    }
    testui::Settle();
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "Delete"), 1);
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "Browse"), 1);
}

TEST_F(FlatListTest, ASecondControllerEmptiesTheListAndTheFirstDocumentIsLeft)
{
    CQuibelDoc other;
    ASSERT_TRUE(other.OnNewDocument());
    CFakeEditor second(&other);
    // Binding a controller of another document empties the list at once.
    list->SetEditor(&second);
    EXPECT_EQ(list->GetItemCount(), 0);
    // u1 belongs to the first document, so its row could only vanish if the list were still
    // listening to doc.
    list->SetObjects({u1});
    doc.Remove({u1});
    // The list no longer hears the first document.
    EXPECT_EQ(list->GetItemCount(), 1);
    // Detach unbinds the controller, which leaves GetEditor returning nullptr.
    list->Detach();
    EXPECT_EQ(list->GetEditor(), nullptr);
}

} // namespace
