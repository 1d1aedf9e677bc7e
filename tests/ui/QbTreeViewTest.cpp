// The folder tree of a document window over a real document and editing
// controller: lazy filling and the stored tree state, the drop hit tests and
// the places they give, drag feedback with automatic expanding, drops and
// drags, renaming through the document, the folder history, the document's
// changes, the keys and the context menu.
#include "ui/QbTreeView.h"
#include "document/ObjectClipboard.h"
#include "document/QbCommandManager.h"
#include "document/QbEditableSelector.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "foundation/QuibelConfig.h"
#include "model/QbFolder.h"
#include "model/QbObjectColumnComparator.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "platform/time/WinTime.h"
#include "platform/ui/VirtualKeys.h"
#include "support/EventPump.h"
#include "support/MessageBoxScript.h"
#include "support/VirtualSlots.h"

#include "UiFixture.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Text(const CString& text)
{
    return text.GetString();
}

// The list's face: nothing selected there.
class CEmptyList : public CQbEditable
{
public:
    explicit CEmptyList(CQbDoc* document)
        : document(document)
    {
    }
    CQbDoc* GetDocument() override { return document; }
    CObjectSelection GetDropLocation() override { return CObjectSelection(); }
    CQbObjectVector GetSelection() override { return {}; }
    CQbObject* GetFocused() override { return nullptr; }
    void Select(const CQbObjectVector&, BOOL) override { }
    void ClearCutMark(const CQbObjectVector&) override { }
    void SetCutMark(const CQbObjectVector&) override { }

    CQbDoc* document;
};

class CFolderRecorder : public CTreeListener<CQbObject>
{
public:
    void OnFolderSelected(CQbObject* folder) override { folders.push_back(folder); }
    CQbObjectVector folders;
};

// A document window holding the tree alone, with its editing controller; the
// commands the tree sends it are recorded.
class CTreeFrame : public QWidget, public CFrameWnd, public CEditorFrame, public CQbEditableSelector
{
public:
    explicit CTreeFrame(CQuibelDoc* document)
        : list(document)
    {
        CreateWindowHandle("AfxFrameOrView");
        CCreateContext context;
        context.m_pCurrentDoc = document;
        context.m_pNewViewClass = [] { return new CQbTreeView; };
        view = static_cast<CQbTreeView*>(CreateView(&context));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        editor = std::make_unique<CQbEditor>(view, &list, this);
        active = view;
        for (UINT id : {ID_NEXT_VIEW_PANE, ID_GO_UP, ID_ACTION, ID_EDIT_COPY})
            AddCommand(id, [this, id] { commands.push_back(id); });
        resize(320, 400);
    }
    ~CTreeFrame() override
    {
        editor.reset();
        DetachViews();
    }
    QWidget* GetWindowWidget() const override { return const_cast<CTreeFrame*>(this); }
    CQbEditor* GetEditor() override { return editor.get(); }
    CQbEditable* GetActive() override { return active; }
    void SetActive(CQbEditable* editable) override { active = editable; }

    CEmptyList list;
    CQbTreeView* view = nullptr;
    std::unique_ptr<CQbEditor> editor;
    CQbEditable* active = nullptr;
    std::vector<UINT> commands;
};

QByteArray MozUrl(const char* url, const char* title)
{
    const QString text = QString::fromUtf8(url) + "\n" + QString::fromUtf8(title);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// root (A (A1 (A1x), a), u, B (b1), V, w) with IDs from SetRoot; the tree
// shows it in a window and holds the focus.
class TreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testui::RegisterResourcesOnce();
        CQuibelConfig& config = CQuibelConfig::Instance();
        saved = config;
        config.EditLabel = 1;
        config.SaveTreeState = 1;
        SetTickCountForTesting(100000);
        doc.m_bAutoDelete = FALSE;
        root = new CQbFolder("root");
        A = Add(root, new CQbFolder("A"));
        A1 = Add(A, new CQbFolder("A1"));
        A1x = Add(A1, new CQbFolder("A1x"));
        a = Add(A, new CQbURL("a", "http://example.com/a"));
        u = Add(root, new CQbURL("u", "http://example.com/u"));
        B = Add(root, new CQbFolder("B"));
        b1 = Add(B, new CQbURL("b1", "http://example.com/b1"));
        V = Add(root, new CQbVirtualFolder("V"));
        w = Add(root, new CQbURL("w", "http://example.com/w"));
    }

    void TearDown() override
    {
        frame.reset();
        CObjectClipboard::Instance().Clear();
        CQuibelConfig::Instance() = saved;
        SetTickCountForTesting(std::nullopt);
    }

    static CQbObject* Add(CQbObject* folder, CQbObject* node)
    {
        folder->InsertChild(node, nullptr);
        return node;
    }

    // The document takes the tree with the state and a window shows it.
    void Open(const CTreeState& state = CTreeState())
    {
        doc.SetRoot(root, state);
        frame = std::make_unique<CTreeFrame>(&doc);
        view = frame->view;
        view->AddListener(&folders);
        frame->InitialUpdateFrame(&doc, TRUE);
        // The active view's tree takes the focus with the window.
        ASSERT_TRUE(testenv::PumpUntil([this] { return Tree().isVisible() && Tree().hasFocus(); }));
        testui::Settle();
    }

    CTreeCtrl& Tree() const { return view->GetTreeCtrl(); }
    HTREEITEM Item(const CQbObject* node) const { return view->FindItem(node); }
    std::string Title(const CQbObject* node) const { return Text(node->GetTitle()); }

    // The items that exist, with "+" after an expanded one and its child
    // items in brackets.
    std::string Items(HTREEITEM first = nullptr) const
    {
        std::string text;
        for (HTREEITEM item = first ? first : Tree().GetRootItem(); item;
             item = Tree().GetNextSiblingItem(item)) {
            if (!text.empty())
                text += ",";
            text += Text(Tree().GetItemText(item));
            if (Tree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)
                text += "+";
            if (HTREEITEM child = Tree().GetChildItem(item))
                text += "(" + Items(child) + ")";
        }
        return text;
    }

    RECT Row(const CQbObject* node) const
    {
        RECT row {};
        EXPECT_TRUE(Tree().GetItemRect(Item(node), &row, FALSE)) << Title(node);
        return row;
    }

    QPoint Middle(const CQbObject* node) const
    {
        RECT label {};
        Tree().GetItemRect(Item(node), &label, TRUE);
        return QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    }

    template <typename Event> bool SendToTree(Event&& event)
    {
        QApplication::sendEvent(Tree().viewport(), &event);
        return event.isAccepted();
    }

    bool DragEnter(QMimeData& data, QPoint at)
    {
        return SendToTree(QDragEnterEvent(
            at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier));
    }

    // What the tree answered a move: accepted, and with which action.
    struct MoveAnswer
    {
        bool accepted;
        Qt::DropAction action;
    };

    MoveAnswer DragMove(
        QMimeData& data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        SendToTree(move);
        return MoveAnswer {move.isAccepted(), move.dropAction()};
    }

    bool Drop(QMimeData& data, QPoint at)
    {
        return SendToTree(
            QDropEvent(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier));
    }

    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&Tree(), &press);
    }

    // A link dragged from a browser.
    void MakeLink(QMimeData& link, const char* url = "http://example.com/new")
    {
        link.setData("text/x-moz-url", MozUrl(url, "New page"));
        link.setData("text/plain", url);
    }

    CQuibelConfig saved;
    CQuibelDoc doc;
    std::unique_ptr<CTreeFrame> frame;
    CQbTreeView* view = nullptr;
    CFolderRecorder folders;
    CQbObject* root = nullptr;
    CQbObject* A = nullptr;
    CQbObject* A1 = nullptr;
    CQbObject* A1x = nullptr;
    CQbObject* a = nullptr;
    CQbObject* u = nullptr;
    CQbObject* B = nullptr;
    CQbObject* b1 = nullptr;
    CQbObject* V = nullptr;
    CQbObject* w = nullptr;
};

TEST_F(TreeViewTest, OpeningMakesOnlyTheShownFoldersItems)
{
    Open();
    // Only the root is expanded, and selected since the tree took the
    // focus; the folders below the root's children come when their parents
    // open.
    EXPECT_EQ(Items(), "root+(A,B,V)");
    EXPECT_EQ(Tree().GetSelectedItem(), Item(root));
    EXPECT_EQ(Item(A1), nullptr);
    // A has a sub-folder: its button shows; B holds favorites only.
    EXPECT_TRUE(Tree().ItemHasChildren(Item(A)));
    EXPECT_FALSE(Tree().ItemHasChildren(Item(B)));
    TVITEM info;
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    info.stateMask = TVIS_OVERLAYMASK;
    struct Case
    {
        CQbObject* node;
        int image;
        int selectedImage;
        UINT overlay;
    };
    // Folders open when selected; a virtual folder wears overlay 6.
    for (const Case& test : {Case {A, 0, 1, 0}, Case {V, 0, 0, 6}}) {
        info.hItem = Item(test.node);
        ASSERT_TRUE(Tree().GetItem(&info)) << Title(test.node);
        EXPECT_EQ(info.iImage, test.image) << Title(test.node);
        EXPECT_EQ(info.iSelectedImage, test.selectedImage) << Title(test.node);
        EXPECT_EQ(info.state, INDEXTOOVERLAYMASK(test.overlay)) << Title(test.node);
        EXPECT_EQ(info.lParam, reinterpret_cast<LPARAM>(test.node)) << Title(test.node);
    }
    EXPECT_GT(Tree().GetImageList(TVSIL_NORMAL)->GetImageCount(), 6);

    // Expanding makes the children's items, once.
    ASSERT_TRUE(Tree().Expand(Item(A), TVE_EXPAND));
    EXPECT_EQ(Items(), "root+(A+(A1),B,V)");
    Tree().Expand(Item(A), TVE_COLLAPSE);
    Tree().Expand(Item(A), TVE_EXPAND);
    EXPECT_EQ(Items(), "root+(A+(A1),B,V)");
    const CQbObjectVector expanded = view->GetExpandedFolders();
    EXPECT_EQ(
        std::set<CQbObject*>(expanded.begin(), expanded.end()), (std::set<CQbObject*> {root, A}));
}

TEST_F(TreeViewTest, TheStoredTreeStateIsRestoredOnlyWhileItIsKept)
{
    CTreeState state;
    state.SetExpandedFolders({A1, A});
    state.SetSelectedFolder(A1x);
    CQuibelConfig::Instance().SaveTreeState = 1;
    Open(state);
    // The deep folder's items were made on the way; selecting it showed it.
    EXPECT_EQ(Items(), "root+(A+(A1+(A1x)),B,V)");
    EXPECT_EQ(view->GetFocused(), A1x);
    EXPECT_EQ(folders.folders.back(), A1x);
}

TEST_F(TreeViewTest, AStoredStateIsIgnoredWhenTreeStatesAreNotKept)
{
    CTreeState state;
    state.SetExpandedFolders({A1, A});
    state.SetSelectedFolder(A1x);
    CQuibelConfig::Instance().SaveTreeState = 0;
    Open(state);
    EXPECT_EQ(Items(), "root+(A,B,V)");
    EXPECT_EQ(view->GetFocused(), root);
}

TEST_F(TreeViewTest, ANewDocumentsRootIsSelectedWhenTheTreeTakesTheFocus)
{
    Open();
    // The list hears of the root at once; as the first selection it starts
    // the history.
    EXPECT_EQ(view->GetFocused(), root);
    ASSERT_FALSE(folders.folders.empty());
    EXPECT_EQ(folders.folders.back(), root);
    EXPECT_FALSE(view->CanGoBack());
    Tree().SelectItem(Item(A));
    view->GoBack();
    EXPECT_EQ(view->GetFocused(), root);
}

TEST_F(TreeViewTest, DropHitTestsOverTheRowsGiveTheirPlaces)
{
    Open();
    Tree().Expand(Item(A), TVE_EXPAND);
    const RECT rootRow = Row(root);
    const RECT aRow = Row(A);
    const RECT a1Row = Row(A1);
    const RECT vRow = Row(V);
    const int x = 60;
    struct Case
    {
        const char* name;
        int y;
        CQbObject* item;
        DropPosition kind;
        CQbObject* folder;
        CQbObject* before;
    };
    const Case cases[] = {
        // The top 4 pixels of the root mean onto it, never before it.
        {"root top", rootRow.top, root, DROP_ONTO, root, A},
        {"root top+3", rootRow.top + 3, root, DROP_ONTO, root, A},
        {"root middle", (rootRow.top + rootRow.bottom) / 2, root, DROP_ONTO, root, A},
        {"root bottom", rootRow.bottom - 1, root, DROP_AFTER, root, A},
        {"A top", aRow.top, A, DROP_BEFORE, root, A},
        {"A top+3", aRow.top + 3, A, DROP_BEFORE, root, A},
        {"A top+4", aRow.top + 4, A, DROP_ONTO, A, A1},
        {"A bottom-4", aRow.bottom - 4, A, DROP_ONTO, A, A1},
        // After A: before the next folder, B, not before the favorite u
        // that follows A in the document.
        {"A bottom-3", aRow.bottom - 3, A, DROP_AFTER, root, B},
        {"A1 bottom", a1Row.bottom - 1, A1, DROP_AFTER, A, nullptr},
        {"V bottom", vRow.bottom - 1, V, DROP_AFTER, root, nullptr},
        // Below the last row: after the last folder, at the end.
        {"below the rows", vRow.bottom + 5, V, DROP_AFTER, root, nullptr},
    };
    for (const Case& test : cases) {
        HTREEITEM item = nullptr;
        EXPECT_EQ(view->HitTestDrop(POINT {x, test.y}, &item), test.kind) << test.name;
        EXPECT_EQ(item, Item(test.item)) << test.name;
        QCursor::setPos(Tree().viewport()->mapToGlobal(QPoint(x, test.y)));
        const CObjectSelection place = view->GetDropLocation();
        EXPECT_EQ(place.folder, test.folder) << test.name;
        EXPECT_EQ(place.GetFirst(), test.before) << test.name;
    }
    // Outside the client area nothing is hit and nothing is a place.
    HTREEITEM item = nullptr;
    EXPECT_EQ(view->HitTestDrop(POINT {-5, aRow.top + 5}, &item), DROP_NONE);
    EXPECT_EQ(item, nullptr);
    QCursor::setPos(Tree().viewport()->mapToGlobal(QPoint(-5, aRow.top + 5)));
    EXPECT_EQ(view->GetDropLocation().folder, nullptr);
}

TEST_F(TreeViewTest, DragFeedbackMarksThePlaceAndARestingDragOpensTheFolder)
{
    Open();
    QMimeData link;
    MakeLink(link);
    const RECT aRow = Row(A);
    const QPoint ontoA(60, (aRow.top + aRow.bottom) / 2);
    const QPoint beforeB(60, Row(B).top + 1);
    // Enter answers nothing; the moves give the effect.
    EXPECT_TRUE(DragEnter(link, ontoA));
    const MoveAnswer move = DragMove(link, ontoA);
    EXPECT_TRUE(move.accepted);
    EXPECT_EQ(move.action, Qt::MoveAction);
    EXPECT_EQ(Tree().GetDropHilightItem(), Item(A));
    RECT mark {};
    EXPECT_FALSE(Tree().GetInsertMarkRect(&mark));
    EXPECT_EQ(DragMove(link, beforeB, Qt::ControlModifier).action, Qt::CopyAction);
    EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
    ASSERT_TRUE(Tree().GetInsertMarkRect(&mark));
    EXPECT_EQ(mark.top, Row(B).top - 1 - 3);

    // Resting on A: 800 ms after the hover began, A opens, with its mark gone.
    DragMove(link, ontoA);
    AdvanceTickCountForTesting(799);
    DragMove(link, ontoA);
    EXPECT_FALSE(Tree().GetItemState(Item(A), TVIS_EXPANDED) & TVIS_EXPANDED);
    AdvanceTickCountForTesting(1);
    // No move now: the drag asks again by itself.
    ASSERT_TRUE(testenv::PumpUntil(
        [&] { return (Tree().GetItemState(Item(A), TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }));
    EXPECT_EQ(Items(), "root+(A+(A1),B,V)");

    // Another folder restarts the wait.
    const QPoint ontoA1(60, (Row(A1).top + Row(A1).bottom) / 2);
    const QPoint ontoV(60, (Row(V).top + Row(V).bottom) / 2);
    DragMove(link, ontoA1);
    AdvanceTickCountForTesting(500);
    DragMove(link, ontoV);
    AdvanceTickCountForTesting(500);
    DragMove(link, ontoA1);
    EXPECT_FALSE(Tree().GetItemState(Item(A1), TVIS_EXPANDED) & TVIS_EXPANDED);

    // Data no parser takes is refused and the feedback goes.
    QMimeData image;
    image.setData("image/png", QByteArray("\x89PNG", 4));
    EXPECT_FALSE(DragMove(image, ontoA1).accepted);
    EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
    SendToTree(QDragLeaveEvent());
}

TEST_F(TreeViewTest, ALinkDroppedOnAFolderBecomesItsFirstEntry)
{
    Open();
    QMimeData link;
    MakeLink(link);
    const QPoint ontoB(60, (Row(B).top + Row(B).bottom) / 2);
    DragEnter(link, ontoB);
    DragMove(link, ontoB);
    EXPECT_TRUE(Drop(link, ontoB));
    ASSERT_EQ(B->GetChildren()->size(), 2u);
    CQbObject* added = B->GetChildren()->front();
    EXPECT_EQ(Text(added->GetURL()), "http://example.com/new");
    EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
    // A favorite gets no item.
    EXPECT_EQ(Item(added), nullptr);
    EXPECT_EQ(Items(), "root+(A,B,V)");
}

TEST_F(TreeViewTest, AFolderDraggedInTheTreeMovesWhereItIsDropped)
{
    Open();
    frame->active = view;
    const QPoint fromA = Middle(A);
    const QPoint ontoB = Middle(B);
    DragDropHook previous = SetDragDropHookForTesting([&](const QMimeData& mime, DROPEFFECT) {
        auto& data = const_cast<QMimeData&>(mime);
        DragEnter(data, ontoB);
        DragMove(data, ontoB);
        return Drop(data, ontoB) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    });
    QMouseEvent press(QEvent::MouseButtonPress, fromA, Tree().viewport()->mapToGlobal(fromA),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    SendToTree(press);
    const QPoint away = fromA + QPoint(0, 2 * QApplication::startDragDistance() + 4);
    for (const QPoint at : {fromA + QPoint(0, 2), away}) {
        QMouseEvent drag(QEvent::MouseMove, at, Tree().viewport()->mapToGlobal(at), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        SendToTree(drag);
    }
    SetDragDropHookForTesting(previous);
    EXPECT_EQ(view->GetDragObjects(), (CQbObjectVector {A}));
    EXPECT_EQ(A->GetParent(), B);
    // The dragged folder stays the focused one, in its new place.
    EXPECT_EQ(Items(), "root+(B+(A),V)");
    EXPECT_EQ(view->GetFocused(), A);
}

TEST_F(TreeViewTest, ARenameGoesThroughTheDocumentAndCanBeUndone)
{
    Open();
    auto rename = [this](CQbObject* node, const char* text) {
        if (!Tree().EditLabel(Item(node)))
            return false;
        // The editor of an earlier edit lingers hidden until its deferred
        // deletion runs; the edit in progress is the visible one.
        QLineEdit* editor = nullptr;
        for (QLineEdit* candidate : Tree().viewport()->findChildren<QLineEdit*>())
            if (candidate->isVisible())
                editor = candidate;
        if (!editor)
            return false;
        editor->setText(QString::fromUtf8(text));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        return testenv::PumpUntil([this] { return Tree().GetEditItem() == nullptr; });
    };
    const int history = doc.GetCommandManager()->GetCount();
    // An empty text changes nothing and records nothing.
    ASSERT_TRUE(rename(B, ""));
    EXPECT_EQ(Title(B), "B");
    EXPECT_EQ(doc.GetCommandManager()->GetCount(), history);

    ASSERT_TRUE(rename(B, "Books"));
    EXPECT_EQ(Title(B), "Books");
    EXPECT_EQ(Text(Tree().GetItemText(Item(B))), "Books");
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.GetCommandManager()->CanUndo());
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(Title(B), "B");
    EXPECT_EQ(Text(Tree().GetItemText(Item(B))), "B");

    // Without "EditLabel" no edit begins.
    CQuibelConfig::Instance().EditLabel = 0;
    view->OnConfigChanged(saved);
    EXPECT_FALSE(Tree().EditLabel(Item(B)));
}

// F2 on a folder, then Enter or a click on another folder without typing:
// the name the user left as it was is no edit.
TEST_F(TreeViewTest, ANameLeftAsItWasIsNoEdit)
{
    Open();
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "a click elsewhere");
        Tree().SelectItem(Item(B));
        ASSERT_TRUE(testenv::PumpUntil([this] { return Tree().hasFocus(); }));
        QTest::keyClick(&Tree(), Qt::Key_F2);
        ASSERT_NE(Tree().GetEditItem(), nullptr);
        QLineEdit* editor = nullptr;
        for (QLineEdit* candidate : Tree().viewport()->findChildren<QLineEdit*>())
            if (candidate->isVisible())
                editor = candidate;
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "B");
        if (enter)
            QTest::keyClick(editor, Qt::Key_Return);
        else
            QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier, Middle(A));
        ASSERT_TRUE(testenv::PumpUntil([this] { return Tree().GetEditItem() == nullptr; }));
        EXPECT_EQ(Title(B), "B");
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(doc.GetCommandManager()->CanUndo());
    }
}

TEST_F(TreeViewTest, TheHistoryGoesBackAndForwardOverTenSelections)
{
    Open();
    // The focus's selection of the root was the first: it recorded nothing.
    ASSERT_EQ(view->GetFocused(), root);
    EXPECT_FALSE(view->CanGoBack());
    Tree().SelectItem(Item(A));
    Tree().SelectItem(Item(B));
    Tree().SelectItem(Item(V));
    view->GoBack();
    EXPECT_EQ(view->GetFocused(), B);
    view->GoBack();
    EXPECT_EQ(view->GetFocused(), A);
    view->GoBack();
    EXPECT_EQ(view->GetFocused(), root);
    EXPECT_FALSE(view->CanGoBack());
    // Going back recorded nothing: forward retraces the steps, and the
    // list hears of each folder.
    folders.folders.clear();
    view->GoForward();
    EXPECT_EQ(view->GetFocused(), A);
    EXPECT_TRUE(view->CanGoForward());
    ASSERT_FALSE(folders.folders.empty());
    EXPECT_EQ(folders.folders.back(), A);
    // A new selection drops what lay ahead.
    Tree().SelectItem(Item(root));
    EXPECT_FALSE(view->CanGoForward());

    // Eleven more selections: ten steps back remain.
    CQbObject* cycle[] = {A, B, V};
    for (int i = 0; i < 11; ++i)
        Tree().SelectItem(Item(cycle[i % 3]));
    int steps = 0;
    while (view->CanGoBack()) {
        view->GoBack();
        ++steps;
    }
    EXPECT_EQ(steps, 10);
}

TEST_F(TreeViewTest, GoingBackToARemovedFolderSaysSoAndKeepsTheSelection)
{
    Open();
    Tree().SelectItem(Item(B));
    Tree().SelectItem(Item(A));
    doc.Remove({B});
    CMessageBoxScript boxes;
    view->GoBack();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Text(boxes.Shown().front().text), "指定されたフォルダが存在しません");
    EXPECT_EQ(boxes.Shown().front().type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_EQ(view->GetFocused(), A);
}

TEST_F(TreeViewTest, TheTreeFollowsTheDocumentTouchingOnlyItsItems)
{
    Open();
    Tree().SelectItem(Item(A));
    // A new folder in B: B gets its button; the new item waits for B to open.
    CQbObjectVector added {new CQbFolder("B1")};
    doc.Insert(added, CObjectSelection(B, nullptr), FALSE);
    CQbObject* B1 = added.front();
    EXPECT_TRUE(Tree().ItemHasChildren(Item(B)));
    EXPECT_EQ(Item(B1), nullptr);
    Tree().Expand(Item(B), TVE_EXPAND);
    EXPECT_EQ(Items(), "root+(A,B+(B1),V)");
    // In an open folder the new item takes its place among the folders.
    CQbObjectVector between {new CQbFolder("N")};
    doc.Insert(between, CObjectSelection(root, w), FALSE);
    CQbObjectVector first {new CQbFolder("F")};
    doc.Insert(first, CObjectSelection(root, A), FALSE);
    EXPECT_EQ(Items(), "root+(F,A,B+(B1),V,N)");
    // A renamed folder is redrawn.
    CQbObject* renamed = V->CloneShallow();
    renamed->SetTitle("Search");
    doc.Modify(V, renamed);
    EXPECT_EQ(Items(), "root+(F,A,B+(B1),Search,N)");
    // A moved folder leaves its items, and gets new ones where its new
    // folder shows its children; the focused folder stays focused.
    doc.Move(&doc, {B}, CObjectSelection(A, nullptr));
    EXPECT_EQ(Items(), "root+(F,A,Search,N)");
    EXPECT_EQ(view->GetFocused(), A);
    Tree().Expand(Item(A), TVE_EXPAND);
    EXPECT_EQ(Items(), "root+(F,A+(A1,B),Search,N)");
    // Sorting puts the items in the folder's new order (by title downwards).
    // The focused folder stays focused: neither the list nor the history
    // hears of the selection passing over its neighbours meanwhile.
    folders.folders.clear();
    doc.Sort(root, CQbObjectColumnComparator(0, false));
    EXPECT_EQ(Items(), "root+(N,F,A,Search)");
    EXPECT_EQ(view->GetFocused(), A);
    EXPECT_TRUE(folders.folders.empty());
    // The history's one step is still the one from the root to A.
    view->GoBack();
    EXPECT_EQ(view->GetFocused(), root);
    EXPECT_FALSE(view->CanGoBack());
    view->GoForward();
    ASSERT_EQ(view->GetFocused(), A);
    // Removing the focused folder hands the focus to its next sibling.
    folders.folders.clear();
    doc.Remove({A});
    EXPECT_EQ(Items(), "root+(N,F,Search)");
    EXPECT_EQ(view->GetFocused(), V);
    EXPECT_EQ(folders.folders, (CQbObjectVector {V}));
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(Items(), "root+(N,F,A,Search)");
    EXPECT_TRUE(Tree().ItemHasChildren(Item(A)));
}

TEST_F(TreeViewTest, TabBackspaceAndEnterSendTheirCommands)
{
    Open();
    Tree().SelectItem(Item(A));
    Tree().setFocus();
    Key(Qt::Key_Tab);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Return);
    EXPECT_EQ(frame->commands, (std::vector<UINT> {ID_NEXT_VIEW_PANE, ID_GO_UP, ID_ACTION}));
    // Tab is used up: the focus stays in the tree.
    EXPECT_TRUE(Tree().hasFocus());
    // Other keys move through the tree.
    Key(Qt::Key_Down);
    EXPECT_EQ(view->GetFocused(), B);
}

TEST_F(TreeViewTest, TheContextMenuOpensOnTheFolderAndSendsToTheFrame)
{
    Open();
    std::vector<POINT> points;
    std::vector<UINT> items;
    PopupMenuHook previous = SetPopupMenuHook([&](CMenu& popup, POINT at) -> UINT {
        points.push_back(at);
        for (int i = 0; i < 3; ++i)
            items.push_back(popup.GetMenuItemID(i));
        return ID_EDIT_COPY;
    });
    // Without a focused folder: no menu.
    ASSERT_TRUE(Tree().SelectItem(nullptr));
    QContextMenuEvent early(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    SendToTree(early);
    EXPECT_TRUE(points.empty());
    const QPoint onB = Middle(B);
    QCursor::setPos(Tree().viewport()->mapToGlobal(onB));
    QMouseEvent down(QEvent::MouseButtonPress, onB, Tree().viewport()->mapToGlobal(onB),
        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, onB, Tree().viewport()->mapToGlobal(onB),
        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    // The right button selects the folder under it, then the menu opens.
    SendToTree(down);
    EXPECT_EQ(view->GetFocused(), B);
    SendToTree(up);
    ASSERT_EQ(points.size(), 1u);
    const QPoint global = Tree().viewport()->mapToGlobal(onB);
    EXPECT_EQ(points[0].x, global.x());
    EXPECT_EQ(points[0].y, global.y());
    // "TreePopup": the "新規作成" popup, a separator, "切り取り".
    EXPECT_EQ(items, (std::vector<UINT> {0xFFFFFFFF, 0, ID_EDIT_CUT}));
    ASSERT_TRUE(testenv::PumpUntil([this] { return !frame->commands.empty(); }));
    EXPECT_EQ(frame->commands, (std::vector<UINT> {ID_EDIT_COPY}));

    // From the keyboard it opens at (5, 5) in the tree.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    SendToTree(byKey);
    ASSERT_EQ(points.size(), 2u);
    const QPoint corner = Tree().viewport()->mapToGlobal(QPoint(5, 5));
    EXPECT_EQ(points[1].x, corner.x());
    EXPECT_EQ(points[1].y, corner.y());
    // Shift+F10 opens it as the Menu key does.
    QTest::keyClick(&Tree(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].x, corner.x());
    EXPECT_EQ(points[2].y, corner.y());
    SetPopupMenuHook(previous);
}

TEST_F(TreeViewTest, ACutFolderLooksCutUntilItIsPasted)
{
    Open();
    Tree().SelectItem(Item(B));
    frame->active = view;
    ASSERT_TRUE(frame->editor->CanCut());
    frame->editor->Cut();
    EXPECT_TRUE(Tree().GetItemState(Item(B), TVIS_CUT) & TVIS_CUT);
    Tree().SelectItem(Item(A));
    ASSERT_TRUE(frame->editor->CanPaste());
    frame->editor->Paste();
    EXPECT_EQ(B->GetParent(), A);
    EXPECT_EQ(CObjectClipboard::Instance().GetMode(), CObjectClipboard::MODE_EMPTY);
    // The moved folder's new item has no cut look.
    Tree().Expand(Item(A), TVE_EXPAND);
    EXPECT_FALSE(Tree().GetItemState(Item(B), TVIS_CUT) & TVIS_CUT);

    // A copy from this view outlives the view and pastes in the next; a cut
    // goes with the view that showed its look.
    Tree().SelectItem(Item(A1));
    frame->editor->Copy();
    ASSERT_TRUE(CObjectClipboard::Instance().HasContent());
    frame.reset();
    ASSERT_TRUE(CObjectClipboard::Instance().HasContent());
    Open();
    Tree().SelectItem(Item(A));
    frame->active = view;
    ASSERT_TRUE(frame->editor->CanPaste());
    frame->editor->Paste();
    const CQbObjectVector& inA = *A->GetChildren();
    EXPECT_EQ(std::count_if(inA.begin(), inA.end(),
                  [](const CQbObject* node) { return node->GetTitle() == "A1"; }),
        2);
    EXPECT_EQ(A1->GetParent(), A);

    Tree().SelectItem(Item(A));
    frame->editor->Cut();
    ASSERT_TRUE(CObjectClipboard::Instance().HasContent());
    frame.reset();
    EXPECT_FALSE(CObjectClipboard::Instance().HasContent());
}

TEST_F(TreeViewTest, ExpandAllAndCollapseAllWorkBelowTheFocusedFolder)
{
    Open();
    ASSERT_TRUE(Tree().SelectItem(nullptr));
    view->ExpandAll();
    EXPECT_EQ(Items(), "root+(A,B,V)"); // no folder focused: nothing
    Tree().SelectItem(Item(A));
    view->ExpandAll();
    EXPECT_EQ(Items(), "root+(A+(A1+(A1x)),B,V)");
    view->CollapseAll();
    EXPECT_EQ(Items(), "root+(A(A1(A1x)),B,V)");
    EXPECT_EQ(view->GetFocused(), A);
}

TEST_F(TreeViewTest, TheListAndTheActivationTellTheTreesFolder)
{
    Open();
    view->OnListNotify(A1x, 0);
    EXPECT_EQ(view->GetFocused(), root);
    view->OnListNotify(A1x, 1);
    EXPECT_EQ(view->GetFocused(), A1x);
    folders.folders.clear();
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(folders.folders, (CQbObjectVector {A1x}));
    EXPECT_EQ(view->GetSelection(), (CQbObjectVector {A1x}));
    view->Select(CQbObjectVector {b1, B}, TRUE);
    EXPECT_EQ(view->GetFocused(), A1x); // a favorite is no folder
    view->SaveWidthToConfig();
    EXPECT_EQ(CQuibelConfig::Instance().TreeViewWidth, view->width());
}

TEST(TreeHelperSlotTest, TheHelpersOperationsKeepTheirOrder)
{
    ExpectConsecutiveFrom(0, {SlotOf(&CTreeHelper<CQbObject>::GetTreeCtrl)});
    // The destructor takes two entries; IsTreeNode comes after it.
    EXPECT_EQ(SlotOf(&CQbTreeHelper::IsTreeNode), 3);
    EXPECT_EQ(SlotOf(&CListListener<CQbObject>::OnListNotify), 2);
    ExpectConsecutiveFrom(2,
        {SlotOf(&CListListenerSubject<CQbObject>::AddListener),
            SlotOf(&CListListenerSubject<CQbObject>::Notify)});
}

} // namespace
