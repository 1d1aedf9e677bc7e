// The entry list over a real document and a real editing controller in a
// small document window: listing a folder, following the document row by
// row, drops and their places between rows, the insertion mark, header
// sorting, label edits, colours, keys and menus.
#include "ui/QbListView.h"
#include "document/EditingFunctions.h"
#include "document/ObjectClipboard.h"
#include "document/QbCommandManager.h"
#include "document/QbEditableSelector.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "foundation/ConfigDefaults.h"
#include "model/NodeFactory.h"
#include "model/QbFolder.h"
#include "model/QbSeparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/process/ShellExecute.h"
#include "platform/text/QtText.h"
#include "platform/time/WinTime.h"
#include "platform/ui/WindowFunctions.h"
#include "resources/Resource.h"
#include "support/EventPump.h"
#include "ui/ColumnManager.h"

#include "UiFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QImage>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::string Text(const CString& text)
{
    return text.GetString();
}

// The folder tree as the editing controller sees it: its folder is the one
// the list shows.
class CFolderFace : public CQbTreeEditable
{
public:
    CQbDoc* GetDocument() override { return document; }
    CObjectSelection GetDropLocation() override { return CObjectSelection(); }
    CQbObjectVector GetSelection() override
    {
        return folder ? CQbObjectVector {folder} : CQbObjectVector();
    }
    CQbObject* GetFocused() override { return folder; }
    using CQbEditable::Select;
    void Select(const CQbObjectVector& nodes, BOOL) override
    {
        if (!nodes.empty())
            folder = nodes.front();
    }
    void ClearCutMark(const CQbObjectVector&) override { }
    void SetCutMark(const CQbObjectVector&) override { }

    CQbDoc* document = nullptr;
    CQbObject* folder = nullptr;
};

// A document window of one list view: it holds the editing controller,
// makes the list the active view and records the commands it is sent.
class CListFrame : public QWidget, public CFrameWnd, public CEditorFrame, public CQbEditableSelector
{
public:
    CListFrame() { CreateWindowHandle("AfxFrameOrView"); }
    ~CListFrame() override
    {
        DetachViews();
        DestroyWindow();
    }
    QWidget* GetWindowWidget() const override { return const_cast<CListFrame*>(this); }
    CQbEditor* GetEditor() override { return editor; }
    CQbEditable* GetActive() override { return active; }
    void SetActive(CQbEditable* editable) override { active = editable; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    CQbEditor* editor = nullptr;
    CQbEditable* active = nullptr;
    std::vector<UINT> commands;
};

class CRecordingListener : public CListListener<CQbObject>
{
public:
    void OnListNotify(CQbObject* node, int flag) override { told.emplace_back(node, flag); }
    std::vector<std::pair<CQbObject*, int>> told;
};

using Points = std::vector<std::pair<int, int>>;

Points PointsOf(const std::vector<POINT>& points)
{
    Points pairs;
    for (const POINT& point : points)
        pairs.emplace_back(point.x, point.y);
    return pairs;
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

QByteArray MozUrl(const char* url, const char* title)
{
    const QString text = QString::fromUtf8(url) + "\n" + QString::fromUtf8(title);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A document root (A (a0 .. a39), B (b1), F (Fa, f1, Fb, f2), V, s) shown in
// a window whose list shows F, with the columns title, URL and score.
class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        CQuibelConfig& config = CQuibelConfig::Instance();
        saved = config;
        config.ColumnIDs = {0, 1, 9};
        config.MainList.clear();
        config.SortColumn = TRUE;
        config.EditLabel = TRUE;
        config.ShowTitleTip = TRUE;
        config.SeparatorColor = RGB(0, 128, 0);
        config.MinScoreColor = RGB(250, 10, 10);
        config.MaxScoreColor = RGB(250, 10, 10);

        doc.m_bAutoDelete = FALSE;
        ASSERT_TRUE(doc.OnNewDocument());
        root = doc.GetRoot();
        A = Add(root, new CQbFolder("A"));
        for (int i = 0; i < 40; ++i) {
            const std::string name = "a" + std::to_string(i);
            Add(A, new CQbURL(name.c_str(), ("http://example.com/" + name).c_str()));
        }
        B = Add(root, new CQbFolder("B"));
        b1 = Add(B, new CQbURL("b1", "http://example.com/b1"));
        F = Add(root, new CQbFolder("F"));
        Fa = Add(F, new CQbFolder("Fa"));
        f1 = Add(F, new CQbURL("f1", "http://example.com/f1"));
        Fb = Add(F, new CQbFolder("Fb"));
        f2 = Add(F, new CQbURL("f2", "http://example.com/f2"));
        V = Add(root, new CQbVirtualFolder("V"));
        s = Add(root, new CQbSeparator("-----"));
        doc.InsertObjects(*root->GetChildren());
        doc.SetModifiedFlag(FALSE);

        frame = std::make_unique<CListFrame>();
        frame->resize(500, 400);
        tree.document = &doc;
        view = new CQbListView;
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        ASSERT_TRUE(view->Create(frame.get(), AFX_IDW_PANE_FIRST, &context));
        view->setGeometry(0, 0, 500, 400);
        editor = std::make_unique<CQbEditor>(&tree, view, frame.get());
        frame->editor = editor.get();
        frame->active = view;
        view->OnInitialUpdate();
        view->AddListener(&listener);
        frame->show();
        ASSERT_TRUE(testenv::PumpUntil([this] { return List().isVisible(); }));
        Show(F);
    }

    void TearDown() override
    {
        SetTickCountForTesting(std::nullopt);
        editor.reset();
        frame.reset();
        CQuibelConfig::Instance() = saved;
    }

    CQbObject* Add(CQbObject* folder, CQbObject* node)
    {
        folder->InsertChild(node, nullptr);
        return node;
    }

    // The tree selects the folder; the list shows it when control returns
    // to the event loop.
    void Show(CQbObject* folder)
    {
        tree.folder = folder;
        view->OnFolderSelected(folder);
        QCoreApplication::processEvents();
    }

    CListCtrl& List() { return view->GetListCtrl(); }

    Strings Titles()
    {
        Strings titles;
        for (int i = 0; i < List().GetItemCount(); ++i)
            titles.push_back(Text(List().GetItemText(i, 0)));
        return titles;
    }

    Strings Selected()
    {
        Strings titles;
        for (CQbObject* node : view->GetSelection())
            titles.push_back(Text(node->GetTitle()));
        return titles;
    }

    RECT Row(int index)
    {
        RECT row {};
        EXPECT_TRUE(List().GetItemRect(index, &row));
        return row;
    }

    // A drag of the data entering the list and moving to the client point.
    bool DragTo(const QMimeData& data, POINT point, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const QPoint at = List().viewport()->mapFrom(&List(), QPoint(point.x, point.y));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(List().viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(List().viewport(), &move);
        lastAction = move.dropAction();
        return move.isAccepted();
    }

    bool DropAt(const QMimeData& data, POINT point, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        if (!DragTo(data, point, keys))
            return false;
        const QPoint at = List().viewport()->mapFrom(&List(), QPoint(point.x, point.y));
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(List().viewport(), &drop);
        return drop.isAccepted();
    }

    void Link(QMimeData& data, const char* url, const char* title)
    {
        data.setData("text/x-moz-url", MozUrl(url, title));
        data.setData("text/plain", url);
    }

    CQuibelConfig saved;
    CQuibelDoc doc;
    CFolderFace tree;
    std::unique_ptr<CListFrame> frame;
    CQbListView* view = nullptr;
    std::unique_ptr<CQbEditor> editor;
    CRecordingListener listener;
    Qt::DropAction lastAction = Qt::IgnoreAction;
    CQbObject* root = nullptr;
    CQbObject* A = nullptr;
    CQbObject* B = nullptr;
    CQbObject* b1 = nullptr;
    CQbObject* F = nullptr;
    CQbObject* Fa = nullptr;
    CQbObject* f1 = nullptr;
    CQbObject* Fb = nullptr;
    CQbObject* f2 = nullptr;
    CQbObject* V = nullptr;
    CQbObject* s = nullptr;
};

TEST_F(ListViewTest, TheShownFolderIsListedInItsOrderWithTheColumns)
{
    EXPECT_EQ(view->GetShownFolder(), F);
    EXPECT_EQ(Titles(), (Strings {"Fa", "f1", "Fb", "f2"}));
    EXPECT_EQ(Text(List().GetItemText(1, 1)), "http://example.com/f1");
    EXPECT_EQ(List().GetColumnCount(), 3);
    EXPECT_GE(List().GetItemImage(0), 0);
    EXPECT_EQ(
        List().GetExtendedStyle() & (LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP),
        LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    EXPECT_TRUE(List().GetStyle() & LVS_EDITLABELS);
    // The tree selecting the same folder again changes nothing.
    List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    view->OnFolderSelected(F);
    EXPECT_EQ(Selected(), (Strings {"Fb"}));
    // A virtual folder is always listed afresh with its results rebuilt.
    Show(V);
    EXPECT_GT(List().GetItemCount(), 0);
    EXPECT_EQ(List().GetItemCount(), static_cast<int>(V->GetChildren()->size()));
    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    view->Refresh();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(view->GetLastSelectedIndex(), -1);
    // Its results generated again: listed again with the first selected.
    doc.NotifyRefresh(V);
    ASSERT_EQ(view->GetSelection().size(), 1u);
    EXPECT_EQ(view->GetSelection().front(), V->GetChildren()->front());
}

TEST_F(ListViewTest, TheSameFolderAgainKeepsScrollAndSelectionAnotherStartsAtTheTop)
{
    Show(A);
    const int height = Row(0).bottom - Row(0).top;
    List().Scroll(SIZE {0, 20 * height});
    ASSERT_EQ(List().GetTopIndex(), 20);
    view->Select(CQbObjectVector {A->GetChildren()->at(25), A->GetChildren()->at(27)}, FALSE);
    view->Refresh();
    EXPECT_EQ(List().GetTopIndex(), 20);
    EXPECT_EQ(Selected(), (Strings {"a25", "a27"}));
    EXPECT_EQ(view->GetLastSelectedIndex(), 27);

    Show(B);
    Show(A);
    EXPECT_EQ(List().GetTopIndex(), 0);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ListViewTest, HeaderClicksSortTheFolderAndToggle)
{
    auto click = [this](int id) {
        Q_EMIT List().header()->sectionClicked(view->GetCurrentLayout().GetSubItemOfID(id));
    };
    view->Select(f1, FALSE);
    click(0);
    // The title column was already the comparator's: the direction turns.
    EXPECT_EQ(view->GetSortComparator().GetColumn(), 0);
    EXPECT_TRUE(view->GetSortComparator().IsAscending());
    EXPECT_EQ(Titles(), (Strings {"Fa", "Fb", "f1", "f2"}));
    EXPECT_EQ(Selected(), (Strings {"f1"}));
    EXPECT_EQ(doc.GetCommandManager()->GetCount(), 1);
    click(0);
    EXPECT_FALSE(view->GetSortComparator().IsAscending());
    // Descending reverses the whole order, the folders' group included.
    EXPECT_EQ(Titles(), (Strings {"f2", "f1", "Fb", "Fa"}));
    // Another column starts ascending and takes the mark.
    click(1);
    EXPECT_EQ(view->GetSortComparator().GetColumn(), 1);
    EXPECT_TRUE(view->GetSortComparator().IsAscending());
    HDITEM mark;
    mark.mask = HDI_FORMAT;
    List().GetHeaderCtrl()->GetItem(view->GetCurrentLayout().GetSubItemOfID(1), &mark);
    EXPECT_TRUE(mark.fmt & HDF_BITMAP);
    List().GetHeaderCtrl()->GetItem(0, &mark);
    EXPECT_FALSE(mark.fmt & HDF_BITMAP);
    // Without "SortColumn" a click does nothing.
    CQuibelConfig::Instance().SortColumn = FALSE;
    const int count = doc.GetCommandManager()->GetCount();
    click(0);
    EXPECT_EQ(view->GetSortComparator().GetColumn(), 1);
    EXPECT_EQ(doc.GetCommandManager()->GetCount(), count);
    // Another folder clears the mark and the comparator.
    Show(B);
    EXPECT_EQ(view->GetSortComparator().GetColumn(), 0);
    EXPECT_FALSE(view->GetSortComparator().IsAscending());
    List().GetHeaderCtrl()->GetItem(view->GetCurrentLayout().GetSubItemOfID(1), &mark);
    EXPECT_FALSE(mark.fmt & HDF_BITMAP);
}

TEST_F(ListViewTest, DropPlacesFollowTheRows)
{
    // Rows: Fa (folder), f1, Fb (folder), f2 (last).
    const RECT fa = Row(0);
    const RECT one = Row(1);
    const RECT fb = Row(2);
    const RECT two = Row(3);
    const int mid1 = (one.top + one.bottom) / 2;
    const int mid2 = (two.top + two.bottom) / 2;
    struct Case
    {
        int y;
        int index;
        DropPosition kind;
        CQbObject* folder;
        CQbObject* before;
    } cases[] = {
        {fa.top - 30, 0, DROP_BEFORE, F, Fa}, // over the header, above every row
        {fa.top, 0, DROP_BEFORE, F, Fa},
        {fa.top + 3, 0, DROP_BEFORE, F, Fa},
        {fa.top + 4, 0, DROP_ONTO, Fa, nullptr},
        {fa.bottom - 5, 0, DROP_ONTO, Fa, nullptr},
        // The lower 4 pixels of a folder row mean before the next row.
        {fa.bottom - 4, 1, DROP_BEFORE, F, f1},
        {mid1 - 1, 1, DROP_BEFORE, F, f1},
        // The lower half of a favorite's row means before the next row.
        {mid1, 2, DROP_BEFORE, F, Fb},
        {one.bottom - 1, 2, DROP_BEFORE, F, Fb},
        {fb.top + 4, 2, DROP_ONTO, Fb, nullptr},
        {mid2 - 1, 3, DROP_BEFORE, F, f2},
        // The lower half of the last row and below it mean after it.
        {mid2, 3, DROP_AFTER, F, nullptr},
        {two.bottom + 40, 3, DROP_AFTER, F, nullptr},
    };
    for (const Case& test : cases) {
        const POINT point {30, test.y};
        const auto [index, kind] = view->HitTestDrop(point);
        EXPECT_EQ(index, test.index) << test.y;
        EXPECT_EQ(kind, test.kind) << test.y;
        QCursor::setPos(List().mapToGlobal(QPoint(point.x, point.y)));
        const CObjectSelection place = view->GetDropLocation();
        EXPECT_EQ(place.folder, test.folder) << test.y;
        EXPECT_EQ(place.GetFirst(), test.before) << test.y;
    }
    // A folder with children is entered at its start.
    Show(root);
    QCursor::setPos(List().mapToGlobal(QPoint(30, Row(0).top + 6)));
    CObjectSelection place = view->GetDropLocation();
    EXPECT_EQ(place.folder, A);
    EXPECT_EQ(place.GetFirst(), A->GetChildren()->front());
    // The bottom of a last row that is a folder means after it.
    doc.Remove({f2});
    Show(F);
    EXPECT_EQ(view->HitTestDrop(POINT {30, Row(2).bottom - 2}), std::make_pair(2, DROP_AFTER));
    // An empty list has no place.
    Show(Fa);
    EXPECT_EQ(view->HitTestDrop(POINT {30, 40}), std::make_pair(-1, DROP_NONE));
}

TEST_F(ListViewTest, TheInsertionMarkLiesAlongTheRowEdge)
{
    QMimeData link;
    Link(link, "http://example.com/new", "New page");
    const RECT one = Row(1);
    // The upper half of f1: before it, along its top edge.
    ASSERT_TRUE(DragTo(link, POINT {30, one.top + 2}));
    CListInsertMarkLocation location = view->GetInsertMark().GetLocation();
    EXPECT_EQ(location.x, one.left + 2);
    EXPECT_EQ(location.y, one.top - 1);
    EXPECT_EQ(location.width, one.right - one.left);
    EXPECT_EQ(location.scrollY, 0);
    const int x = location.x;
    const int y = location.y;
    const int xr = x + location.width - 2;
    const CListCtrl::COverlay& drawn = List().GetOverlay();
    ASSERT_EQ(drawn.polygons.size(), 2u);
    EXPECT_EQ(
        PointsOf(drawn.polygons[0]), (Points {{x, y - 2}, {x, y + 3}, {x + 2, y + 1}, {x + 2, y}}));
    EXPECT_EQ(PointsOf(drawn.polygons[1]),
        (Points {{xr, y - 2}, {xr, y + 3}, {xr - 2, y + 1}, {xr - 2, y}}));
    ASSERT_EQ(drawn.lines.size(), 2u);
    EXPECT_EQ(PointsOf({drawn.lines[0].first, drawn.lines[0].second}), (Points {{x, y}, {xr, y}}));
    EXPECT_EQ(PointsOf({drawn.lines[1].first, drawn.lines[1].second}),
        (Points {{x, y + 1}, {xr, y + 1}}));
    // Moving is a copy with Control held, else a move.
    EXPECT_EQ(lastAction, Qt::MoveAction);
    DragTo(link, POINT {30, one.top + 2}, Qt::ControlModifier);
    EXPECT_EQ(lastAction, Qt::CopyAction);

    // Below the last row: along the last row's bottom edge.
    const RECT two = Row(3);
    DragTo(link, POINT {30, two.bottom + 20});
    location = view->GetInsertMark().GetLocation();
    EXPECT_EQ(location.y, two.bottom - 1);

    // Onto a folder: no mark, the folder drawn as the target.
    DragTo(link, POINT {30, Row(2).top + 6});
    EXPECT_FALSE(view->GetInsertMark().GetLocation().IsValid());
    EXPECT_TRUE(List().GetOverlay().lines.empty());
    EXPECT_EQ(List().GetItemState(2, LVIS_DROPHILITED), LVIS_DROPHILITED);
    DragTo(link, POINT {30, one.top + 2});
    EXPECT_EQ(List().GetItemState(2, LVIS_DROPHILITED), 0u);

    // Leaving takes everything away.
    QDragLeaveEvent leave;
    QApplication::sendEvent(List().viewport(), &leave);
    EXPECT_FALSE(view->GetInsertMark().GetLocation().IsValid());
    EXPECT_TRUE(List().GetOverlay().polygons.empty());

    // Data no parser reads is refused without a mark.
    QMimeData nothing;
    nothing.setData("application/x-unknown", "x");
    EXPECT_FALSE(DragTo(nothing, POINT {30, one.top + 2}));
    EXPECT_FALSE(view->GetInsertMark().GetLocation().IsValid());
}

TEST_F(ListViewTest, ADragNearTheBottomScrollsOnceAtOnceThenAfterEachDelay)
{
    Show(A);
    QMimeData link;
    Link(link, "http://example.com/new", "New page");
    SetTickCountForTesting(50000);
    const int bottom = List().viewport()->height() - 2;
    const POINT edge = [&] {
        const QPoint client = List().viewport()->mapTo(&List(), QPoint(30, bottom));
        return POINT {client.x(), client.y()};
    }();
    DragTo(link, edge);
    EXPECT_EQ(List().GetTopIndex(), 1);
    QDragMoveEvent again(List().viewport()->mapFrom(&List(), QPoint(edge.x, edge.y)),
        Qt::CopyAction | Qt::MoveAction, &link, Qt::LeftButton, Qt::NoModifier);
    SetTickCountForTesting(50100);
    QApplication::sendEvent(List().viewport(), &again);
    EXPECT_EQ(List().GetTopIndex(), 1);
    SetTickCountForTesting(50181);
    QApplication::sendEvent(List().viewport(), &again);
    EXPECT_EQ(List().GetTopIndex(), 2);
}

TEST_F(ListViewTest, ADropInsertsAtThePlaceBetweenRows)
{
    QMimeData link;
    Link(link, "http://example.com/new", "New page");
    const RECT one = Row(1);
    // The lower half of f1: before Fb.
    ASSERT_TRUE(DropAt(link, POINT {30, one.bottom - 2}));
    EXPECT_EQ(Titles(), (Strings {"Fa", "f1", "New page", "Fb", "f2"}));
    // The new entry is selected, and the feedback is gone.
    EXPECT_EQ(Selected(), (Strings {"New page"}));
    EXPECT_TRUE(List().GetOverlay().lines.empty());
    EXPECT_EQ(doc.GetCommandManager()->GetCount(), 1);

    // Dragging an entry of the list itself with the mouse moves it.
    const RECT fa = Row(0);
    DragDropHook previous = SetDragDropHookForTesting([&](const QMimeData& data, DROPEFFECT) {
        return DropAt(data, POINT {30, fa.top + 1}) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    });
    QWidget* rows = List().viewport();
    const QPoint start = rows->mapFrom(&List(), QPoint(30, (Row(4).top + Row(4).bottom) / 2));
    QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, start);
    // The view starts a drag once the button moved far enough while down.
    for (int step : {-20, -40}) {
        QMouseEvent move(QEvent::MouseMove, start + QPoint(0, step),
            rows->mapToGlobal(start + QPoint(0, step)), Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(rows, &move);
    }
    QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, -40));
    SetDragDropHookForTesting(previous);
    EXPECT_EQ(Titles(), (Strings {"f2", "Fa", "f1", "New page", "Fb"}));
    EXPECT_EQ(Selected(), (Strings {"f2"}));
}

TEST_F(ListViewTest, RowsFollowTheDocument)
{
    // Inserted into the shown folder: rows at their places, selected.
    CQbObjectVector added {
        new CQbURL("n1", "http://example.com/n1"), new CQbURL("n2", "http://example.com/n2")};
    doc.Insert(added, CObjectSelection(F, f1), FALSE);
    EXPECT_EQ(Titles(), (Strings {"Fa", "n1", "n2", "f1", "Fb", "f2"}));
    EXPECT_EQ(Selected(), (Strings {"n1", "n2"}));
    // Removed: the rows go; undone: they come back at their places.
    doc.Remove({added[0], f1, f2});
    EXPECT_EQ(Titles(), (Strings {"Fa", "n2", "Fb"}));
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(Titles(), (Strings {"Fa", "n1", "n2", "f1", "Fb", "f2"}));
    // Changed: the row shows it.
    CQbObject* renamed = f1->CloneShallow();
    renamed->SetTitle("f1 renamed");
    doc.Modify(f1, renamed);
    EXPECT_EQ(Titles()[3], "f1 renamed");
    // Moved away and in.
    doc.Move(&doc, {f2}, CObjectSelection(B, nullptr));
    EXPECT_EQ(Titles(), (Strings {"Fa", "n1", "n2", "f1 renamed", "Fb"}));
    doc.Move(&doc, {b1}, CObjectSelection(F, Fa));
    EXPECT_EQ(Titles(), (Strings {"b1", "Fa", "n1", "n2", "f1 renamed", "Fb"}));
    doc.Move(&doc, {Fb}, CObjectSelection(F, Fa));
    EXPECT_EQ(Titles(), (Strings {"b1", "Fb", "Fa", "n1", "n2", "f1 renamed"}));
    // Nodes of another folder add nothing, even beside one of this folder.
    CQbObject* elsewhere = new CQbURL("x", "http://example.com/x");
    B->InsertChild(elsewhere, nullptr);
    CQbObject* here = new CQbURL("y", "http://example.com/y");
    F->InsertChild(here, nullptr);
    doc.InsertObjects({elsewhere, here});
    EXPECT_EQ(List().GetItemCount(), 6);
    // A list that has fallen behind its folder so: an insert whose row
    // cannot land leaves the user's selection as it was.
    List().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CQbObjectVector late {new CQbURL("z", "http://example.com/z")};
    doc.Insert(late, CObjectSelection(F, nullptr), FALSE);
    EXPECT_EQ(Selected(), (Strings {"Fb"}));
}

TEST_F(ListViewTest, ALabelEditIsAnUndoableChange)
{
    ASSERT_TRUE(List().EditLabel(1));
    QLineEdit* editor = OpenEditor(List());
    ASSERT_NE(editor, nullptr);
    editor->setText("renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(f1->GetTitle()), "renamed");
    EXPECT_EQ(Titles()[1], "renamed");
    EXPECT_EQ(doc.GetCommandManager()->GetCount(), 1);
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(Titles()[1], "f1");
    // An empty text changes nothing.
    ASSERT_TRUE(List().EditLabel(1));
    editor = OpenEditor(List());
    ASSERT_NE(editor, nullptr);
    editor->setText("");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(f1->GetTitle()), "f1");
    EXPECT_EQ(doc.GetCommandManager()->GetCount(), 1);
    // Without "EditLabel" no edit starts.
    CQuibelConfig::Instance().EditLabel = FALSE;
    view->ApplyConfig();
    EXPECT_FALSE(List().EditLabel(1));
}

// F2 on an entry, then Enter or a click on another row without typing: the
// title the user left as it was is no edit.
TEST_F(ListViewTest, ATitleLeftAsItWasIsNoEdit)
{
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "a click elsewhere");
        List().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        List().setFocus();
        ASSERT_TRUE(testenv::PumpUntil([this] { return List().hasFocus(); }));
        QTest::keyClick(&List(), Qt::Key_F2);
        QLineEdit* editor = OpenEditor(List());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "f1");
        if (enter) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            QWidget* rows = List().viewport();
            QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier,
                rows->mapFrom(&List(), QPoint(30, (Row(3).top + Row(3).bottom) / 2)));
        }
        ASSERT_TRUE(testenv::PumpUntil([this] { return OpenEditor(List()) == nullptr; }));
        EXPECT_EQ(Text(f1->GetTitle()), "f1");
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetCommandManager()->GetCount(), 0);
    }
}

TEST_F(ListViewTest, SeparatorsAndScoresHaveTheirColours)
{
    Show(root);
    const QAbstractItemModel* model = List().model();
    const int separator = static_cast<int>(root->GetChildren()->size()) - 1;
    ASSERT_EQ(Titles()[static_cast<std::size_t>(separator)], "-----");
    auto background = [&](int row, int id) {
        const int column = view->GetCurrentLayout().GetSubItemOfID(id);
        return model->index(row, column).data(Qt::BackgroundRole).value<QColor>();
    };
    auto colour = [](COLORREF value) {
        return QColor(GetRValue(value), GetGValue(value), GetBValue(value));
    };
    for (int id : {0, 1, 9})
        EXPECT_EQ(background(separator, id), colour(RGB(0, 128, 0))) << id;
    // As painted: the separator's score cell too, the entries' in the score's
    // colour.
    ASSERT_TRUE(testenv::PumpUntilIdle());
    const QImage shown = List().viewport()->grab().toImage();
    const int scoreColumn = view->GetCurrentLayout().GetSubItemOfID(9);
    auto painted = [&](int row) {
        const QRect cell = List().visualRect(model->index(row, scoreColumn));
        return shown.pixelColor(cell.left() + 2, cell.top() + 2);
    };
    EXPECT_EQ(painted(separator), colour(RGB(0, 128, 0)));
    EXPECT_EQ(painted(0), colour(GetScoreColor(A->GetScore())));
    // Only the score column shows the score's colour.
    EXPECT_EQ(background(0, 9), colour(GetScoreColor(A->GetScore())));
    EXPECT_EQ(background(0, 0), colour(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(background(0, 1), colour(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(model->index(0, 0).data(Qt::ForegroundRole).value<QColor>(),
        colour(GetSysColor(COLOR_WINDOWTEXT)));
    // A new separator colour lists the folder again in it.
    CQuibelConfig previous = CQuibelConfig::Instance();
    CQuibelConfig::Instance().SeparatorColor = RGB(1, 2, 3);
    view->OnConfigChanged(previous);
    EXPECT_EQ(background(separator, 0), colour(RGB(1, 2, 3)));
}

TEST_F(ListViewTest, TabBackspaceAndEnterSendTheirCommands)
{
    struct Case
    {
        Qt::Key key;
        UINT command;
    } cases[] = {
        {Qt::Key_Tab, ID_NEXT_VIEW_PANE},
        {Qt::Key_Backspace, ID_GO_UP},
        {Qt::Key_Return, ID_ACTION},
    };
    for (const Case& test : cases) {
        frame->commands.clear();
        QTest::keyClick(&List(), test.key);
        EXPECT_EQ(frame->commands, (std::vector<UINT> {test.command})) << test.key;
    }
    EXPECT_EQ(frame->commands, (std::vector<UINT> {32792}));
    // Other keys get the list's own handling.
    frame->commands.clear();
    view->Select(f1, FALSE);
    QTest::keyClick(&List(), Qt::Key_Down);
    EXPECT_TRUE(frame->commands.empty());
    EXPECT_EQ(Selected(), (Strings {"Fb"}));
}

TEST_F(ListViewTest, OpeningAFolderShowsItAndAnEntryBrowsesIt)
{
    // An alias of a folder opens the folder it stands for.
    CQbObjectVector aliases = MakeShortcuts({B});
    doc.Insert(aliases, CObjectSelection(F, nullptr), FALSE);
    ASSERT_EQ(Titles().size(), 5u);
    view->Select(aliases, FALSE);
    listener.told.clear();
    view->OpenFocusedObject();
    EXPECT_EQ(view->GetShownFolder(), B);
    EXPECT_EQ(Titles(), (Strings {"b1"}));
    EXPECT_EQ(listener.told.front(), std::make_pair(B, static_cast<int>(LIST_NOTIFY_OPENED)));
    // The list's first entry is selected.
    EXPECT_EQ(Selected(), (Strings {"b1"}));

    // A double click opens a folder too.
    Show(F);
    const RECT fb = Row(2);
    const QPoint onFb = List().viewport()->mapFrom(&List(), QPoint(30, (fb.top + fb.bottom) / 2));
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, onFb);
    // The test's double click leaves its button down.
    QTest::mouseRelease(List().viewport(), Qt::LeftButton, Qt::NoModifier, onFb);
    EXPECT_EQ(view->GetShownFolder(), Fb);

    Show(B);
    view->Select(b1, FALSE);
    std::vector<std::string> opened;
    ShellOpenHook previous = SetShellOpenHook([&](const ShellOpenRequest& request) {
        opened.push_back(Text(request.target));
        return TRUE;
    });
    view->OpenFocusedObject();
    SetShellOpenHook(previous);
    EXPECT_EQ(opened, (std::vector<std::string> {"http://example.com/b1"}));
    EXPECT_EQ(b1->GetVisitCount(), 1);
}

TEST_F(ListViewTest, SelectionIsToldAndTheCurrentEntryIsTheLastSelected)
{
    listener.told.clear();
    List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(listener.told, (std::vector<std::pair<CQbObject*, int>> {{f1, 0}, {f2, 0}}));
    EXPECT_EQ(view->GetLastSelectedIndex(), 3);
    EXPECT_EQ(view->GetFocused(), f1);
    EXPECT_EQ(view->GetCurrent(), f2);
    List().SetItemState(3, 0, LVIS_SELECTED);
    List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(2, 0, LVIS_SELECTED);
    // The last selected is no longer selected: the first selected.
    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(0, 0, LVIS_SELECTED);
    List().SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(3, 0, LVIS_SELECTED);
    EXPECT_EQ(view->GetCurrent(), f1);
    // Select takes only children of the shown folder.
    view->Select(CQbObjectVector {f2, b1}, FALSE);
    EXPECT_EQ(Selected(), (Strings {"f1"}));
    view->Select(CQbObjectVector {f2, Fa}, TRUE);
    EXPECT_EQ(Selected(), (Strings {"Fa", "f2"}));

    // Activation without a selection selects the focused item.
    List().SetItemState(-1, 0, LVIS_SELECTED);
    List().SetItemState(2, LVIS_FOCUSED, LVIS_FOCUSED);
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(Selected(), (Strings {"Fb"}));
}

TEST_F(ListViewTest, CutMarksFollowTheBuffer)
{
    view->Select(CQbObjectVector {f1, f2}, FALSE);
    ASSERT_TRUE(editor->CanCut());
    editor->Cut();
    EXPECT_EQ(List().GetItemState(1, LVIS_CUT), LVIS_CUT);
    EXPECT_EQ(List().GetItemState(3, LVIS_CUT), LVIS_CUT);
    EXPECT_EQ(List().GetItemState(0, LVIS_CUT), 0u);
    CObjectClipboard::Instance().ClearCutMark();
    EXPECT_EQ(List().GetItemState(1, LVIS_CUT), 0u);
    // A node of another folder has no row here: no row takes or loses the
    // look for it.
    view->SetCutMark(CQbObjectVector {b1, f1});
    EXPECT_EQ(List().GetItemState(0, LVIS_CUT), 0u);
    EXPECT_EQ(List().GetItemState(1, LVIS_CUT), LVIS_CUT);
    view->ClearCutMark(CQbObjectVector {b1});
    EXPECT_EQ(List().GetItemState(1, LVIS_CUT), LVIS_CUT);
    // The buffer forgets a view that goes.
    editor->Cut();
    view->DestroyWindow();
    EXPECT_FALSE(CObjectClipboard::Instance().HasContent());
}

TEST_F(ListViewTest, ContextMenusOpenAtTheirPlaces)
{
    std::vector<std::pair<POINT, std::vector<UINT>>> shown;
    PopupMenuHook previous = SetPopupMenuHook([&](CMenu& popup, POINT at) {
        std::vector<UINT> items;
        for (int i = 0; i < popup.GetMenuItemCount(); ++i)
            items.push_back(popup.GetMenuItemID(i));
        shown.emplace_back(at, items);
        return 0u;
    });
    auto keyboard = [this] {
        QContextMenuEvent event(
            QContextMenuEvent::Keyboard, QPoint(5, 5), List().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(List().viewport(), &event);
    };
    QCursor::setPos(List().mapToGlobal(QPoint(100, Row(1).top + 2)));
    List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    POINT row;
    ASSERT_TRUE(List().GetItemPosition(2, &row));
    const QPoint rowCorner = List().mapToGlobal(QPoint(row.x, row.y));
    keyboard();
    // At the last selected entry; then, when that is gone, at (5, 5).
    doc.Remove({f2});
    doc.Remove({Fb});
    keyboard();
    QTest::keyClick(&List(), Qt::Key_F10, Qt::ShiftModifier);
    SetPopupMenuHook(previous);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].first.x, rowCorner.x());
    EXPECT_EQ(shown[0].first.y, rowCorner.y());
    const QPoint corner = List().mapToGlobal(QPoint(5, 5));
    EXPECT_EQ(shown[1].first.x, corner.x());
    EXPECT_EQ(shown[1].first.y, corner.y());
    // Shift+F10 opened it as the Menu key does.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].first.x, corner.x());
    EXPECT_EQ(shown[2].first.y, corner.y());
    EXPECT_EQ(shown[2].second, shown[0].second);
    // The "ListPopup" menu: new, cut, copy, paste, delete, ..., properties.
    const std::vector<UINT>& items = shown[0].second;
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(items[2], 57635u);
    EXPECT_EQ(items.back(), 32843u);
}

TEST_F(ListViewTest, TheHeaderMenuTogglesColumns)
{
    std::vector<std::vector<UINT>> shown;
    PopupMenuHook previous = SetPopupMenuHook([&](CMenu& popup, POINT) {
        std::vector<UINT> items;
        for (int i = 0; i < popup.GetMenuItemCount(); ++i)
            items.push_back(popup.GetMenuItemID(i));
        shown.push_back(items);
        return 0u;
    });
    // A right click on the header.
    const QPoint onHeader = List().header()->rect().center();
    QCursor::setPos(List().header()->mapToGlobal(onHeader));
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, onHeader, List().header()->mapToGlobal(onHeader));
    QApplication::sendEvent(List().header()->viewport(), &click);
    SetPopupMenuHook(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<UINT> {40009, 40000, 40001, 40002, 40005, 0, 32794}));

    // The commands reach the view: shown columns are checked, the title
    // is greyed, a choice toggles a column.
    CTestCmdUI score;
    score.m_nID = 40009;
    score.DoUpdate(view, TRUE);
    EXPECT_TRUE(score.m_bEnabled);
    CTestCmdUI title;
    title.m_nID = 40000;
    title.DoUpdate(view, TRUE);
    EXPECT_FALSE(title.m_bEnabled);
    EXPECT_TRUE(ExecuteCommand(view, 40005));
    EXPECT_EQ(view->GetCurrentLayout().GetColumnIDs(), (IntVector {0, 1, 9, 5}));
    EXPECT_TRUE(ExecuteCommand(view, 40001));
    EXPECT_EQ(view->GetCurrentLayout().GetColumnIDs(), (IntVector {0, 9, 5}));
    EXPECT_EQ(Titles(), (Strings {"Fa", "f1", "Fb", "f2"}));
}

TEST_F(ListViewTest, ColumnsFitTheirContents)
{
    List().SetColumnWidth(1, 5);
    view->AutoSizeColumns();
    const int width = List().GetColumnWidth(1);
    EXPECT_GE(width, List().fontMetrics().horizontalAdvance("http://example.com/f1"));
    EXPECT_LT(width, 400);
}

TEST_F(ListViewTest, TheStartingWidthsFollowTheFontAndShowEveryHeaderWhole)
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.MainList = GetDefaultMainListWidths();
    view->ClearLayout();
    view->OnColumnsChanged(GetDefaultColumnIDs());
    const QHeaderView* header = List().header();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const CColumnLayout layout = view->GetColumnLayout();
    ASSERT_EQ(layout.GetColumnIDs(), GetDefaultColumnIDs());
    for (int position = 0; position < layout.GetSize(); ++position) {
        const CColumnRecord& column = layout.GetAt(position);
        SCOPED_TRACE(column.id);
        // The header would cut a text with less room (the score's read
        // ".コア").
        EXPECT_GE(column.width,
            header->fontMetrics().horizontalAdvance(ToQString(column.title)) + 2 * margin);
        EXPECT_GE(column.width, config.GetMainListWidth(column.id));
    }

    // Widths the user left are shown as they were left.
    config.MainList = {{9, 20}, {0, 90}};
    view->ClearLayout();
    view->OnColumnsChanged({9, 0});
    EXPECT_EQ(List().GetColumnWidth(view->GetCurrentLayout().GetSubItemOfID(9)), 20);
    EXPECT_EQ(List().GetColumnWidth(view->GetCurrentLayout().GetSubItemOfID(0)), 90);
}

TEST_F(ListViewTest, TheLayoutIsStored)
{
    List().header()->moveSection(List().header()->visualIndex(2), 0);
    List().SetColumnWidth(1, 123);
    view->SaveLayoutToConfig();
    const CQuibelConfig& config = CQuibelConfig::Instance();
    EXPECT_EQ(config.ColumnIDs, (IntVector {9, 0, 1}));
    EXPECT_EQ(config.GetMainListWidth(1), 123);
    RECT client;
    view->CWnd::GetClientRect(&client);
    EXPECT_EQ(config.ListViewWidth, client.right);
}

TEST_F(ListViewTest, AClosedViewLeavesTheDocument)
{
    delete view;
    view = nullptr;
    frame->active = nullptr;
    // The document tells no view that is gone (the sanitizer would see it).
    doc.Remove({f1});
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(f1->GetParent(), F);
}

} // namespace
