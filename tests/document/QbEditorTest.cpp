/*
 * Tests the editor controller against the EditorTest fixture, which provides a tree view, a list
 * view, a view selector, the shared object clipboard, a document with an undo history and a
 * property dialog. Each test sets up focus and selection with Focus or SelectInList, or by writing
 * the view fields directly. It then asks a Can query, runs the matching command and checks the
 * result. Results are read from the tree's Shape string, the call logs the views record, the
 * list's titles and HistoryCount. Global config values are saved and put back around any change,
 * message boxes follow a script and shell opens are recorded.
 */
#include "model/ChangeStateOptions.h"
#include "platform/afx/FrameWnd.h"

#include "model/QbLink.h"
#include "platform/ui/VirtualKeys.h"

#include <QTest>
#include <QWidget>

#include "EditorFixture.h"
#include "support/MessageBoxScript.h"

#include <functional>

namespace {

// Gives a folder's name followed by the described objects, for example "A(a3,a2,)" for two objects
// or "E()" when there is no object.
std::string Place(const CObjectSelection& place)
{
    return NameOf(place.folder) + Describe("", place.objects);
}

// The insert place is the top of the folder while the tree is active. It is before the list's
// selection, kept in list order, while the list is active and has one. An empty folder gives a
// place with no object, which means its end.
TEST_F(EditorTest, InsertPlaceFollowsTheActiveViewAndTheListSelection)
{
    struct Case
    {
        const char* name;
        std::function<void(EditorTest&)> arrange;
        BOOL treeOnly;
        const char* place;
    };
    const Case cases[] = {
        {"tree active: top of its folder", [](EditorTest&) {}, FALSE, "A(a1,)"},
        {"list active: before its selection",
            [](EditorTest& t) {
                t.SelectInList({t.a3, t.a2});
            },
            FALSE, "A(a3,a2,)"},
        {"list active without selection", [](EditorTest& t) { t.SelectInList({}); }, FALSE,
            "A(a1,)"},
        {"tree only ignores the list", [](EditorTest& t) { t.SelectInList({t.a3}); }, TRUE,
            "A(a1,)"},
        {"empty folder: at its end", [](EditorTest& t) { t.Focus(t.E); }, FALSE, "E()"},
        {"tree selection never counts",
            [](EditorTest& t) {
                // The list holds a selection, but the tree is the active view, so the place still
                // falls back to the top of A.
                t.list.selection = {t.a2};
                t.selector.active = &t.tree;
            },
            FALSE, "A(a1,)"},
    };
    for (const Case& c : cases) {
        // Every case starts from A, so each arrange works from the same state and not from the
        // selection left by the previous case.
        Focus(A);
        c.arrange(*this);
        EXPECT_EQ(Place(editor->GetInsertPosition(c.treeOnly)), c.place) << c.name;
    }
}

// Every command is off here even though the list has a selection and the clipboard holds a copy,
// because no view is active.
TEST_F(EditorTest, NoActiveViewDisablesEverySelectionCommand)
{
    list.selection = {a1};
    selector.active = nullptr;
    CObjectClipboard::Instance().Copy(&list, {a1});
    EXPECT_FALSE(editor->CanCut());
    EXPECT_FALSE(editor->CanCopy());
    EXPECT_FALSE(editor->CanPaste());
    EXPECT_FALSE(editor->CanDelete());
    EXPECT_FALSE(editor->CanBrowse());
    EXPECT_FALSE(editor->CanProperties());
    EXPECT_FALSE(editor->CanNewObject());
    EXPECT_FALSE(editor->CanSetImportance(0));
    EXPECT_EQ(editor->GetActiveDocument(), nullptr);
    EXPECT_FALSE(editor->HasFocusedObject());
}

TEST_F(EditorTest, ASelectionAllowsWhatEachOfItsNodesAllows)
{
    // A result of the virtual folder may be copied and browsed, but not
    // cut, deleted, dragged or aliased; the virtual folder is not browsed.
    auto* shown = static_cast<CQbVirtualFolder*>(V);
    // The virtual folder only gets children once it has a document and has been refreshed; the
    // assert keeps front() off an empty vector.
    shown->SetDocument(&doc);
    shown->Refresh();
    ASSERT_FALSE(V->GetChildren()->empty());
    CQbObject* result = V->GetChildren()->front();
    // An alias of the same type as the result, in a folder of its own.
    auto* alias = new CQbLink;
    alias->SetOriginal(a1);
    AddChild(E, alias);
    doc.InsertObjects({alias});
    struct Case
    {
        const char* name;
        CQbObjectVector selection;
        // Cut, copy, delete, drag, browse, create shortcut.
        const char* allowed;
    };
    // The rows show that create shortcut does not follow the other flags. A result alone refuses
    // it, yet a favorite with a result allows it. In that mix only copy and browse remain of the
    // first five.
    const Case cases[] = {
        {"a favorite", {a1}, "111111"},
        {"a result", {result}, "010010"},
        {"a favorite and a result", {a1, result}, "010011"},
        {"a favorite and the virtual folder", {a1, V}, "111101"},
        // Nodes of one type in other folders answer for themselves.
        {"an alias and a result", {alias, result}, "010011"},
        {"a folder and the root", {E, root}, "000011"},
    };
    for (const Case& c : cases) {
        SelectInList(c.selection);
        // One character per Can query, in the same order as the table's allowed strings.
        const std::string allowed {editor->CanCut() ? '1' : '0', editor->CanCopy() ? '1' : '0',
            editor->CanDelete() ? '1' : '0', editor->CanDrag() ? '1' : '0',
            editor->CanBrowse() ? '1' : '0', editor->CanCreateShortcut() ? '1' : '0'};
        EXPECT_EQ(allowed, c.allowed) << c.name;
    }
}

// A cut only marks the nodes in the list. They move when pasted into E, and the paste empties the
// buffer and tells the list to clear the marks. The whole move is a single history entry.
TEST_F(EditorTest, CutThenPasteMovesTheNodesAndEmptiesTheBuffer)
{
    SelectInList({a1, a2});
    ASSERT_TRUE(editor->CanCut());
    editor->Cut();
    EXPECT_EQ(list.calls, Strings({"mark(a1,a2,)"}));
    EXPECT_FALSE(editor->CanPasteShortcut()) << "a cut is no source of aliases";

    Focus(E);
    ASSERT_TRUE(editor->CanPaste());
    editor->Paste();
    EXPECT_EQ(Shape(root), "root(A(a3),E(a1,a2),V(),u)");
    EXPECT_FALSE(CObjectClipboard::Instance().HasContent());
    EXPECT_EQ(list.calls.back(), "clear(a1,a2,)");
    EXPECT_FALSE(editor->CanPaste());
    EXPECT_EQ(HistoryCount(), 1);
}

// Each paste inserts fresh copies at the top of E and keeps the buffer. So the two pastes plus one
// paste shortcut make three history entries, and the alias ends up first in E.
TEST_F(EditorTest, CopyThenPasteInsertsCopiesAndKeepsTheBuffer)
{
    SelectInList({a2});
    editor->Copy();
    Focus(E);
    editor->Paste();
    editor->Paste();
    ASSERT_EQ(ChildTitles(E), Strings({"a2", "a2"}));
    EXPECT_NE((*E->GetChildren())[0], a2);
    EXPECT_NE((*E->GetChildren())[0], (*E->GetChildren())[1]);
    EXPECT_TRUE(CObjectClipboard::Instance().HasContent());
    EXPECT_EQ(Names(CObjectClipboard::Instance().GetObjects()), Strings({"a2"}));

    ASSERT_TRUE(editor->CanPasteShortcut());
    editor->PasteShortcut();
    CQbObject* alias = (*E->GetChildren())[0];
    ASSERT_EQ(alias->GetType(), OBJECT_TYPE_LINK);
    EXPECT_EQ(alias->GetTarget(), a2);
    EXPECT_EQ(HistoryCount(), 3);
}

// The tree's focus is set directly, without Focus, so the list still shows A. Both refused calls
// leave one status entry each and no history entry.
TEST_F(EditorTest, NodesTheDocumentRefusesAreNotLeft)
{
    // The list still shows A while the tree moved on to E: the place names
    // a node that is no child of E, and the insert is refused. The copies
    // and aliases made for it are freed (the leak checker would see them).
    SelectInList({a2});
    editor->Copy();
    tree.focused = E;
    editor->Paste();
    editor->PasteShortcut();
    EXPECT_EQ(Shape(root), "root(A(a1,a2,a3),E(),V(),u)");
    EXPECT_EQ(status.size(), 2u);
    EXPECT_EQ(HistoryCount(), 0);
}

// The virtual folder refuses paste, paste shortcut and new objects. Paste still changes nothing,
// and moving to E enables it again, so the buffer was kept.
TEST_F(EditorTest, PasteIsRefusedIntoAVirtualFolderEvenWithAFullBuffer)
{
    SelectInList({a1});
    editor->Copy();
    Focus(V);
    EXPECT_FALSE(editor->CanPaste());
    EXPECT_FALSE(editor->CanPasteShortcut());
    EXPECT_FALSE(editor->CanNewObject());
    editor->Paste();
    EXPECT_EQ(Shape(root), "root(A(a1,a2,a3),E(),V(),u)");
    Focus(E);
    EXPECT_TRUE(editor->CanPaste());
}

// Root starts with four children (A, E, V, u), so the folder's alias becomes the fifth, at the
// end.
TEST_F(EditorTest, ShortcutsGoBehindTheTreeFolderOrBeforeTheListSelection)
{
    // The tree's folder is the source; its aliases go to the end of its
    // parent.
    Focus(E);
    ASSERT_TRUE(editor->CanCreateShortcut());
    editor->CreateShortcut();
    ASSERT_EQ(root->GetChildren()->size(), 5u);
    CQbObject* folderAlias = root->GetChildren()->back();
    EXPECT_EQ(folderAlias->GetTarget(), E);

    // An alias of an alias stands for the original.
    SelectInList({a3, folderAlias});
    // The aliases go in before a3, the first selected node. A grows from three children to five:
    // the new aliases take indexes 2 and 3, and a3 moves to 4. The alias made from the folder
    // alias points at E.
    tree.focused = A;
    editor->CreateShortcut();
    ASSERT_EQ(A->GetChildren()->size(), 5u);
    EXPECT_EQ((*A->GetChildren())[2]->GetTarget(), a3);
    EXPECT_EQ((*A->GetChildren())[3]->GetTarget(), E);
    EXPECT_EQ((*A->GetChildren())[4], a3);
}

// The root has no parent to hold an alias, so the tree and the history stay unchanged.
TEST_F(EditorTest, ShortcutOfTheRootFolderDoesNothing)
{
    Focus(root);
    editor->CreateShortcut();
    EXPECT_EQ(Shape(root), "root(A(a1,a2,a3),E(),V(),u)");
    EXPECT_EQ(HistoryCount(), 0);
}

// The first delete is answered No and keeps a1..a3; the second is answered Yes and removes a1 and
// a3.
TEST_F(EditorTest, DeleteAsksAndRemovesOnlyOnYes)
{
    CMessageBoxScript boxes;
    SelectInList({a1, a3});
    boxes.Answer(IDNO);
    editor->Delete();
    EXPECT_EQ(ChildTitles(A), Strings({"a1", "a2", "a3"}));
    boxes.Answer(IDYES);
    editor->Delete();
    EXPECT_EQ(ChildTitles(A), Strings({"a2"}));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(Text(boxes.Shown()[0].text), "削除してよろしいですか？");
    // Masking with 0xF keeps only the button-set bits of the box type, so any icon flags do not
    // matter.
    EXPECT_EQ(boxes.Shown()[0].type & 0xF, static_cast<UINT>(MB_YESNO));
}

// While the property dialog is shown, delete is off and the call shows no box. Closing the dialog
// turns delete back on.
TEST_F(EditorTest, DeleteIsRefusedWhileThePropertyDialogIsShown)
{
    CMessageBoxScript boxes(IDYES);
    SelectInList({a1});
    ASSERT_TRUE(editor->CanProperties());
    editor->Properties();
    ASSERT_TRUE(properties.IsVisible());
    EXPECT_FALSE(editor->CanDelete());
    editor->Delete();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(ChildTitles(A), Strings({"a1", "a2", "a3"}));
    properties.Close();
    EXPECT_TRUE(editor->CanDelete());
}

// PropertiesOf only moves a dialog that is already shown. Properties opens the dialog on the
// focused list node, and after that PropertiesOf follows a3.
TEST_F(EditorTest, PropertiesOpenTheCurrentNodeAndFollowItOnlyWhileShown)
{
    SelectInList({a2});
    editor->PropertiesOf(a2);
    EXPECT_EQ(properties.GetEditedObject(), nullptr) << "a hidden dialog stays hidden";
    editor->Properties();
    EXPECT_EQ(properties.GetEditedObject(), a2);
    EXPECT_EQ(properties.GetEditor(), editor.get());
    EXPECT_EQ(Text(properties.GetObject()->GetTitle()), "a2");
    editor->PropertiesOf(a3);
    EXPECT_EQ(properties.GetEditedObject(), a3);
    EXPECT_FALSE(properties.GetEditState()->IsNew());

    // Without a property editor service, both Properties and new objects are off; the pointer is
    // put back so the rest of the fixture has it again.
    services.propertyEditor = nullptr;
    EXPECT_FALSE(editor->CanProperties());
    EXPECT_FALSE(editor->CanNewObject());
    services.propertyEditor = &properties;
}

TEST_F(EditorTest, NewObjectGoesToThePropertyDialogAsANewNode)
{
    // The new node takes its check method from this setting when it is created, so the old value
    // is put back right after CreateObject.
    const int savedMethod = CQuibelConfig::Instance().CheckMethod;
    CQuibelConfig::Instance().CheckMethod = METHOD_GET | METHOD_SIZE;
    ASSERT_TRUE(editor->CanCreateObject());
    editor->CreateObject(OBJECT_TYPE_URL, "page", "http://example.com/page");
    CQuibelConfig::Instance().CheckMethod = savedMethod;

    // The node stays out of the tree with no parent and no history entry until the dialog inserts
    // it.
    CQbObject* node = properties.GetEditedObject();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(properties.GetEditState()->IsNew());
    EXPECT_EQ(node->GetParent(), nullptr) << "the dialog inserts it, not the controller";
    EXPECT_EQ(Text(node->GetURL()), "http://example.com/page");
    EXPECT_EQ(node->GetMethod(), METHOD_GET | METHOD_SIZE);
    EXPECT_EQ(HistoryCount(), 0);
}

TEST_F(EditorTest, DropsMoveFromTheirDocumentOrInsertNewNodesAsAliases)
{
    const int savedConvert = CQuibelConfig::Instance().ConvertDrop;
    // With this setting on, a dropped favorite whose address is already in the document is turned
    // into an alias of that node.
    CQuibelConfig::Instance().ConvertDrop = 1;
    struct Refusal
    {
        const char* name;
        CObjectSelection place;
        bool empty;
    };
    // A drop is refused with no folder, with the virtual folder or a plain favorite as the folder,
    // or with no nodes.
    const Refusal refusals[] = {
        {"no folder", CObjectSelection(), false},
        {"virtual folder", CObjectSelection(V, nullptr), false},
        {"a favorite as folder", CObjectSelection(a1, nullptr), false},
        {"no nodes", CObjectSelection(E, nullptr), true},
    };
    CQbObjectVector one {a1};
    for (const Refusal& r : refusals)
        EXPECT_FALSE(editor->CanDrop(r.empty ? CQbObjectVector() : one, r.place)) << r.name;

    // Within the document: a move.
    CQbObjectVector moved {a1};
    // The source and target documents are the same, so the drop moves a1 into E.
    editor->Drop(moved, CObjectSelection(E, nullptr), &doc, &doc);
    EXPECT_EQ(Shape(root), "root(A(a2,a3),E(a1),V(),u)");

    // From outside: a new favorite on a known address becomes an alias of it.
    CQbObjectVector dropped {new CQbURL("again", u->GetURL()), new CQbURL("new", "http://n/")};
    // There is no source document, so both nodes are new. "again" has u's address, and the entry
    // in dropped is swapped for an alias of u. Both go in before a1, and the alias's title reads
    // "u".
    editor->Drop(dropped, CObjectSelection(E, a1), nullptr, &doc);
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0]->GetType(), OBJECT_TYPE_LINK);
    EXPECT_EQ(dropped[0]->GetTarget(), u);
    EXPECT_EQ(dropped[0]->GetParent(), E);
    EXPECT_EQ(ChildTitles(E), Strings({"u", "new", "a1"}));
    CQuibelConfig::Instance().ConvertDrop = savedConvert;
}

// Cases name fixture nodes through pointers to members, which are resolved on this object.
TEST_F(EditorTest, NextUpdatedStartsAtThePlaceAndGoesRound)
{
    struct Case
    {
        const char* name;
        std::vector<CQbObject * EditorTest::*> updated;
        CQbObject* EditorTest::*start;
        const char* found;
    };
    const Case cases[] = {
        {"the reference itself first", {&EditorTest::a2, &EditorTest::a3}, &EditorTest::a2, "a2"},
        {"the next after it", {&EditorTest::a1, &EditorTest::a3}, &EditorTest::a2, "a3"},
        {"round to the start", {&EditorTest::a1}, &EditorTest::a2, "a1"},
        {"none updated", {}, &EditorTest::a1, "(null)"},
    };
    for (const Case& c : cases) {
        // All states are cleared first so that one case's updated nodes do not carry into the
        // next.
        for (CQbObject* node : {a1, a2, a3})
            node->SetState(0);
        for (auto member : c.updated)
            (this->*member)->SetState(1);
        EXPECT_EQ(NameOf(CQbEditor::FindNextUpdated(CObjectSelection(A, this->*c.start))), c.found)
            << c.name;
    }
    // By this point every state is 0 from the last case, so both lookups find nothing.
    EXPECT_EQ(CQbEditor::FindNextUpdated(CObjectSelection(A, nullptr)), nullptr);
    EXPECT_EQ(CQbEditor::FindNextUpdated(CObjectSelection()), nullptr);
}

// With a1 and a3 updated and a2 selected, the first call finds a3 after a2. It opens a3, clears
// its state and selects it in both views. The second call then wraps round to a1, and after that
// none remain.
TEST_F(EditorTest, ShowNextUpdatedOpensAndShowsTheNodeSoTheNextCallMovesOn)
{
    CShellOpenRecorder opened;
    a1->SetState(1);
    a3->SetState(1);
    SelectInList({a2});
    ASSERT_TRUE(editor->CanShowNextUpdated());
    editor->ShowNextUpdated();
    EXPECT_EQ(opened.opened, Strings({"http://example.com/a3"}));
    EXPECT_EQ(a3->GetState(), 0);
    EXPECT_EQ(tree.calls, Strings({"select(A,)"}));
    EXPECT_EQ(list.calls, Strings({"select(a3,)"}));
    editor->ShowNextUpdated();
    EXPECT_EQ(opened.opened.back(), "http://example.com/a1");
    EXPECT_FALSE(editor->CanShowNextUpdated());
}

// A plain browse opens each selected node's address. With Shift held, a node's check address is
// used where one is set (a2) and its own address otherwise (a1). a1 is opened twice, so its visit
// count is 2.
TEST_F(EditorTest, BrowseOpensTheSelectionAndWithShiftTheCheckURLs)
{
    CShellOpenRecorder opened;
    a2->SetCheckURL("http://example.com/check");
    SelectInList({a1, a2});
    ASSERT_TRUE(editor->CanBrowse());
    editor->Browse();
    EXPECT_EQ(opened.opened, Strings({"http://example.com/a1", "http://example.com/a2"}));

    // The key events go to a shown widget so that GetKeyState sees Shift. Shift is released
    // afterwards so later code does not see it still held.
    QWidget window;
    window.show();
    QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
    editor->Browse();
    QTest::keyRelease(&window, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(opened.opened,
        Strings({"http://example.com/a1", "http://example.com/a2", "http://example.com/a1",
            "http://example.com/check"}));
    EXPECT_EQ(a1->GetVisitCount(), 2);

    SelectInList({});
    EXPECT_FALSE(editor->CanBrowse());
}

// a2 selects its parent A in the tree and a2 in the list. The root has no parent, so the tree
// selects the root itself and the list selection is cleared.
TEST_F(EditorTest, ShowObjectSelectsTheParentInTheTreeOrTheRootAlone)
{
    editor->ShowObject(a2);
    editor->ShowObject(root);
    EXPECT_EQ(tree.calls, Strings({"select(A,)", "select(root,)"}));
    EXPECT_EQ(list.calls, Strings({"select(a2,)", "select()"}));
}

// A plain favorite has no target to show; the alias in E shows a3 in the list.
TEST_F(EditorTest, ShowLinkTargetShowsTheNodeAnAliasStandsFor)
{
    auto* alias = new CQbLink();
    alias->SetOriginal(a3);
    CQbObjectVector nodes {alias};
    doc.Insert(nodes, CObjectSelection(E, nullptr), FALSE);
    SelectInList({a1});
    EXPECT_FALSE(editor->CanShowLinkTarget());
    SelectInList({alias});
    ASSERT_TRUE(editor->CanShowLinkTarget());
    editor->ShowLinkTarget();
    EXPECT_EQ(list.calls.back(), "select(a3,)");
}

// Accepted values run from -99999 to 99999. SetImportance(100000) is outside that range and is
// ignored, leaving rank 1000 and one history entry, which Undo takes back to 0.
TEST_F(EditorTest, ImportanceIsSetOutrightWithinItsRange)
{
    SelectInList({a2});
    for (int value : {-100000, 100000})
        EXPECT_FALSE(editor->CanSetImportance(value)) << value;
    for (int value : {-99999, 0, 1000, 99999})
        EXPECT_TRUE(editor->CanSetImportance(value)) << value;
    editor->SetImportance(1000);
    editor->SetImportance(100000);
    EXPECT_EQ(a2->GetRank(), 1000);
    EXPECT_EQ(HistoryCount(), 1);
    doc.GetCommandManager()->Undo();
    EXPECT_EQ(a2->GetRank(), 0);
    SelectInList({});
    EXPECT_FALSE(editor->CanSetImportance(0)) << "no focused node";
}

// Sort needs the SortColumn setting. The comparator on column 0 with false puts A's children in
// the order a3, a2, a1.
TEST_F(EditorTest, SortRefreshAndColumnsNeedTheirFolderAndSetting)
{
    const BOOL savedSort = CQuibelConfig::Instance().SortColumn;
    CQuibelConfig::Instance().SortColumn = FALSE;
    EXPECT_FALSE(editor->CanSort());
    CQuibelConfig::Instance().SortColumn = TRUE;
    ASSERT_TRUE(editor->CanSort());
    list.comparator = CQbObjectColumnComparator(0, false);
    editor->Sort();
    EXPECT_EQ(ChildTitles(A), Strings({"a3", "a2", "a1"}));
    CQuibelConfig::Instance().SortColumn = savedSort;

    // Refresh is only on for a generated folder such as V.
    EXPECT_FALSE(editor->CanRefresh()) << "a plain folder is not generated";
    Focus(V);
    EXPECT_TRUE(editor->CanRefresh());
    EXPECT_FALSE(editor->CanSort());

    editor->AdjustColumns();
    // AdjustColumns makes the list auto-size exactly once.
    EXPECT_EQ(list.autoSized, 1);
}

// With scope 0 and only V selected there are no targets, so state change is off. With scope 1, V
// adds nothing and A adds itself and its three children. resetCode sets a2's check code to 0 and
// marks the document modified.
TEST_F(EditorTest, StateChangeTakesTheCheckableNodesOfTheScope)
{
    Focus(root);
    tree.selection = {V};
    ChangeStateOptions options;
    options.scope = 0;
    EXPECT_TRUE(editor->GetStateChangeTargets(options).empty()) << "a virtual folder";
    EXPECT_FALSE(editor->CanChangeState(options));
    tree.selection = {V, A};
    options.scope = 1;
    EXPECT_EQ(Names(editor->GetStateChangeTargets(options)), Strings({"A", "a1", "a2", "a3"}));
    a2->SetCheckCode(404);
    options.resetCode = TRUE;
    editor->ChangeState(options);
    EXPECT_EQ(a2->GetCheckCode(), 0);
    EXPECT_TRUE(doc.IsModified());
}

// A window of the class library shown by a plain widget.
template <typename Base> class CWidgetWindow : public QWidget, public Base
{
public:
    explicit CWidgetWindow(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    QWidget* GetWindowWidget() const override { return const_cast<CWidgetWindow*>(this); }
};

// A frame window that also serves as an editor frame, handing out whatever editor the test stores
// in it.
class CEditorWindow : public CWidgetWindow<CFrameWnd>, public CEditorFrame
{
public:
    CQbEditor* GetEditor() override { return editor; }
    CQbEditor* editor = nullptr;
};

// The view's parent is a plain widget, so the lookup has to reach past it to the editor frame. A
// frame that is not an editor frame, or a null view, gives nullptr.
TEST_F(EditorTest, ViewsReachTheControllerOfTheirWindow)
{
    CEditorWindow window;
    window.editor = editor.get();
    QWidget splitter(&window);
    CWidgetWindow<CWnd> view(&splitter);
    EXPECT_EQ(GetViewEditor(&view), editor.get());

    CWidgetWindow<CFrameWnd> plain;
    CWidgetWindow<CWnd> stray(&plain);
    EXPECT_EQ(GetViewEditor(&stray), nullptr);
    EXPECT_EQ(GetViewEditor(nullptr), nullptr);
}

} // namespace
