// The node property dialog over a real document and editing controller:
// captions and tabs as the edited node changes, Apply and OK on existing
// and new nodes, Cancel, the pages' refusals and what each page reads and
// writes, plug-in pages, and a page-body run that outlives the working copy.
#include "ui/PropertyDlg.h"
#include "checker/CheckerListener.h"
#include "document/EditingFunctions.h"
#include "model/DateTimeText.h"
#include "platform/files/FileApi.h"
#include "platform/text/QtText.h"
#include "platform/ui/TabCtrl.h"
#include "support/EventPump.h"
#include "support/MessageBoxScript.h"
#include "ui/PropertyPages.h"

#include "UiFixture.h"
#include "document/EditorFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A password that can be typed and whose stored form ends in a backslash.
CString PasswordStoredWithBackslash()
{
    // Tries each length from 1 to 32 and each printable last character, padding with 'a', until
    // TransformPassword yields a same-length string ending in a backslash; an empty result means
    // none was found, and callers assert against that.
    for (int length = 1; length <= 32; ++length) {
        for (char last = '!'; last <= '~'; ++last) {
            CString typed;
            for (int i = 1; i < length; ++i)
                typed += 'a';
            typed += last;
            const CString stored = TransformPassword(typed);
            // The length check makes sure the last character indexed is the last of the stored
            // form.
            if (stored.GetLength() == length && stored[length - 1] == '\\')
                return typed;
        }
    }
    return CString();
}

class PropertyDlgTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        testui::RegisterResourcesOnce();
        // Routing the services' property editor to this dialog makes the editor's NewObject and
        // ShowPropertiesOf open it.
        services.propertyEditor = &dialog;
    }

    void TearDown() override
    {
        // The editor is released, then the dialog's window destroyed, before the base fixture
        // tears down the document.
        editor.reset();
        dialog.DestroyWindow();
        EditorTest::TearDown();
    }

    // The edit begins and its window is up.
    void Edit(CQbObject* node, BOOL isNew = FALSE)
    {
        ASSERT_TRUE(dialog.BeginEdit(editor.get(), node, isNew));
        // The window appears through the event loop, so events are pumped until it is visible,
        // failing the test if it never shows.
        ASSERT_TRUE(testenv::PumpUntil([this] { return dialog.isVisible(); }));
    }

    std::string Caption()
    {
        CString text;
        dialog.GetWindowText(text);
        return Text(text);
    }

    Strings Tabs()
    {
        Strings titles;
        for (int i = 0; i < dialog.GetTabCtrl()->GetItemCount(); ++i)
            titles.push_back(Text(dialog.GetTabCtrl()->GetItemText(i)));
        return titles;
    }

    int Selected() { return dialog.GetTabCtrl()->GetCurSel(); }

    void ClickTab(int tab)
    {
        QTabBar* bar = dialog.GetTabCtrl()->GetTabBar();
        // Clicking the tab's centre switches pages through the tab bar as a user would, so a page
        // may refuse the switch.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        testui::Settle();
    }

    // A control of the page on show.
    QWidget* Control(int id)
    {
        CTabPage* page = dialog.GetCurrentPage();
        // Only the current page is searched, so a control of another page, or any control when no
        // page is shown, yields null.
        return page ? page->GetWnd()->GetDlgItem(id) : nullptr;
    }
    QLineEdit* EditBox(int id) { return qobject_cast<QLineEdit*>(Control(id)); }
    void Type(int id, const char* text)
    {
        QLineEdit* edit = EditBox(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(ToQString(text));
    }
    std::string Shown(int id)
    {
        QWidget* control = Control(id);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return Text(FromQString(edit->text()));
        if (auto* label = qobject_cast<QLabel*>(control))
            return Text(FromQString(label->text()));
        // Missing or unsupported controls give a marker text, so comparisons fail rather than
        // crash.
        return "(none)";
    }

    void Press(int button)
    {
        // Buttons belong to the dialog itself, not to the page on show.
        auto* push = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(button));
        ASSERT_NE(push, nullptr) << button;
        push->click();
        testui::Settle();
    }

    CPropertyDlg dialog {nullptr};
};

TEST_F(PropertyDlgTest, CaptionAndTabsFollowTheEditedNode)
{
    Edit(a1);
    // An existing node's caption starts with 【更新】; a new one's starts with 【追加】.
    EXPECT_EQ(Caption(), "【更新】 a1のプロパティ");
    EXPECT_EQ(Tabs(), Strings({"全般", "チェック", "保存", "接続"}));
    EXPECT_EQ(Shown(IDC_PROPERTY_TITLE), "a1");

    // Between two favorites the tab stays; the page reloads.
    ClickTab(2);
    ASSERT_EQ(Selected(), 2);
    Edit(a2);
    EXPECT_EQ(Caption(), "【更新】 a2のプロパティ");
    EXPECT_EQ(Selected(), 2);

    // The same general pages for a folder, but built anew from "全般".
    Edit(E);
    EXPECT_EQ(Tabs(), Strings({"全般", "チェック", "保存", "接続"}));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Shown(IDC_PROPERTY_TITLE), "E");

    // A virtual folder gets its own single page in place of the general ones.
    Edit(V);
    EXPECT_EQ(Tabs(), Strings({"仮想フォルダ"}));
    EXPECT_EQ(Shown(IDC_PROPERTY_TITLE), "V");
    Edit(a1);
    EXPECT_EQ(Tabs(), Strings({"全般", "チェック", "保存", "接続"}));
    EXPECT_EQ(Selected(), 0);
}

TEST_F(PropertyDlgTest, EditingTheNodeAlreadyShownChangesNothing)
{
    Edit(a1);
    Type(IDC_PROPERTY_TITLE, "typed");
    // BeginEdit on the node already shown returns FALSE and keeps what was typed, and asking the
    // editor for the same node's properties does the same.
    EXPECT_FALSE(dialog.BeginEdit(editor.get(), a1, FALSE));
    editor->ShowPropertiesOf(a1);
    EXPECT_EQ(Shown(IDC_PROPERTY_TITLE), "typed");
}

TEST_F(PropertyDlgTest, ApplyOnAnExistingNodeRecordsAModifyEachTimeAndStaysOpen)
{
    Edit(a1);
    Type(IDC_PROPERTY_TITLE, "renamed");
    const int before = HistoryCount();
    Press(IDC_PROPERTY_APPLY);
    EXPECT_EQ(Text(a1->GetTitle()), "renamed");
    EXPECT_EQ(HistoryCount(), before + 1);
    EXPECT_TRUE(dialog.IsVisible());
    // Apply records a modify even when nothing changed since the previous Apply.
    Press(IDC_PROPERTY_APPLY);
    EXPECT_EQ(HistoryCount(), before + 2);

    Type(IDC_PROPERTY_TITLE, "closed");
    Press(IDOK);
    EXPECT_EQ(Text(a1->GetTitle()), "closed");
    EXPECT_FALSE(dialog.IsVisible());
    // OK hides the window and releases the edit state.
    EXPECT_EQ(dialog.GetEditState(), nullptr);
}

TEST_F(PropertyDlgTest, ANewFavoriteIsInsertedOnceAndThenUpdated)
{
    // With a2 selected, the new favorite lands just before it; until the first Apply it has no
    // parent.
    SelectInList({a2});
    editor->NewObject(OBJECT_TYPE_URL, "new", "http://example.com/new");
    ASSERT_TRUE(testenv::PumpUntil([this] { return dialog.isVisible(); }));
    EXPECT_EQ(Caption(), "【追加】 newのプロパティ");
    CQbObject* node = dialog.GetEditedObject();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), nullptr);

    Type(IDC_PROPERTY_TITLE, "added");
    Press(IDC_PROPERTY_APPLY);
    EXPECT_EQ(Names(*A->GetChildren()), Strings({"a1", "added", "a2", "a3"}));
    // After the insertion the caption switches to the update form, since the node is now in the
    // document.
    EXPECT_EQ(Caption(), "【更新】 addedのプロパティ");

    // The second Apply changes the inserted node instead of inserting it.
    const int before = HistoryCount();
    Type(IDC_PROPERTY_TITLE, "again");
    Press(IDC_PROPERTY_APPLY);
    EXPECT_EQ(Names(*A->GetChildren()), Strings({"a1", "again", "a2", "a3"}));
    EXPECT_EQ(HistoryCount(), before + 1);
    Press(IDOK);
    EXPECT_EQ(Names(*A->GetChildren()), Strings({"a1", "again", "a2", "a3"}));
}

TEST_F(PropertyDlgTest, CancelAndTheCloseBoxLeaveTheDocumentAndDropANewNode)
{
    // The Cancel button and the close box are each run against a fresh new folder; neither inserts
    // it nor adds history.
    for (const bool closeBox : {false, true}) {
        const int before = HistoryCount();
        editor->NewObject(OBJECT_TYPE_FOLDER, "new", "");
        ASSERT_TRUE(testenv::PumpUntil([this] { return dialog.isVisible(); }));
        Type(IDC_PROPERTY_TITLE, "never");
        if (closeBox)
            dialog.close();
        else
            Press(IDCANCEL);
        testui::Settle();
        EXPECT_FALSE(dialog.IsVisible()) << closeBox;
        // The new node went with the edit state (the leak check sees it).
        EXPECT_EQ(dialog.GetEditState(), nullptr) << closeBox;
        EXPECT_EQ(Names(*A->GetChildren()), Strings({"a1", "a2", "a3"})) << closeBox;
        EXPECT_EQ(HistoryCount(), before) << closeBox;
    }
}

// The dialog opens with the title box holding the keyboard; Enter and
// Escape typed there are the dialog's OK and Cancel, never lost in the page.
TEST_F(PropertyDlgTest, EnterAndEscapeInTheTitleBoxAreOkAndCancel)
{
    const struct
    {
        Qt::Key key;
        Strings children;
    } cases[] = {
        {Qt::Key_Return, {"typed", "a1", "a2", "a3"}},
        {Qt::Key_Escape, {"a1", "a2", "a3"}},
    };
    for (const auto& c : cases) {
        // With nothing selected the new folder goes first among A's children, as the Return case
        // expects.
        SelectInList({});
        editor->NewObject(OBJECT_TYPE_FOLDER, "new", "");
        ASSERT_TRUE(testenv::PumpUntil([this] { return dialog.isVisible(); }));
        QLineEdit* title = EditBox(IDC_PROPERTY_TITLE);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(dialog.focusWidget(), title) << c.key;
        title->setText(ToQString("typed"));
        QTest::keyClick(title, c.key);
        testui::Settle();
        EXPECT_FALSE(dialog.IsVisible()) << c.key;
        EXPECT_EQ(Names(*A->GetChildren()), c.children) << c.key;
        // Undoing the Return case's insertion restores the three original children for the Escape
        // case.
        if (c.key == Qt::Key_Return)
            doc.GetCommandManager()->Undo();
    }
}

TEST_F(PropertyDlgTest, ANodeThatLeftItsDocumentIsNeverUsed)
{
    editor->NewObject(OBJECT_TYPE_URL, "new", "http://example.com/new");
    ASSERT_TRUE(testenv::PumpUntil([this] { return dialog.isVisible(); }));
    Press(IDC_PROPERTY_APPLY);
    ASSERT_EQ(A->GetChildren()->size(), 4u);
    // Undo takes the inserted node out of the document while the dialog still holds it.
    doc.GetCommandManager()->Undo();
    ASSERT_EQ(A->GetChildren()->size(), 3u);

    CMessageBoxScript boxes;
    const int before = HistoryCount();
    // OK on the removed node is refused with one message box, and the window stays open with the
    // document untouched.
    Press(IDOK);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Text(boxes.Shown()[0].text), "このアイテムはもうないため、変更を適用できません");
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(HistoryCount(), before);
    EXPECT_EQ(A->GetChildren()->size(), 3u);
}

TEST_F(PropertyDlgTest, GeneralPageRefusalsKeepThePageAndTheDocument)
{
    struct Case
    {
        int control;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {IDC_PROPERTY_TITLE, "", "タイトルを入力してください"},
        {IDC_PROPERTY_NUMBER, "-1", "回数には0以上の数を指定してください"},
        {IDC_PROPERTY_RANK, "100000", "重要度には-99999～99999の数を指定してください"},
        {IDC_PROPERTY_RANK, "-100000", "重要度には-99999～99999の数を指定してください"},
    };
    Edit(a1);
    // Activating the window lets the focus check below see which control holds the keyboard.
    dialog.activateWindow();
    for (const Case& refused : cases) {
        // Going through a2 and back reloads a1's page fresh, dropping the previous case's refused
        // value, since editing the node already shown changes nothing.
        Edit(a2);
        Edit(a1);
        Type(refused.control, refused.text);
        CMessageBoxScript boxes;
        const int before = HistoryCount();
        Press(IDOK);
        // Leaving the page is refused as well, which gives the second message box and keeps tab 0
        // selected.
        ClickTab(1);
        EXPECT_EQ(Selected(), 0) << refused.message;
        EXPECT_TRUE(dialog.IsVisible()) << refused.message;
        EXPECT_EQ(HistoryCount(), before) << refused.message;
        ASSERT_EQ(boxes.Count(), 2u) << refused.message;
        EXPECT_EQ(Text(boxes.Shown()[0].text), refused.message);
        // After a refusal the keyboard goes back to the control holding the refused value.
        EXPECT_EQ(QApplication::focusWidget(), Control(refused.control)) << refused.message;
    }
}

TEST_F(PropertyDlgTest, GeneralPageWritesTextsAndNumbersButNeverTheCheckResults)
{
    a1->SetCheckURL("");
    a1->SetCheckCode(404);
    a1->SetAddTime(1000000000);
    Edit(a1);
    EXPECT_EQ(Shown(IDC_PROPERTY_CODE), "404");
    EXPECT_EQ(Shown(IDC_PROPERTY_ADD_TIME), Text(FormatDateTime(1000000000)));
    EXPECT_EQ(Shown(IDC_PROPERTY_TITLE_LABEL), "タイトル:");
    EXPECT_EQ(Shown(1072), "コード:");
    EXPECT_EQ(Shown(1149), "重要度:");

    Type(IDC_PROPERTY_URL, "http://example.com/moved");
    // A non-numeric count is stored as 0, and the rank keeps its surrounding spaces yet is
    // accepted at its lower bound.
    Type(IDC_PROPERTY_NUMBER, "abc");
    Type(IDC_PROPERTY_RANK, " -99999 ");
    auto* comment = qobject_cast<QPlainTextEdit*>(Control(IDC_PROPERTY_COMMENT));
    ASSERT_NE(comment, nullptr);
    comment->setPlainText(ToQString("一行目\n二行目"));
    Press(IDC_PROPERTY_APPLY);
    EXPECT_EQ(Text(a1->GetURL()), "http://example.com/moved");
    EXPECT_EQ(Text(a1->GetCheckURL()), "") << "an empty check URL stays empty";
    EXPECT_EQ(a1->GetVisitCount(), 0) << "a text that is no number counts as 0";
    EXPECT_EQ(a1->GetRank(), -99999);
    // The comment's line breaks are stored as CRLF pairs.
    EXPECT_EQ(Text(a1->GetComment()), "一行目\r\n二行目");
    // The check code and add time are shown but never written back.
    EXPECT_EQ(a1->GetCheckCode(), 404);
    EXPECT_EQ(a1->GetAddTime(), 1000000000);
}

TEST_F(PropertyDlgTest, ConnectionPageKeepsThePasswordTransformedAndRefusesWhatCannotBeStored)
{
    Edit(a1);
    ClickTab(3);
    auto* need = qobject_cast<QCheckBox*>(Control(IDC_PROPERTY_NEED_AUTHENTICATION));
    ASSERT_NE(need, nullptr);
    // User and password are disabled until authentication is asked for.
    EXPECT_FALSE(Control(IDC_PROPERTY_USER)->isEnabled());
    need->setChecked(true);
    EXPECT_TRUE(Control(IDC_PROPERTY_PASSWORD)->isEnabled());
    Type(IDC_PROPERTY_USER, "user");
    Type(IDC_PROPERTY_PASSWORD, "pa,ss word");
    Press(IDC_PROPERTY_APPLY);
    EXPECT_TRUE(a1->IsNeedAuthentication());
    EXPECT_EQ(Text(a1->GetUser()), "user");
    // The password is stored in its transformed form and shown typed again after the page reloads.
    EXPECT_EQ(Text(a1->GetPassword()), Text(TransformPassword("pa,ss word")));
    Edit(a2);
    Edit(a1);
    EXPECT_EQ(Shown(IDC_PROPERTY_PASSWORD), "pa,ss word");

    // Off: user and password are still written.
    need->setChecked(false);
    Type(IDC_PROPERTY_USER, "other");
    Press(IDC_PROPERTY_APPLY);
    EXPECT_FALSE(a1->IsNeedAuthentication());
    EXPECT_EQ(Text(a1->GetUser()), "other");

    // Only one value of the list can end in a backslash.
    const CString password = PasswordStoredWithBackslash();
    ASSERT_FALSE(password.IsEmpty());
    Type(IDC_PROPERTY_USER, "domain\\");
    Type(IDC_PROPERTY_PASSWORD, password);
    const CString stored = a1->GetCheckOption();
    CMessageBoxScript boxes;
    Press(IDOK);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Text(boxes.Shown()[0].text), "パスワードはこの値では保存できません");
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(Text(a1->GetCheckOption()), Text(stored));
}

// Only one value of the list may end in a backslash: a new pair is judged
// by itself, not beside the values it replaces.
TEST_F(PropertyDlgTest, ConnectionPageStoresAUserAndPasswordThatFitTogether)
{
    const CString oldPassword = PasswordStoredWithBackslash();
    ASSERT_FALSE(oldPassword.IsEmpty());
    // The stored password ends in a backslash, yet the new pair is judged alone, so a user ending
    // in a backslash with "plain" is accepted.
    ASSERT_TRUE(a1->SetPropertyString("PASSWORD", TransformPassword(oldPassword), ""));
    const CString newPassword = TransformPassword("plain");
    ASSERT_NE(newPassword[newPassword.GetLength() - 1], '\\');

    Edit(a1);
    ClickTab(3);
    Type(IDC_PROPERTY_USER, "domain\\");
    Type(IDC_PROPERTY_PASSWORD, "plain");
    CMessageBoxScript boxes;
    Press(IDOK);
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? Text(boxes.Shown()[0].text) : "");
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(Text(a1->GetUser()), "domain\\");
    EXPECT_EQ(Text(a1->GetPassword()), Text(newPassword));
}

TEST_F(PropertyDlgTest, SavePageShowsTheSavedFileOfAFileUrlAsItsPath)
{
    const char* folder = std::getenv("TMPDIR");
    // The file's name holds a space, and the page shows it as a path, not as a URL.
    const std::string path = std::string(folder ? folder : "/tmp") + "/saved page.html";
    std::ofstream(path) << "<html></html>";
    a1->SetURL(("file://" + path).c_str());
    ASSERT_TRUE(a1->SetPropertyString("PATH", "saved", ""));
    a2->SetURL("file:///nowhere/gone.html");
    ASSERT_TRUE(a2->SetPropertyString("PATH", "gone", ""));
    WinStatRecord status;
    // The file's modification time, read here, is what the save page shows as the save time.
    ASSERT_EQ(WinStatPath(path.c_str(), &status), 0);

    Edit(a1);
    ClickTab(2);
    EXPECT_EQ(Shown(IDC_PROPERTY_NUMBER), path);
    EXPECT_EQ(Shown(IDC_PROPERTY_SAVE_TIME),
        Text(FormatDateTime(static_cast<int>(status.st_mtim.tv_sec))));
    Edit(a2);
    // For a file that is not there, the path still shows but the save time is empty; a node
    // without a saved file shows no path.
    EXPECT_EQ(Shown(IDC_PROPERTY_NUMBER), "/nowhere/gone.html");
    EXPECT_EQ(Shown(IDC_PROPERTY_SAVE_TIME), "");
    Edit(a3);
    EXPECT_EQ(Shown(IDC_PROPERTY_NUMBER), "");
}

TEST_F(PropertyDlgTest, VirtualFolderPageNeedsAColumnAndWritesItsSettings)
{
    auto* folder = static_cast<CQbVirtualFolder*>(V);
    // Column 99 matches none of the list's entries, so nothing is selected and OK is refused until
    // a column is chosen.
    folder->SetSortColumn(99);
    folder->SetSortOrder(0);
    folder->SetLimit(5);
    Edit(V);
    auto* columns = qobject_cast<QComboBox*>(Control(IDC_PROPERTY_SORT_COLUMN));
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->count(), 27);
    EXPECT_EQ(columns->currentIndex(), -1);
    // Sort order 0 shows as ascending; choosing descending stores 1.
    EXPECT_TRUE(qobject_cast<QRadioButton*>(Control(IDC_PROPERTY_ASCENDING))->isChecked());
    EXPECT_EQ(Shown(IDC_PROPERTY_NUMBER), "5");
    EXPECT_EQ(Shown(IDC_PROPERTY_TITLE_LABEL), "タイトル");

    {
        CMessageBoxScript boxes;
        Press(IDOK);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(Text(boxes.Shown()[0].text), "選択する列を選んでください");
        EXPECT_TRUE(dialog.IsVisible());
    }
    // Entries carry their column number as item data, so the combo box is searched for column 5.
    columns->setCurrentIndex(columns->findData(5));
    qobject_cast<QRadioButton*>(Control(IDC_PROPERTY_DESCENDING))->setChecked(true);
    Type(IDC_PROPERTY_NUMBER, "12");
    // An empty title is accepted on the virtual folder page, unlike the general page.
    Type(IDC_PROPERTY_TITLE, "");
    Press(IDOK);
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(folder->GetSortColumn(), 5);
    EXPECT_EQ(folder->GetSortOrder(), 1);
    EXPECT_EQ(folder->GetLimit(), 12);
    EXPECT_EQ(Text(folder->GetTitle()), "");
}

TEST_F(PropertyDlgTest, AWindowThatCannotShowKeepsTheNewNodeForTheNextAttempt)
{
    // With showing turned off, NewObject still creates the edit state holding the new node.
    dialog.m_show = FALSE;
    editor->NewObject(OBJECT_TYPE_URL, "new", "http://example.com/new");
    EXPECT_FALSE(dialog.IsVisible());
    ASSERT_NE(dialog.GetEditState(), nullptr);
    CQbObject* node = dialog.GetEditState()->GetNode();
    ASSERT_NE(node, nullptr);

    dialog.m_show = TRUE;
    // Editing that node again as new restores the add caption, and OK inserts it.
    Edit(node, TRUE);
    EXPECT_EQ(Caption(), "【追加】 newのプロパティ");
    Press(IDOK);
    EXPECT_EQ(Names(*A->GetChildren()), Strings({"new", "a1", "a2", "a3"}));
}

// A plug-in's page: its tab and what it is asked.
class CPluginPage : public CTabPageDialog
{
public:
    // Records each Apply call in a log the test owns.
    explicit CPluginPage(Strings* log)
        : CTabPageDialog(0)
        , m_log(log)
    {
    }
    CString GetTitle() override { return "拡張"; }
    BOOL Apply() override
    {
        m_log->push_back("apply");
        return TRUE;
    }

private:
    Strings* m_log;
};

TEST_F(PropertyDlgTest, PluginPagesFollowTheGeneralPagesAndNeverAVirtualFolder)
{
    Strings log;
    CPropertyEditor* given = nullptr;
    // The maker is handed the dialog as its property editor and is swapped back right after a1's
    // pages are built.
    const PluginPropertyPageMaker previous
        = SetPluginPropertyPageMaker([&](CPropertyEditor* editor) {
              given = editor;
              return std::vector<CTabPage*> {new CPluginPage(&log)};
          });
    Edit(a1);
    SetPluginPropertyPageMaker(previous);
    EXPECT_EQ(given, &dialog);
    EXPECT_EQ(Tabs(), Strings({"全般", "チェック", "保存", "接続", "拡張"}));
    ClickTab(4);
    // Apply on the dialog reaches the plug-in page, which logs it once.
    Press(IDC_PROPERTY_APPLY);
    EXPECT_EQ(log, Strings({"apply"}));
    Edit(V);
    EXPECT_EQ(Tabs(), Strings({"仮想フォルダ"}));
}

TEST_F(PropertyDlgTest, APageBodyRunOutlivesTheWorkingCopy)
{
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder ? folder : "/tmp") + "/body.html";
    std::ofstream(path) << "<html><title>body</title></html>";
    a1->SetURL(("file://" + path).c_str());
    CQbChecker checker;
    // The checker must be installed before the page body is fetched, and is removed only after the
    // editor is released.
    services.checker = &checker;
    Edit(a1);
    dialog.FetchPageBody();
    EXPECT_TRUE(editor->IsBusy());
    // The working copy goes with the window while the run still has the
    // node it was given.
    dialog.Close();
    EXPECT_EQ(dialog.GetObject(), nullptr);
    ASSERT_TRUE(testenv::PumpUntil([this] { return !editor->IsBusy(); }));
    EXPECT_EQ(a1->GetState(), STATE_NORMAL);
    editor.reset();
    services.checker = nullptr;
}

} // namespace
