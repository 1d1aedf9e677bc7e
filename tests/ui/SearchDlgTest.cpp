// The search dialog over a real document and editing controller: the
// settings it opens with and keeps, the history of search texts, the three
// searches, the search root (picked, and given back to the document root
// when it leaves the tree), the size and widths it keeps, and the main
// window's keys in its result list.
#include "ui/SearchDlg.h"
#include "document/EditorFixture.h"
#include "document/QbEditableSelector.h"
#include "document/QbEditor.h"
#include "document/QuibelDoc.h"
#include "document/ShellServices.h"
#include "foundation/ConfigDefaults.h"
#include "foundation/DefaultSearchStates.h"
#include "foundation/QuibelConfig.h"
#include "model/ColumnIDs.h"
#include "model/QbFolder.h"
#include "model/QbLink.h"
#include "model/QbURL.h"
#include "model/QbVirtualFolder.h"
#include "platform/afx/Accelerators.h"
#include "platform/settings/AppProfile.h"
#include "platform/text/QtText.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/VirtualKeys.h"
#include "support/DialogScript.h"
#include "support/EventPump.h"
#include "support/Mnemonics.h"
#include "ui/ColumnManager.h"
#include "ui/HistoryCombo.h"
#include "ui/LocationDlg.h"
#include "ui/QbFlatList.h"

#include "UiFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A document with its editing controller, as a document window holds them;
// the tree is active.
struct CDocumentWindow
{
    // The document is a plain member here, so it must not delete itself. Making the tree the
    // active view means the editor acts on what the tree shows.
    CDocumentWindow()
    {
        document.m_bAutoDelete = FALSE;
        selector.active = &tree;
    }

    // The folder the tree shows, the controller's current folder.
    void SetFolder(CQbObject* folder)
    {
        // Both the focused item and the selection name the folder, so the controller's current
        // folder is the same whichever one it reads.
        tree.focused = folder;
        tree.selection = {folder};
    }

    // Members are built in declaration order: the views need the document, and the editor needs
    // both views and the selector, so this order must be kept.
    CQuibelDoc document;
    CFakeView tree {&document};
    CFakeView list {&document};
    CFakeSelector selector;
    CQbEditor editor {&tree, &list, &selector};
};

// The std::string overloads let gtest print both sides of a failed comparison as readable text.
std::string Str(const CString& text)
{
    return text.GetString();
}

std::string Str(const QString& text)
{
    return FromQString(text).GetString();
}

class SearchDialogTest : public testui::MainWindowTest
{
protected:
    // The whole config is copied first and restored in TearDown. In between, the search settings
    // go back to their defaults and the stored window rect and widths are emptied, so each test
    // starts from the same state.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        CQuibelConfig& config = CQuibelConfig::Instance();
        saved = config;
        config.SearchTargetColumnIDs = GetDefaultSearchTargetColumnIDs();
        config.SearchOptions = GetDefaultSearchOptions();
        config.SearchStates = GetDefaultSearchStates();
        config.SearchWindow = CRect();
        config.SearchList.clear();
        // What the main window registers: the searcher reads the columns
        // as the lists show them.
        previousColumns = SetColumnTextSource([](const CQbObject& node, int id) {
            return GetColumnManager().GetColumnText(&node, id);
        });
        // The tree is root{A{Apple, A1{apple pie}}, Banana, V, broken}. Apple and apple pie share
        // one URL, which makes them the one duplicate pair, and broken is what the broken-link
        // search finds.
        ClearHistory();

        root = new CQbFolder("root");
        A = Add(root, new CQbFolder("A"));
        apple = Add(A, new CQbURL("Apple", "http://x.example/1"));
        A1 = Add(A, new CQbFolder("A1"));
        pie = Add(A1, new CQbURL("apple pie", "http://x.example/1"));
        banana = Add(root, new CQbURL("Banana", "http://y.example/"));
        V = Add(root, new CQbVirtualFolder("V"));
        broken = Add(root, new CQbLink("broken"));
        window.document.SetRoot(root, CTreeState());
        window.SetFolder(root);
        // Each test gets a new dialog parented to the main frame. Tests that need a subclass
        // replace it before calling Open.
        dialog = std::make_unique<CSearchDlg>(Frame());
    }

    void TearDown() override
    {
        // The dialog goes first, before the history is cleared and the previous column source and
        // config are put back.
        dialog.reset();
        ClearHistory();
        SetColumnTextSource(std::move(previousColumns));
        CQuibelConfig::Instance() = saved;
        MainWindowTest::TearDown();
    }

    // The history lives in the profile of the program's registry key.
    static void ClearHistory()
    {
        // The key and the profile name are set before the write. Writing a null entry deletes the
        // whole SearchHistory section, which covers every WordN and Word entry.
        AfxGetAppProfile().SetRegistryKey("Dorvane");
        AfxGetAppProfile().SetProfileName("Quibel Korvelle");
        AfxGetAppProfile().WriteProfileString("SearchHistory", nullptr, nullptr);
    }

    static CQbObject* Add(CQbObject* folder, CQbObject* node)
    {
        folder->InsertChild(node, nullptr);
        return node;
    }

    // The folder is set before Open because the dialog takes its search location from the editor's
    // current folder.
    void Open(CQbObject* folder)
    {
        window.SetFolder(folder);
        dialog->Open(&window.editor);
        ASSERT_TRUE(dialog->IsVisible());
    }

    void Press(int id) { qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id))->click(); }

    // Closes the window as "閉じる" does, and lets it go.
    void Close()
    {
        // Closing is asynchronous: events are pumped until the window handle is gone, and the
        // stored settings can only be read after that.
        Press(IDCANCEL);
        ASSERT_TRUE(testenv::PumpUntil([this] { return !dialog->GetSafeHwnd(); }));
    }

    // The search runs on the OK click, using whatever the text box holds.
    void SearchFor(const char* text)
    {
        dialog->GetTextBox()->SetWindowText(text);
        Press(IDOK);
    }

    Strings Results() const { return Titles(dialog->GetList()->GetObjects()); }

    // The entries are read in combo order, which puts the newest first.
    Strings History() const
    {
        Strings items;
        CHistoryCombo* box = dialog->GetTextBox();
        for (int index = 0; index < box->GetCount(); ++index) {
            CString item;
            box->GetLBText(index, item);
            items.push_back(Str(item));
        }
        return items;
    }

    // Walks the sibling chain from the first category. Index 2 takes two steps and lands on the
    // icon category.
    void SelectCategory(int index)
    {
        CTreeCtrl* tree = dialog->GetCategoryTree();
        HTREEITEM item = tree->GetRootItem();
        for (int i = 0; i < index; ++i)
            item = tree->GetNextSiblingItem(item);
        tree->SelectItem(item);
    }

    // The texts of the check list and the data of its checked items.
    Strings SettingTexts() const
    {
        Strings texts;
        CCheckListBox* list = dialog->GetSettingList();
        for (int index = 0; index < list->GetCount(); ++index) {
            CString text;
            list->GetText(index, text);
            texts.push_back(Str(text));
        }
        return texts;
    }

    // Gives item data rather than positions. In the column category the data are column IDs, and
    // in the icon category they are state values.
    std::vector<int> CheckedData() const
    {
        std::vector<int> data;
        CCheckListBox* list = dialog->GetSettingList();
        for (int index = 0; index < list->GetCount(); ++index) {
            if (list->GetCheck(index) == BST_CHECKED)
                data.push_back(static_cast<int>(list->GetItemData(index)));
        }
        return data;
    }

    // Gives positions, which is what the option category uses.
    std::vector<int> CheckedIndices() const
    {
        std::vector<int> indices;
        CCheckListBox* list = dialog->GetSettingList();
        for (int index = 0; index < list->GetCount(); ++index) {
            if (list->GetCheck(index) == BST_CHECKED)
                indices.push_back(index);
        }
        return indices;
    }

    CQuibelConfig saved;
    ColumnTextSource previousColumns;
    CDocumentWindow window;
    std::unique_ptr<CSearchDlg> dialog;
    CQbObject* root = nullptr;
    CQbObject* A = nullptr;
    CQbObject* apple = nullptr;
    CQbObject* A1 = nullptr;
    CQbObject* pie = nullptr;
    CQbObject* banana = nullptr;
    CQbObject* V = nullptr;
    CQbObject* broken = nullptr;
};

TEST_F(SearchDialogTest, OpensWithTheStoredSettingsOnTheCurrentFolder)
{
    Open(A);
    EXPECT_EQ(dialog->GetEditor(), &window.editor);
    EXPECT_EQ(dialog->GetSearcher().location, A);
    EXPECT_EQ(Str(dialog->GetLocationBox()->text()), "root/A");
    EXPECT_EQ(dialog->GetList()->GetColumnLayout().GetColumnIDs(), (IntVector {15, 0, 1, 2}));

    // The first category is selected and shows the options.
    CTreeCtrl* tree = dialog->GetCategoryTree();
    // Collects every top-level category by following the sibling links until none is left.
    HTREEITEM first = tree->GetRootItem();
    EXPECT_EQ(tree->GetSelectedItem(), first);
    Strings categories;
    for (HTREEITEM item = first; item; item = tree->GetNextSiblingItem(item))
        categories.push_back(Str(tree->GetItemText(item)));
    EXPECT_EQ(categories, (Strings {"検索設定全般", "検索する項目", "検索するアイコン"}));
    EXPECT_EQ(Str(dialog->GetCurrentCategory()), "検索設定全般");
    EXPECT_EQ(SettingTexts(),
        (Strings {"サブフォルダを探す", "ショートカットを探す", "保存したWebページを探す",
            "大文字小文字を区別する", "正規表現"}));
    // By default the first three options are checked (sub-folders, shortcuts and saved pages),
    // while case and regular expressions are off.
    EXPECT_EQ(CheckedIndices(), (std::vector<int> {0, 1, 2}));

    SelectCategory(1);
    Strings titles;
    // There is one row per column ID, in the order of GetAllColumnIDs, titled as the column
    // manager titles it.
    for (int id : GetAllColumnIDs())
        titles.push_back(Str(GetColumnManager().GetColumnTitle(id)));
    EXPECT_EQ(SettingTexts(), titles);
    EXPECT_EQ(titles.size(), 27u);
    EXPECT_EQ(titles[16].front(), '*');
    EXPECT_EQ(CheckedData(), (std::vector<int> {0, 1, 2, 10}));

    SelectCategory(2);
    EXPECT_EQ(SettingTexts(),
        (Strings {"通常", "更新", "チェック中", "ダウンロード中", "タイムアウト", "エラー"}));
    // The rows carry state values rather than positions: the タイムアウト row carries 5 and the エラー row
    // carries 4, so all six checked give 0,1,2,3,5,4.
    EXPECT_EQ(CheckedData(), (std::vector<int> {0, 1, 2, 3, 5, 4}));
}

// "検索する場所(&O):" stands for the location box: its "&" does not show,
// and Alt+O takes the keys there.
TEST_F(SearchDialogTest, EachLabelsLetterReachesItsControl)
{
    Open(A);
    // An empty join means that every label with a mnemonic letter has a control to pass the focus
    // to.
    EXPECT_EQ(testui::LabelsWithoutTheirControl(*dialog).join('|').toStdString(), "");
    dialog->activateWindow();
    // The window must be active before the Alt key can reach its mnemonics.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->GetTextBox()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog->GetLocationBox());
}

TEST_F(SearchDialogTest, MarksSurviveSwitchingAndClosingStoresThemWithoutASearch)
{
    Open(root);
    SelectCategory(1);
    CCheckListBox* list = dialog->GetSettingList();
    // Unchecking row 1 drops column 1, and checking row 3 adds column 3, which leaves 0,2,3,10.
    list->SetCheck(1, BST_UNCHECKED); // URL
    list->SetCheck(3, BST_CHECKED);
    SelectCategory(0);
    list->SetCheck(3, BST_CHECKED); // match case
    list->SetCheck(0, BST_UNCHECKED); // sub-folders
    SelectCategory(1);
    EXPECT_EQ(CheckedData(), (std::vector<int> {0, 2, 3, 10}));
    SelectCategory(0);
    EXPECT_EQ(CheckedIndices(), (std::vector<int> {1, 2, 3}));
    // Unchecking row 5 drops the エラー state 4, so the stored states become 0,1,2,3,5.
    SelectCategory(2);
    list->SetCheck(5, BST_UNCHECKED); // エラー

    Close();
    EXPECT_EQ(dialog->GetEditor(), nullptr);
    const CQuibelConfig& config = CQuibelConfig::Instance();
    // Closing stores the marks of all three categories even though no search ran.
    EXPECT_EQ(config.SearchTargetColumnIDs, (IntVector {0, 2, 3, 10}));
    EXPECT_EQ(config.SearchOptions, (IntVector {1, 2, 3}));
    EXPECT_EQ(config.SearchStates, (IntVector {0, 1, 2, 3, 5}));

    // The next window starts from them, with the flags derived again.
    Open(root);
    EXPECT_EQ(CheckedIndices(), (std::vector<int> {1, 2, 3}));
    // With case and without sub-folders.
    SearchFor("banana");
    // With case on, "banana" misses Banana. With sub-folders off, Apple, which sits inside A, is
    // not found from root.
    EXPECT_TRUE(Results().empty());
    SearchFor("Banana");
    EXPECT_EQ(Results(), (Strings {"Banana"}));
    SearchFor("Apple");
    EXPECT_TRUE(Results().empty());
}

TEST_F(SearchDialogTest, TheHistoryKeepsEachTextOnceNewestFirstAndTenAtMost)
{
    Open(root);
    SearchFor("apple");
    EXPECT_EQ(Results(), (Strings {"Apple", "apple pie"}));
    SearchFor("banana");
    EXPECT_EQ(Results(), (Strings {"Banana"}));
    // The text is trimmed to "apple", which is already listed, so it moves to the front instead of
    // being added twice.
    SearchFor(" apple ");
    EXPECT_EQ(History(), (Strings {"apple", "banana"}));
    CAppProfile& profile = AfxGetAppProfile();
    // WordN keeps the list newest first, and Word keeps the last text searched.
    EXPECT_EQ(Str(profile.GetProfileString("SearchHistory", "Word0", "")), "apple");
    EXPECT_EQ(Str(profile.GetProfileString("SearchHistory", "Word1", "")), "banana");
    EXPECT_EQ(Str(profile.GetProfileString("SearchHistory", "Word", "")), "apple");

    // Eight more texts fill the list to ten: word7 down to word0, then apple and banana.
    for (int i = 0; i < 8; ++i)
        SearchFor(("word" + std::to_string(i)).c_str());
    Strings expected;
    for (int i = 7; i >= 0; --i)
        expected.push_back("word" + std::to_string(i));
    expected.push_back("apple");
    expected.push_back("banana");
    EXPECT_EQ(History(), expected);
    // The eleventh text drops the oldest.
    SearchFor("eleventh");
    // The eleventh text goes to the front and pushes banana, the oldest, out. Word9 then holds
    // apple, and no Word10 is written.
    expected.insert(expected.begin(), "eleventh");
    expected.pop_back();
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(Str(profile.GetProfileString("SearchHistory", "Word9", "")), "apple");
    EXPECT_TRUE(profile.GetProfileString("SearchHistory", "Word10", "").IsEmpty());

    // The next window shows the history and the last text searched.
    Close();
    // The reopened window reads the history back, and its text box shows the last searched text
    // from Word.
    Open(root);
    EXPECT_EQ(History(), expected);
    CString shown;
    dialog->GetTextBox()->GetWindowText(shown);
    EXPECT_EQ(Str(shown), "eleventh");

    // Blanks search (every entry matches) and are kept nowhere.
    SearchFor("   ");
    // Blank text matches every entry but is neither listed nor stored, so Word0 still holds
    // eleventh.
    EXPECT_FALSE(Results().empty());
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(Str(profile.GetProfileString("SearchHistory", "Word0", "")), "eleventh");
}

TEST_F(SearchDialogTest, DuplicatesAndBrokenAliasesLeaveTheHistoryAlone)
{
    Open(root);
    Press(IDC_SEARCH_DUPLICATES);
    Strings duplicates = Results();
    std::sort(duplicates.begin(), duplicates.end());
    // The order of the results is not checked, so both lists are sorted before comparing.
    EXPECT_EQ(duplicates, (Strings {"Apple", "apple pie"}));
    Press(IDC_SEARCH_BROKEN_LINKS);
    EXPECT_EQ(Results(), (Strings {"broken"}));
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(AfxGetAppProfile().GetProfileString("SearchHistory", "Word", "").IsEmpty());

    // The duplicates of a sub-folder only.
    dialog->SetSearchRoot(A1);
    // Under A1 only apple pie remains, and it has no partner, so no duplicates are found.
    Press(IDC_SEARCH_DUPLICATES);
    EXPECT_TRUE(Results().empty());

    // The results are live: a removed entry leaves them.
    Press(IDC_SEARCH_BROKEN_LINKS);
    // Removing broken from the document also takes it out of the shown results.
    window.document.Remove({broken});
    EXPECT_TRUE(Results().empty());

    // Another document window's controller starts with an empty list.
    Press(IDC_SEARCH_BROKEN_LINKS);
    // The list holds broken again before the test switches to the other document window.
    CDocumentWindow other;
    ASSERT_TRUE(other.document.OnNewDocument());
    other.SetFolder(other.document.GetRoot());
    // This search fills the list, so that the empty list after Open shows the switch of editor
    // cleared it.
    SearchFor("apple");
    ASSERT_FALSE(Results().empty());
    dialog->Open(&other.editor);
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(dialog->GetEditor(), &other.editor);
    EXPECT_EQ(dialog->GetSearcher().location, other.document.GetRoot());
    Close();
}

TEST_F(SearchDialogTest, ARemovedRootGivesWayToTheDocumentRoot)
{
    Open(A1);
    // A1 leaves the tree together with A, so the location falls back to root. Both apple entries
    // were under A, which is why the search for apple finds nothing.
    window.document.Remove({A});
    EXPECT_EQ(dialog->GetSearcher().location, root);
    EXPECT_EQ(Str(dialog->GetLocationBox()->text()), "root");
    SearchFor("apple");
    EXPECT_TRUE(Results().empty());
    SearchFor("banana");
    EXPECT_EQ(Results(), (Strings {"Banana"}));

    // A root that left the tree unseen is never walked either.
    CQbFolder loose("loose");
    // loose is never added to the document. The dialog accepts it as the root, but the search
    // resets the location to root without walking loose, so apple tart is not found.
    loose.InsertChild(new CQbURL("apple tart", "http://z.example/"), nullptr);
    dialog->SetSearchRoot(&loose);
    SearchFor("apple");
    EXPECT_TRUE(Results().empty());
    EXPECT_EQ(dialog->GetSearcher().location, root);
    DeleteDescendants(&loose);
}

TEST_F(SearchDialogTest, ThePickerChoosesTheRootAndCancelKeepsIt)
{
    Open(A);
    CDialogScript script;
    script.Answer([&](CDialog& picker) {
        // The picker opens on the current location A. Choosing A1 and pressing OK moves both the
        // searcher and the box.
        EXPECT_EQ(static_cast<CLocationDlg&>(picker).GetChosenNode(), A);
        CLocationTreeCtrl* tree = static_cast<CLocationDlg&>(picker).GetTree();
        tree->SelectItem(tree->FindItem(A1));
        return IDOK;
    });
    Press(IDC_SEARCH_CHOOSE_LOCATION);
    EXPECT_EQ(script.Shown(), (std::vector<UINT> {IDD_FOLDER_PICKER}));
    EXPECT_EQ(dialog->GetSearcher().location, A1);
    EXPECT_EQ(Str(dialog->GetLocationBox()->text()), "root/A/A1");

    script.Answer([&](CDialog& picker) {
        CLocationTreeCtrl* tree = static_cast<CLocationDlg&>(picker).GetTree();
        tree->SelectItem(tree->FindItem(root));
        return IDCANCEL;
    });
    // Cancel leaves the location at A1, even though root was selected in the picker.
    Press(IDC_SEARCH_CHOOSE_LOCATION);
    EXPECT_EQ(dialog->GetSearcher().location, A1);
}

TEST_F(SearchDialogTest, SizeAndWidthsAreKeptApartFromTheResultDialogs)
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    // The result dialogs' widths are preset so the test can show that closing this window writes
    // only SearchList.
    config.ResultList = {{0, 77}};
    Open(root);
    dialog->resize(600, 500);
    // The layout must settle after the resize before the widths are set and the normal rect is
    // read.
    testui::Settle();
    CQbFlatList* list = dialog->GetList();
    const int widths[] = {61, 62, 63, 64};
    for (int column = 0; column < 4; ++column)
        list->SetColumnWidth(column, widths[column]);
    CRect expected;
    dialog->GetNormalWindowRect(&expected);
    Close();
    // The list's columns come title first: タイトル, 場所, URL, コメント.
    EXPECT_EQ(config.SearchList, (CQuibelConfig::WidthMap {{0, 61}, {15, 62}, {1, 63}, {2, 64}}));
    // Display columns 0 to 3 were given 61 to 64, which are stored by column ID: 0, 15, 1, 2.
    EXPECT_EQ(config.ResultList, (CQuibelConfig::WidthMap {{0, 77}}));
    EXPECT_EQ(config.SearchWindow, expected);

    // The next window takes the size (not the place) and the widths.
    config.SearchWindow = CRect(5, 5, 5 + 640, 5 + 420);
    // The stored place (5, 5) is not used; only the size of 640 by 420 is taken.
    Open(root);
    EXPECT_EQ(dialog->width(), 640);
    EXPECT_EQ(dialog->height(), 420);
    // Display column 2, the URL column with ID 1, gets back its width of 63.
    EXPECT_EQ(dialog->GetList()->GetColumnWidth(2), 63);
}

TEST(SearchDialogKeys, EnterWithoutAltStaysTheLists)
{
    // Enter without Alt (commands 1 and 3) is dropped. Alt+Enter, Shift+Alt+Enter and Ctrl+C (2, 4
    // and 5) are kept.
    const std::vector<ACCEL> table = {{FVIRTKEY, VK_RETURN, 1}, {FVIRTKEY | FALT, VK_RETURN, 2},
        {FVIRTKEY | FCONTROL, VK_RETURN, 3}, {FVIRTKEY | FSHIFT | FALT, VK_RETURN, 4},
        {FVIRTKEY | FCONTROL, 'C', 5}};
    std::vector<WORD> kept;
    for (const ACCEL& entry : ResultListAccelerators(table))
        kept.push_back(entry.cmd);
    EXPECT_EQ(kept, (std::vector<WORD> {2, 4, 5}));
}

TEST_F(SearchDialogTest, AltEnterInTheResultListReachesTheCommandRoute)
{
    // The dialog's own route records the command.
    class CRecordingSearchDlg : public CSearchDlg
    {
    public:
        // The handler captures routed by reference and records ID_PROPERTIES when the command
        // reaches the dialog.
        CRecordingSearchDlg(CWnd* parent, std::vector<UINT>& routed)
            : CSearchDlg(parent)
        {
            AddCommand(ID_PROPERTIES, [&routed] { routed.push_back(ID_PROPERTIES); });
        }
    };
    std::vector<UINT> routed;
    // The fixture's dialog is replaced before Open, so the opened window is the recording one.
    dialog = std::make_unique<CRecordingSearchDlg>(Frame(), routed);
    Open(root);
    CQbFlatList* list = dialog->GetList();
    bool plainEnter = false;
    QAction* altEnter = nullptr;
    // Scans the list's actions for a plain Enter shortcut, which must be absent, and for the
    // Alt+Enter one.
    for (QAction* action : list->actions()) {
        if (action->shortcuts().contains(QKeySequence(Qt::Key_Return)))
            plainEnter = true;
        if (action->shortcuts().contains(QKeySequence(Qt::ALT | Qt::Key_Return)))
            altEnter = action;
    }
    EXPECT_FALSE(plainEnter);
    ASSERT_NE(altEnter, nullptr);
    // Only while the list has the focus.
    EXPECT_EQ(altEnter->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    // Triggering the action sends ID_PROPERTIES along the dialog's command route.
    altEnter->trigger();
    EXPECT_EQ(routed, (std::vector<UINT> {ID_PROPERTIES}));
}

TEST_F(SearchDialogTest, AtItsFirstSizeTheResultListShowsTenRows)
{
    // The size the settings start with, and a dialog with no size at all.
    for (const CRect& start : {CQuibelConfig().SearchWindow, CRect()}) {
        // One starting size is the config default and the other is an empty rect. Both must open
        // tall enough for the list.
        CQuibelConfig::Instance().SearchWindow = start;
        Open(root);
        testui::Settle();
        CQbFlatList* list = dialog->GetList();
        // Twelve rows are more than ten, so the rows fill the view and sizeHintForRow(0) gives a
        // row's real height.
        list->SetObjects(CQbObjectVector(12, banana));
        testui::Settle();
        EXPECT_GE(list->viewport()->height(), 10 * list->sizeHintForRow(0))
            << list->viewport()->height() << " for rows of " << list->sizeHintForRow(0);
        list->SetObjects({});
        // IDCANCEL closes the window as the button does, and the settle lets the window hide
        // before the next round.
        dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        testui::Settle();
        ASSERT_FALSE(dialog->IsVisible());
    }
    // The size the user left is kept as it was.
    CQuibelConfig::Instance().SearchWindow = CRect(10, 10, 410, 310);
    // A stored 400 by 300 opens at exactly that size, even if it shows fewer than ten rows.
    Open(root);
    EXPECT_EQ(dialog->size(), QSize(400, 300));
}

} // namespace
