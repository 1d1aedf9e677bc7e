// The two "チェック" pages: the option page's default check flags, and the
// node's check page in the property dialog over a real document, editing
// controller, page-source dialog and link-check run: enabling and flags,
// the stored expression settings and refusals, trying the settings on the
// page text (fetched when the text shown is not the node's), templates and
// the wizard, and a page closed during one of its message boxes.
#include "ui/CheckOptionDlg.h"
#include "ui/CheckPropertyDlg.h"
#include "ui/CheckWizardDlg.h"
#include "ui/HistoryCombo.h"
#include "ui/PropertyDlg.h"
#include "ui/RegexpTemplateDlg.h"
#include "ui/SrcDlg.h"

#include "checker/RegexpTemplate.h"
#include "document/PageSourceViewer.h"
#include "foundation/QuibelConfig.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/text/QtText.h"
#include "platform/ui/TabCtrl.h"
#include "support/DialogScript.h"
#include "support/EventPump.h"
#include "support/MessageBoxScript.h"
#include "ui/CheckStatistics.h"

#include "CheckRunFixture.h"
#include "UiFixture.h"
#include "document/EditorFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <string>

namespace {

// Reads the control as a button, so an id that is missing or not a button reads as unchecked
// rather than failing.
bool Checked(CWnd& window, int id)
{
    auto* box = qobject_cast<QAbstractButton*>(window.GetDlgItem(id));
    return box && box->isChecked();
}

// A missing control reads as disabled, so a check for disabled passes for an id the page lacks.
bool Enabled(CWnd& window, int id)
{
    QWidget* control = window.GetDlgItem(id);
    return control && control->isEnabled();
}

// Clicks the button with the given id the way a user would, so the page's handlers run, then
// settles before the caller reads the controls.
void Click(CWnd& window, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(window.GetDlgItem(id));
    // A failed assertion here only returns from this helper and the test goes on; the streamed id
    // names the control that was not a button.
    ASSERT_NE(button, nullptr) << id;
    button->click();
    testui::Settle();
}

// Each case stores a default, builds a fresh page that reads it, and applies it back: 31 comes
// back as 15 and 18 as 2, so the bit worth 16 is dropped from both, and 0 comes back as 1.
TEST(CheckOptionPage, StoresTheRequestAndTheDateAndSizeJudgementsOnly)
{
    testui::RegisterResourcesOnce();
    CDialog host;
    ASSERT_TRUE(host.Create(1));
    CQuibelConfig& config = CQuibelConfig::Instance();
    // The config is a shared singleton, so the default is put back at the end for the tests that
    // follow.
    const int saved = config.CheckMethod;
    // What a stored default reads back as after the page applied it.
    const struct
    {
        int stored;
        int applied;
    } cases[] = {{31, 15}, {5, 5}, {10, 10}, {3, 3}, {0, 1}, {18, 2}};
    for (const auto& entry : cases) {
        config.CheckMethod = entry.stored;
        // A new page per case, so each one starts from the value just stored rather than from the
        // previous page's controls.
        CCheckOptionDlg page;
        ASSERT_TRUE(page.Create(&host));
        EXPECT_EQ(page.GetTitle(), CString("チェック"));
        // The option page has no expression judgement at all; only the node's page offers it.
        EXPECT_EQ(page.GetDlgItem(IDC_CHECK_JUDGE_REGEX), nullptr);
        EXPECT_TRUE(page.Apply());
        EXPECT_EQ(config.CheckMethod, entry.applied) << entry.stored;
    }
    // After the loop the stored default is 2; the two clicks must replace it, since the result is
    // exactly these two flags.
    CCheckOptionDlg page;
    ASSERT_TRUE(page.Create(&host));
    Click(page, IDC_CHECK_REQUEST_GET);
    Click(page, IDC_CHECK_JUDGE_SIZE);
    EXPECT_TRUE(page.Apply());
    EXPECT_EQ(config.CheckMethod, METHOD_GET | METHOD_SIZE);
    config.CheckMethod = saved;
}

// The test line joins the matched text, the replacement and, when time conversion is on, the
// converted time with arrows.
TEST(CheckTestLine, NamesTheMatchTheReplacementAndTheTime)
{
    RegexpSearchSettings settings;
    RegexpSearchResult outcome;
    // With nothing matched, both the search and the replacement are reported as failed and no time
    // part is added.
    EXPECT_EQ(FormatRegexpTestLine(settings, outcome), CString("検索結果: 検索失敗 -> 置換失敗"));
    outcome.matched = "更新 2024年5月6日";
    outcome.text = "2024/5/6";
    // A time of -1 marks a replacement that could not be read as a time.
    outcome.time = -1;
    EXPECT_EQ(FormatRegexpTestLine(settings, outcome),
        CString("検索結果: 更新 2024年5月6日 -> 2024/5/6 -> 時刻変換失敗"));
    outcome.time = 1714921200;
    EXPECT_EQ(FormatRegexpTestLine(settings, outcome),
        CString("検索結果: 更新 2024年5月6日 -> 2024/5/6 -> 2024/05/06 00:00:00"));
    // With conversion off the time part is left out entirely, even though the outcome still holds
    // a valid time.
    settings.convertTime = FALSE;
    EXPECT_EQ(FormatRegexpTestLine(settings, outcome),
        CString("検索結果: 更新 2024年5月6日 -> 2024/5/6"));
}

// The document window's part in a page-body run: the fetched body goes to
// the page-source dialog.
class CBodyShower : public CRecordCheckerListener
{
public:
    // The base listener records the run first, so finishedChecks already holds this run's result
    // when it is read below.
    void OnRunEnded(const CQbObjectVector& items, BOOL aborted) override
    {
        CRecordCheckerListener::OnRunEnded(items, aborted);
        // The body is shown only for a page-body run that was not aborted and finished exactly one
        // check; any other run leaves the source dialog alone.
        if (!aborted && editor && runKind == RUN_VIEW_BODY && finishedChecks.size() == 1)
            editor->ShowBody(finishedChecks.front().first, finishedChecks.front().second);
    }

    // Stays null until the fixture sets it, and while it is null nothing is shown.
    CQbEditor* editor = nullptr;
};

// The property dialog of a1, whose page has a Japanese date, with the main
// window's page-source dialog and link-check driver.
class CheckPageTest : public EditorTest
{
protected:
    // Wires the test's property dialog, source dialog and scripted checker into the shared
    // services, so the page and the editor use these instead of the main window's.
    void SetUp() override
    {
        EditorTest::SetUp();
        testui::RegisterResourcesOnce();
        services.propertyEditor = &dialog;
        services.sourceDialog = &source;
        services.checker = &checker;
        // The replacement shower refuses when there is no dialog or it cannot be shown; otherwise
        // it fills the test's source dialog with the caption and text. The previous shower is kept
        // for TearDown.
        previousShower
            = SetPageSourceShower([](CSrcDlg* shown, const CString& caption, const CString& text) {
                  if (!shown || !shown->Show())
                      return FALSE;
                  shown->SetCaption(caption);
                  shown->SetSource(text);
                  return TRUE;
              });
        // Every GET is answered with this page: a date for the expression to find, and full-width
        // letters so the half-width setting changes the text the node reads.
        checker.answers.get = Answer(0, u8"<p>最終更新：2024年5月6日</p>\n<p>ＡＢＣ</p>\n");
        url = "http://example.com/dated";
        a1->SetURL(url);
        // The body shower is the editor's check listener, so a page-body run started from the
        // check page ends with the body in the source dialog.
        editor->SetCheckListener(&bodyShower);
        bodyShower.editor = editor.get();
        // With GET and the expression judgement set, the page opens with every expression control
        // enabled.
        a1->SetMethod(METHOD_GET | METHOD_REGEX);
    }

    void TearDown() override
    {
        // Undoes SetUp's wiring: the editor and the windows first, then the shower and the checker
        // are unhooked.
        editor.reset();
        dialog.DestroyWindow();
        source.Destroy();
        SetPageSourceShower(previousShower);
        services.checker = nullptr;
        EditorTest::TearDown();
    }

    // The dialog of a1 on the page "チェック".
    void Open()
    {
        // An open dialog is closed first, so every Open starts a fresh edit of a1 that reads back
        // what was last applied.
        if (dialog.IsVisible())
            dialog.Close();
        ASSERT_TRUE(dialog.BeginEdit(editor.get(), a1, FALSE));
        ASSERT_TRUE(testenv::PumpUntil([this] { return dialog.isVisible(); }));
        // Tab 1 must be the check page; clicking its centre goes through the tab bar as a user
        // would, so the dialog's page switch runs.
        ASSERT_EQ(Text(dialog.GetTabCtrl()->GetItemText(1)), "チェック");
        QTabBar* bar = dialog.GetTabCtrl()->GetTabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        testui::Settle();
        ASSERT_NE(Page(), nullptr);
    }

    // Null when the current page is not the check page, which Open asserts against.
    CCheckPropertyDlg* Page() { return dynamic_cast<CCheckPropertyDlg*>(dialog.GetCurrentPage()); }

    void Type(int id, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(Page()->GetDlgItem(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(ToQString(text));
    }
    // "(none)" marks a missing edit, which differs from an edit that is empty.
    std::string Typed(int id)
    {
        auto* edit = qobject_cast<QLineEdit*>(Page()->GetDlgItem(id));
        return edit ? Text(FromQString(edit->text())) : "(none)";
    }
    void Apply() { Click(dialog, IDC_PROPERTY_APPLY); }
    // Reads the stored node a1, not the dialog's working copy, so it shows only what Apply has
    // written; "(none)" means the property is absent.
    std::string Property(const char* key) { return Text(a1->GetPropertyString(key, "(none)")); }
    // Empty until a test has written its result line, which is why the tests poll for a non-empty
    // line.
    std::string ResultLine()
    {
        auto* edit = qobject_cast<QLineEdit*>(source.GetDlgItem(IDC_SOURCE_RESULT));
        return edit ? Text(FromQString(edit->text())) : std::string();
    }
    // The date settings of a template.
    void TypeDatePattern()
    {
        // Three groups for year, month and day, rewritten so that the replacement can be read as a
        // time.
        Type(IDC_CHECK_SEARCH, "(\\d+)年(\\d+)月(\\d+)日");
        Type(IDC_CHECK_REPLACE, "$1/$2/$3 00:00:00");
    }

    CString url;
    CPropertyDlg dialog {nullptr};
    CSrcDlg source {nullptr};
    CScriptedChecker checker;
    CBodyShower bodyShower;
    PageSourceShower previousShower;
};

TEST_F(CheckPageTest, TheExpressionNeedsAGetRequestAndItsBox)
{
    Open();
    CWnd& page = *Page();
    EXPECT_TRUE(Checked(page, IDC_CHECK_REQUEST_GET));
    EXPECT_TRUE(Checked(page, IDC_CHECK_JUDGE_REGEX));
    EXPECT_TRUE(Enabled(page, IDC_CHECK_SEARCH));

    // HEAD alone disables the expression box, which needs a GET, but leaves it checked.
    Click(page, IDC_CHECK_REQUEST_HEAD);
    EXPECT_FALSE(Enabled(page, IDC_CHECK_JUDGE_REGEX));
    EXPECT_TRUE(Checked(page, IDC_CHECK_JUDGE_REGEX));
    for (int id : {IDC_CHECK_SEARCH, IDC_CHECK_REPLACE, IDC_CHECK_MATCH_INDEX, IDC_CHECK_CASE,
             IDC_CHECK_TO_HALF_WIDTH, IDC_CHECK_CONVERT_TIME, IDC_CHECK_TEST, IDC_CHECK_TEMPLATE,
             IDC_CHECK_MATCH_INDEX_LABEL})
        EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_TRUE(Enabled(page, IDC_CHECK_JUDGE_DATE));
    // A checked box that is disabled adds nothing; the values of the
    // disabled controls are written all the same.
    Type(IDC_CHECK_SEARCH, "(");
    Apply();
    // The method holds HEAD only: the checked but disabled expression box adds nothing.
    EXPECT_EQ(a1->GetMethod(), METHOD_HEAD);
    // The pattern does not compile, yet it is stored without a refusal while the expression
    // judgement is off.
    EXPECT_EQ(Property("SEARCH"), "(");

    Click(page, IDC_CHECK_REQUEST_BOTH);
    EXPECT_TRUE(Enabled(page, IDC_CHECK_SEARCH));
    Click(page, IDC_CHECK_JUDGE_REGEX);
    EXPECT_FALSE(Enabled(page, IDC_CHECK_SEARCH));
    Click(page, IDC_CHECK_JUDGE_DATE);
    Apply();
    // Both requests set HEAD and GET; with the expression box now unchecked, the date judgement is
    // the only judgement added.
    EXPECT_EQ(a1->GetMethod(), METHOD_HEAD | METHOD_GET | METHOD_DATE);
}

TEST_F(CheckPageTest, ExpressionSettingsAreStoredWithTheirDefaultsLeftOut)
{
    // Settings equal to their defaults are not stored. Case-sensitive matching is stored as an
    // empty REGOPTION, and half-width off and conversion on are the defaults, so the first case
    // stores YES, NO and -2, while the second, all defaults with index 0, stores none of the four.
    const struct
    {
        bool matchCase;
        bool toHalfWidth;
        bool convertTime;
        const char* index;
        const char* regOption;
        const char* tohan;
        const char* convert;
        const char* matchIndex;
    } cases[] = {
        {true, true, false, "-2", "", "YES", "NO", "-2"},
        {false, false, true, "0", "(none)", "(none)", "(none)", "(none)"},
    };
    Open();
    // Each pass works on the page of a reopened dialog, so the second case starts from what the
    // first one applied.
    for (const auto& entry : cases) {
        CWnd& page = *Page();
        TypeDatePattern();
        Type(IDC_CHECK_MATCH_INDEX, entry.index);
        for (const auto& [id, on] : {std::pair<int, bool> {IDC_CHECK_CASE, entry.matchCase},
                 std::pair<int, bool> {IDC_CHECK_TO_HALF_WIDTH, entry.toHalfWidth},
                 std::pair<int, bool> {IDC_CHECK_CONVERT_TIME, entry.convertTime}}) {
            // Click toggles a box, so a box is clicked only when its state differs from the wanted
            // one.
            if (Checked(page, id) != on)
                Click(page, id);
        }
        Apply();
        EXPECT_EQ(Property("SEARCH"), "(\\d+)年(\\d+)月(\\d+)日");
        EXPECT_EQ(Property("REPLACE"), "$1/$2/$3 00:00:00");
        EXPECT_EQ(Property("REGOPTION"), entry.regOption);
        EXPECT_EQ(Property("TOHAN"), entry.tohan);
        EXPECT_EQ(Property("CONVERTTIME"), entry.convert);
        EXPECT_EQ(Property("MATCHINDEX"), entry.matchIndex);
        // The expression settings leave the request and judgement flags as they were.
        EXPECT_EQ(a1->GetMethod(), METHOD_GET | METHOD_REGEX);
        // The page reads back what it wrote.
        Open();
        EXPECT_EQ(Checked(*Page(), IDC_CHECK_CASE), entry.matchCase);
        EXPECT_EQ(Typed(IDC_CHECK_MATCH_INDEX), entry.index);
    }
}

TEST_F(CheckPageTest, APatternThatDoesNotCompileOrAValueTheNodeCannotHoldIsRefused)
{
    CMessageBoxScript boxes;
    Open();
    Type(IDC_CHECK_SEARCH, "(");
    // The pattern does not compile, so Apply shows one box and stores nothing on the node.
    Apply();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Text(boxes.Shown()[0].text), "正規表現のコンパイルに失敗しました");
    EXPECT_EQ(Property("SEARCH"), "(none)");
    // Nor can the page be left.
    QTabBar* bar = dialog.GetTabCtrl()->GetTabBar();
    // Leaving the page is also refused: the selection stays on tab 1 and the refusal box is shown
    // a second time.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    testui::Settle();
    EXPECT_EQ(dialog.GetTabCtrl()->GetCurSel(), 1);
    ASSERT_EQ(boxes.Count(), 2u);

    // Only one value of the property list may end in a backslash.
    CQbObject* copy = dialog.GetObject();
    ASSERT_TRUE(copy->SetPropertyString("USER", "u\\", ""));
    // The check option string is kept so the refusal can be shown to leave the copy untouched.
    const CString before = copy->GetCheckOption();
    Type(IDC_CHECK_SEARCH, "x");
    Type(IDC_CHECK_REPLACE, "r\\");
    // The request change made just before is also held back by the refusal: the copy keeps GET and
    // the expression judgement.
    Click(*Page(), IDC_CHECK_REQUEST_BOTH);
    Apply();
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(Text(boxes.Shown()[2].text), "置換はこの値では保存できません");
    EXPECT_EQ(dialog.GetObject()->GetCheckOption(), before);
    EXPECT_EQ(dialog.GetObject()->GetMethod(), METHOD_GET | METHOD_REGEX);
    // The refusal puts the focus on the replacement edit, whose value cannot be stored.
    EXPECT_EQ(QApplication::focusWidget(), Page()->GetDlgItem(IDC_CHECK_REPLACE));
    EXPECT_EQ(a1->GetMethod(), METHOD_GET | METHOD_REGEX);
}

TEST_F(CheckPageTest, AStaleSourceIsFetchedAndTheMatchIsSelectedByByteOffset)
{
    CMessageBoxScript boxes;
    // The source dialog does not show a1's text, so the test asks to fetch it; the first answer
    // declines.
    boxes.Answer(IDNO);
    Open();
    TypeDatePattern();
    Click(*Page(), IDC_CHECK_TEST);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Text(boxes.Shown()[0].text), "本文が取得されていません。取得しますか？");
    // Only the low four bits of the box type hold its buttons, so the type is masked before it is
    // compared with MB_YESNO.
    EXPECT_EQ(boxes.Shown()[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    // Declining starts no run, so the editor is not busy.
    EXPECT_FALSE(editor->IsBusy());
    EXPECT_EQ(Property("SEARCH"), "(none)") << "the test applies the working copy only";

    boxes.Answer(IDYES);
    Click(*Page(), IDC_CHECK_TEST);
    // Answering yes starts a fetch; the result line appears only once the body has arrived and the
    // test has run on it.
    ASSERT_TRUE(testenv::PumpUntil([this] { return !ResultLine().empty(); }));
    EXPECT_EQ(ResultLine(), "検索結果: 2024年5月6日 -> 2024/5/6 00:00:00 -> 2024/05/06 00:00:00");
    EXPECT_EQ(source.GetCaption(), url);
    int start = -1;
    int end = -1;
    source.GetSourceSelection(&start, &end);
    const CString text = source.GetSource();
    // "<p>最終更新：" is 3 + 5 * 2 bytes.
    EXPECT_EQ(start, 13);
    // The date is 4 digits, 3 characters of 2 bytes each and 2 single digits, 12 bytes, so it ends
    // at 13 + 12 = 25.
    EXPECT_EQ(end, 25);
    EXPECT_EQ(Text(text.Mid(start, end - start)), "2024年5月6日");
    // The view selects the same text in characters, so the byte offsets are turned into view
    // positions.
    EXPECT_EQ(source.GetSourceView()->textCursor().selectedText(), ToQString("2024年5月6日"));

    // The text shown is the node's now: the test runs at once.
    source.SetResultText("");
    Click(*Page(), IDC_CHECK_TEST);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(ResultLine(), "検索結果: 2024年5月6日 -> 2024/5/6 00:00:00 -> 2024/05/06 00:00:00");

    // Shown without half-width letters, the text is not what the node
    // reads with them.
    Click(*Page(), IDC_CHECK_TO_HALF_WIDTH);
    boxes.Answer(IDNO);
    Click(*Page(), IDC_CHECK_TEST);
    EXPECT_EQ(boxes.Count(), 3u);
}

// The node's page is still going into the source dialog, a part per turn,
// when the test is pressed: the test waits for the whole text and finds the
// date at its end, without fetching it again.
TEST_F(CheckPageTest, ATestOfATextStillGoingInWaitsForItsEnd)
{
    // Every box is answered no, so a fetch question would end the test with no result; the count
    // of zero shows none was asked.
    CMessageBoxScript boxes(IDNO);
    Open();
    TypeDatePattern();
    std::string text;
    // Over 600 KiB of text, so the dialog is still taking it in when the test is pressed, as the
    // following assertion requires.
    while (text.size() < 600 * 1024)
        text += "<p>本文のテキスト</p>\r\n";
    text += "<p>最終更新：2024年5月6日</p>";
    ASSERT_TRUE(source.Show());
    source.SetCaption(url);
    source.SetSource(CString(text.c_str()));
    ASSERT_FALSE(source.IsSourceComplete());
    Click(*Page(), IDC_CHECK_TEST);
    ASSERT_TRUE(testenv::PumpUntil([this] { return !ResultLine().empty(); }));
    EXPECT_EQ(ResultLine(), "検索結果: 2024年5月6日 -> 2024/5/6 00:00:00 -> 2024/05/06 00:00:00");
    EXPECT_EQ(boxes.Count(), 0u);
    // Waiting for the text started no fetch, so the editor stays idle.
    EXPECT_FALSE(editor->IsBusy());
    int start = -1;
    int end = -1;
    source.GetSourceSelection(&start, &end);
    EXPECT_EQ(Text(source.GetSource().Mid(start, end - start)), "2024年5月6日");
}

// A page of many lines whose first 128 KiB part ends inside the line after
// the date, read through from its start to its end in the page-source
// dialog: the expression, which looks past the date's line break, runs on
// the page as it is.
TEST_F(CheckPageTest, ATestRunsOnThePageAsItIsAfterTheViewShowedIt)
{
    CMessageBoxScript boxes(IDNO);
    Open();
    // The lookahead matches only when the date's line ends with CRLF followed by the line of x's.
    Type(IDC_CHECK_SEARCH, "(\\d+)年(\\d+)月(\\d+)日(?=</p>\\r\\n<p>xx)");
    Type(IDC_CHECK_REPLACE, "$1/$2/$3 00:00:00");
    std::string text;
    // The filler stops within 100 bytes of the 128 KiB mark, so the date line and its 200 x's run
    // across the end of the first part.
    while (text.size() < 128 * 1024 - 100)
        text += "<p>本文のテキスト</p>\r\n";
    text += "<p>最終更新：2024年5月6日</p>\r\n<p>" + std::string(200, 'x') + "</p>\r\n";
    while (text.size() < 160 * 1024)
        text += "<p>本文のテキスト</p>\r\n";
    ASSERT_TRUE(source.Show());
    source.SetCaption(url);
    source.SetSource(CString(text.c_str()));
    ASSERT_TRUE(testenv::PumpUntil([this] { return source.IsSourceComplete(); }));
    QPlainTextEdit& view = *source.GetSourceView();
    QScrollBar* bar = view.verticalScrollBar();
    // Scrolls page by page through the whole view, repainting at each step; taking at least 1
    // keeps the loop moving when the page step is 0.
    for (int value = 0; value <= bar->maximum(); value += std::max(bar->pageStep(), 1)) {
        bar->setValue(value);
        view.viewport()->repaint();
    }
    Click(*Page(), IDC_CHECK_TEST);
    ASSERT_TRUE(testenv::PumpUntil([this] { return !ResultLine().empty(); }));
    EXPECT_EQ(ResultLine(), "検索結果: 2024年5月6日 -> 2024/5/6 00:00:00 -> 2024/05/06 00:00:00");
    EXPECT_EQ(boxes.Count(), 0u);
    // Showing and scrolling the view left the stored text exactly as it was set.
    EXPECT_TRUE(Text(source.GetSource()) == text);
}

TEST_F(CheckPageTest, ATestThatFindsNothingSaysSoAndSelectsNothing)
{
    // Each box is answered yes: the first is the fetch question, the second the notice that the
    // search failed.
    CMessageBoxScript boxes(IDYES);
    Open();
    Type(IDC_CHECK_SEARCH, "見つからない");
    Click(*Page(), IDC_CHECK_TEST);
    ASSERT_TRUE(testenv::PumpUntil([this] { return !ResultLine().empty(); }));
    EXPECT_EQ(ResultLine(), "検索結果: 検索失敗 -> 置換失敗");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(Text(boxes.Shown()[1].text), "検索に失敗しました");
    EXPECT_EQ(Text(boxes.Shown()[1].caption), "Quibel");
    int start = -1;
    int end = -1;
    source.GetSourceSelection(&start, &end);
    // With nothing found, the selection is empty at the start of the text.
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST_F(CheckPageTest, APageClosedDuringItsMessageBoxIsNeverUsedAfterwards)
{
    // The page is called directly: its dialog, buttons and all, goes while
    // the box is up.
    const MessageBoxHook previous = SetMessageBoxHook([this](const MessageBoxRequest&) {
        dialog.Close();
        return IDYES;
    });
    // Closed while it asks whether to fetch: no fetch, nothing told.
    Open();
    // Called directly because the dialog's buttons are gone once the box has closed it.
    Page()->OnTest();
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_FALSE(editor->IsBusy());
    // The yes answer is ignored: no run starts and the source dialog has no page to tell.
    EXPECT_EQ(source.m_targetWindow, nullptr);

    // Closed while it refuses a pattern, or a value the node cannot hold.
    Open();
    Type(IDC_CHECK_SEARCH, "(");
    EXPECT_FALSE(Page()->Apply());
    EXPECT_FALSE(dialog.IsVisible());
    Open();
    // The working copy gets USER ending in a backslash, so the replacement below, which also ends
    // in one, is refused.
    ASSERT_TRUE(dialog.GetObject()->SetPropertyString("USER", "u\\", ""));
    Type(IDC_CHECK_REPLACE, "r\\");
    EXPECT_FALSE(Page()->Apply());
    EXPECT_FALSE(dialog.IsVisible());
    SetMessageBoxHook(previous);

    // Closed while its fetch runs: the text arrives for nobody.
    CMessageBoxScript boxes(IDYES);
    Open();
    Page()->OnTest();
    // The fetch names the page as the window the source dialog tells when the text arrives.
    ASSERT_NE(source.m_targetWindow, nullptr);
    dialog.Close();
    // Closing the dialog clears that target, so the arriving text is given to nobody.
    EXPECT_EQ(source.m_targetWindow, nullptr);
    ASSERT_TRUE(
        testenv::PumpUntil([this] { return !editor->IsBusy() && !source.GetSource().IsEmpty(); }));
    testui::Settle();
    // With no page left, no test ran on the text, so no result line was written.
    EXPECT_EQ(ResultLine(), "");

    // Closed while a test that found nothing says so, whether the test ran
    // at once or when the source dialog told the page.
    const MessageBoxHook script = SetMessageBoxHook([this](const MessageBoxRequest&) {
        dialog.Close();
        return IDOK;
    });
    Open();
    Type(IDC_CHECK_SEARCH, "見つからない");
    // The source dialog now shows a1's fetched text, so the test runs at once and writes its line
    // before the notice closes the dialog.
    Page()->OnTest();
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(ResultLine(), "検索結果: 検索失敗 -> 置換失敗");
    source.SetResultText("");
    Open();
    Type(IDC_CHECK_SEARCH, "見つからない");
    Apply();
    ::PostMessage(Page()->GetSafeHwnd(), GetSourceDialogChangedMessage(), 0, 0);
    ASSERT_TRUE(testenv::PumpUntil([this] { return !dialog.IsVisible(); }));
    testui::Settle();
    EXPECT_EQ(ResultLine(), "検索結果: 検索失敗 -> 置換失敗");
    // Puts back the hook that was active before the one set above.
    SetMessageBoxHook(script);
}

TEST_F(CheckPageTest, ATemplateFillsTheControlsWithItsDefaults)
{
    int answer = IDCANCEL;
    // The chooser is scripted; it fills in a pattern and format and reports acceptance only when
    // the answer is IDOK.
    const RegexpTemplateChooser previous
        = SetRegexpTemplateChooser([&answer](CString& pattern, CString& format) {
              pattern = "(\\d+)年";
              format = "$1/1/1 00:00:00";
              return answer == IDOK;
          });
    // Each setting is stored away from its default: case-sensitive, half-width on, conversion off,
    // match index 3.
    a1->SetPropertyString("REGOPTION", "", "i");
    a1->SetPropertyBool("TOHAN", true, false);
    a1->SetPropertyBool("CONVERTTIME", false, true);
    a1->SetPropertyInt("MATCHINDEX", 3, 0);
    Open();
    // Cancelled, the template changes nothing.
    Click(*Page(), IDC_CHECK_TEMPLATE);
    EXPECT_TRUE(Checked(*Page(), IDC_CHECK_CASE));
    EXPECT_EQ(Typed(IDC_CHECK_MATCH_INDEX), "3");
    answer = IDOK;
    Click(*Page(), IDC_CHECK_TEMPLATE);
    // The real chooser is put back right after its last use.
    SetRegexpTemplateChooser(previous);
    EXPECT_EQ(Typed(IDC_CHECK_SEARCH), "(\\d+)年");
    EXPECT_EQ(Typed(IDC_CHECK_REPLACE), "$1/1/1 00:00:00");
    // An accepted template also resets the other settings to their defaults: index 0, case and
    // half-width off, conversion on.
    EXPECT_EQ(Typed(IDC_CHECK_MATCH_INDEX), "0");
    EXPECT_FALSE(Checked(*Page(), IDC_CHECK_CASE));
    EXPECT_FALSE(Checked(*Page(), IDC_CHECK_TO_HALF_WIDTH));
    EXPECT_TRUE(Checked(*Page(), IDC_CHECK_CONVERT_TIME));
    EXPECT_EQ(Property("SEARCH"), "(none)") << "only the controls change";
}

TEST_F(CheckPageTest, TheTemplateButtonShowsTheTemplateDialog)
{
    // The real chooser runs; the script records which dialog it showed and cancels it.
    CDialogScript script;
    bool shown = false;
    script.Answer([&shown](CDialog& dialog) {
        shown = dynamic_cast<CRegexpTemplateDlg*>(&dialog) != nullptr;
        return IDCANCEL;
    });
    Open();
    Click(*Page(), IDC_CHECK_TEMPLATE);
    EXPECT_TRUE(shown);
}

TEST_F(CheckPageTest, TheWizardsChoiceSetsTheControlsAndTheUpdateTime)
{
    const std::int32_t time = 1715000000;
    // The HEAD answer carries the time the wizard takes as the page's update time.
    checker.answers.head = Answer(time);
    CDialogScript script;
    script.Answer([](CDialog& shown) {
        auto& wizard = dynamic_cast<CCheckWizardDlg&>(shown);
        // The wizard's check is run and waited for inside the answer; EXPECT is used because the
        // lambda must return a value.
        wizard.OnRun();
        EXPECT_TRUE(testenv::PumpUntil([&wizard] { return !wizard.IsRunning(); }));
        return IDOK;
    });
    Open();
    Click(*Page(), IDC_CHECK_WIZARD);
    ASSERT_EQ(script.Shown(), std::vector<UINT>({IDD_CHECK_WIZARD}));
    EXPECT_TRUE(Checked(*Page(), IDC_CHECK_REQUEST_HEAD));
    EXPECT_TRUE(Checked(*Page(), IDC_CHECK_JUDGE_DATE));
    // The wizard chose HEAD alone, so the expression judgement is disabled.
    EXPECT_FALSE(Enabled(*Page(), IDC_CHECK_JUDGE_REGEX));
    // The time goes to the working copy first and reaches a1 only on Apply.
    EXPECT_EQ(dialog.GetObject()->GetUpdateTime(), time);
    Apply();
    EXPECT_EQ(a1->GetMethod(), METHOD_HEAD | METHOD_DATE);
    EXPECT_EQ(a1->GetUpdateTime(), time);
}

} // namespace
