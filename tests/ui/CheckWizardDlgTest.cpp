// The check wizard over a real editing controller and run driver whose
// workers answer from a script: the candidates and the nodes the run
// checks, the log of the analysis and its order of trial, the chosen
// settings and OK, a new trial, the busy box and stopping, also by force.
#include "ui/CheckWizardDlg.h"
#include "model/DateTimeText.h"
#include "platform/text/QtText.h"
#include "support/DialogScript.h"
#include "support/EventPump.h"
#include "support/MessageBoxScript.h"

#include "CheckRunFixture.h"
#include "UiFixture.h"
#include "document/EditorFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// The HEAD and GET answers carry kTime as their date; the log and the update label show it only to
// the minute.
constexpr std::int32_t kTime = 1715000000; // 2024/05/06 21:53:20

// A wizard whose templates the test gives.
class CTestWizard : public CCheckWizardDlg
{
public:
    using CCheckWizardDlg::CCheckWizardDlg;
    // Returns the list the fixture sets instead of whatever the base class loads. The candidates
    // after the two date methods follow this list in order.
    RegexpTemplateList LoadTemplates() override { return templates; }

    RegexpTemplateList templates;
};

// Every template gets the same title, so tests tell templates apart by pattern and format only.
// Those two reach a candidate's SEARCH and REPLACE properties.
RegexpTemplate Template(const char* pattern, const char* format)
{
    RegexpTemplate made;
    made.title = "t";
    made.pattern = pattern;
    made.format = format;
    return made;
}

class CheckWizardTest : public EditorTest
{
protected:
    // The scripted checker is registered before the wizard is built. a1 gets the URL that every
    // candidate copies and that step 1 of the log prints. The templates are given before Create,
    // so no run can see an empty list.
    void SetUp() override
    {
        EditorTest::SetUp();
        testui::RegisterResourcesOnce();
        services.checker = &checker;
        a1->SetURL("http://example.com/a1");
        wizard = std::make_unique<CTestWizard>(editor.get(), a1, nullptr);
        wizard->templates = {Template("WWWC=(\\d+)", "$1"),
            Template("(\\d\\d\\d\\d)年(\\d+)月(\\d+)日", "$1/$2/$3 00:00:00")};
        ASSERT_TRUE(wizard->Create(IDD_CHECK_WIZARD));
    }

    // The wizard holds a raw pointer to the editor, so it is destroyed first. The checker is
    // unregistered only after both are gone.
    void TearDown() override
    {
        wizard.reset();
        editor.reset();
        services.checker = nullptr;
        EditorTest::TearDown();
    }

    // An ASSERT inside a void helper returns only from the helper. A pump that times out records a
    // failure, but the calling test goes on with whatever state the wizard has.
    void Run()
    {
        wizard->OnRun();
        ASSERT_TRUE(testenv::PumpUntil([this] { return !wizard->IsRunning(); }));
    }

    // A missing control, or one of another type, yields "(none)". A test then fails on the
    // comparison rather than on a null pointer.
    std::string Log()
    {
        auto* edit = qobject_cast<QPlainTextEdit*>(wizard->GetDlgItem(IDC_WIZARD_LOG));
        return edit ? Text(FromQString(edit->toPlainText())) : "(none)";
    }
    std::string Label(int id)
    {
        auto* label = qobject_cast<QLabel*>(wizard->GetDlgItem(id));
        return label ? Text(FromQString(label->text())) : "(none)";
    }
    // False for a missing control as well as a disabled one.
    bool Enabled(int id)
    {
        QWidget* control = wizard->GetDlgItem(id);
        return control && control->isEnabled();
    }

    // Each test sets the fields of checker.answers before it runs: head, get, stubborn, holdGet
    // and begun.
    CScriptedChecker checker;
    std::unique_ptr<CTestWizard> wizard;
};

// The analysis tries candidates in order and stops at the first success. Here [0] (HEAD and date)
// succeeds, so [1] never shows in the log, even though the GET answer also has a date and a
// matching body.
TEST_F(CheckWizardTest, AHeadDateIsTakenFirstAndEndsTheAnalysis)
{
    checker.answers.head = Answer(kTime);
    checker.answers.get = Answer(kTime, "2001年8月1日");
    // Before any run there is no choice: OK is off and the update label shows its placeholder.
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_EQ(Label(IDC_WIZARD_UPDATE_TIME), "不明");
    Run();
    EXPECT_EQ(Log(),
        "■ステップ1 リクエスト送信\nURL: http://example.com/a1\n....\n\n■ステップ2 結果解析\n"
        "[0] HEADリクエストのみ, 日付による判定\n    => 成功 [2024/05/06 21:53]\n\n"
        "★解析に成功しました\n\n");
    ASSERT_NE(wizard->GetChosenObject(), nullptr);
    EXPECT_EQ(wizard->GetChosenObject()->GetMethod(), METHOD_HEAD | METHOD_DATE);
    EXPECT_EQ(wizard->GetChosenResult().time, kTime);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDC_WIZARD_RUN));
    EXPECT_FALSE(Enabled(IDC_WIZARD_STOP));
    EXPECT_EQ(Label(IDC_WIZARD_REQUEST), "HEADリクエストのみ");
    EXPECT_EQ(Label(IDC_WIZARD_JUDGEMENT), "日付による判定");
    EXPECT_EQ(Label(IDC_WIZARD_UPDATE_TIME), "2024/05/06 21:53");
    // The chosen settings live on the wizard's own candidate object. a1 keeps its default method
    // until the caller applies a choice.
    EXPECT_EQ(a1->GetMethod(), METHOD_DEFAULT) << "the wizard changes nothing of the node";
}

TEST_F(CheckWizardTest, CandidatesAreTheTwoDatesThenEachTemplateAndTheRunChecksTheFirstTwo)
{
    // The node's own settings of the expression do not reach the
    // templates' candidates.
    a1->SetPropertyString("REGOPTION", "", "i");
    a1->SetPropertyBool("CONVERTTIME", false, true);
    a1->SetPropertyInt("MATCHINDEX", 2, 0);
    // The wizard is rebuilt after the node's properties change, so its candidates are made from
    // the changed node.
    wizard = std::make_unique<CTestWizard>(editor.get(), a1, nullptr);
    wizard->templates = {Template("a(b)", "$1"), Template("c(d)", "x$1")};
    ASSERT_TRUE(wizard->Create(IDD_CHECK_WIZARD));
    Run();
    const std::vector<CQbObject*>& candidates = wizard->GetCandidates();
    ASSERT_EQ(candidates.size(), 4u);
    // Both template candidates share one method value; they differ only in their SEARCH and
    // REPLACE properties.
    const std::int32_t methods[] = {5, 6, 18, 18};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        EXPECT_EQ(candidates[i]->GetMethod(), methods[i]) << i;
        EXPECT_EQ(Text(candidates[i]->GetURL()), "http://example.com/a1");
    }
    // Only the two date candidates are started. The template candidates are judged from the GET
    // answer, as the test with a failed GET shows.
    EXPECT_EQ(checker.started, CQbObjectVector({candidates[0], candidates[1]}));
    EXPECT_EQ(Text(candidates[3]->GetPropertyString("SEARCH", "")), "c(d)");
    EXPECT_EQ(Text(candidates[3]->GetPropertyString("REPLACE", "")), "x$1");
    // GetPropertyString falls back to "(none)" here. So each key proves the node's own expression
    // options were not copied onto the template candidate.
    for (const char* key : {"REGOPTION", "CONVERTTIME", "MATCHINDEX"})
        EXPECT_EQ(Text(candidates[2]->GetPropertyString(key, "(none)")), "(none)") << key;
}

// HEAD and GET both answer with time 0, so both date judgements fail and the analysis goes on to
// the templates in list order. "WWWC=(\d+)" finds nothing in the body. The year-month-day pattern
// matches "2001年8月1日", and its format turns it into "2001/8/1 00:00:00".
TEST_F(CheckWizardTest, WithoutDatesTheFirstTemplateThatReadsTheBodyWins)
{
    checker.answers.head = Answer(0);
    checker.answers.get = Answer(0, "<p>更新: 2001年8月1日</p>");
    Run();
    EXPECT_EQ(Log(),
        "■ステップ1 リクエスト送信\nURL: http://example.com/a1\n....\n\n■ステップ2 結果解析\n"
        "[0] HEADリクエストのみ, 日付による判定\n    => 失敗\n"
        "[1] GETリクエストのみ, 日付による判定\n    => 失敗\n"
        "[2] GETリクエストのみ, 正規表現による判定 (WWWC=(\\d+), $1)\n    => 失敗\n"
        "[3] GETリクエストのみ, 正規表現による判定 ((\\d\\d\\d\\d)年(\\d+)月(\\d+)日, "
        "$1/$2/$3 00:00:00)\n    => 成功 [2001/08/01 00:00]\n\n★解析に成功しました\n\n");
    ASSERT_NE(wizard->GetChosenObject(), nullptr);
    EXPECT_EQ(wizard->GetChosenObject(), wizard->GetCandidates()[3]);
    // The chosen time comes from converting the template's output, not from the zero dates the
    // workers answered with.
    EXPECT_EQ(wizard->GetChosenResult().time, 996591600);
    EXPECT_EQ(Label(IDC_WIZARD_JUDGEMENT),
        "正規表現による判定 ((\\d\\d\\d\\d)年(\\d+)月(\\d+)日, $1/$2/$3 00:00:00)");
}

// The body contains a date the second template would match. Still every template reports failure,
// because the expressions are only tried on a GET that succeeded.
TEST_F(CheckWizardTest, AFailedGetFailsEveryTemplateAndOkStaysOff)
{
    checker.answers.head = Answer(0);
    checker.answers.get = Answer(0, "2001年8月1日");
    checker.answers.get.resultCode = RESULT_ERRORTIMEOUT;
    Run();
    const std::string log = Log();
    EXPECT_NE(log.find("[3] GETリクエストのみ, 正規表現による判定"), std::string::npos);
    EXPECT_EQ(log.find("成功"), std::string::npos);
    EXPECT_NE(log.find("\n★解析に失敗しました\n\n"), std::string::npos);
    EXPECT_EQ(wizard->GetChosenObject(), nullptr);
    EXPECT_FALSE(Enabled(IDOK));
    for (int id : {IDC_WIZARD_UPDATE_TIME, IDC_WIZARD_REQUEST, IDC_WIZARD_JUDGEMENT})
        EXPECT_EQ(Label(id), "不明");
    // OK cannot be taken without a choice.
    wizard->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(wizard->GetSafeHwnd());
}

TEST_F(CheckWizardTest, ASecondTrialStartsAfreshAndDropsTheEarlierChoice)
{
    checker.answers.head = Answer(kTime);
    Run();
    ASSERT_TRUE(Enabled(IDOK));
    checker.answers.head = Answer(0);
    checker.answers.get = Answer(0, "nothing");
    Run();
    const std::string log = Log();
    // rfind with a start position of 0 can only find a prefix. This checks that the log was
    // restarted, not appended to.
    EXPECT_EQ(log.rfind("■ステップ1", 0), 0u);
    EXPECT_EQ(log.find("成功"), std::string::npos) << log;
    EXPECT_EQ(wizard->GetChosenObject(), nullptr);
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_EQ(Label(IDC_WIZARD_REQUEST), "不明");
}

// A stubborn check run started from the main window keeps the editor busy. The wizard's own run is
// then refused with a message box before any candidate or log line is made.
TEST_F(CheckWizardTest, ARunOfTheMainWindowInPlaceShowsTheBusyBox)
{
    checker.answers.stubborn = true;
    SelectInList({a2});
    ASSERT_TRUE(editor->StartCheck(RUN_CHECK, 0, {}, {}));
    // The pump waits until a worker has begun, so the editor is certainly busy when the wizard
    // tries to run.
    ASSERT_TRUE(testenv::PumpUntil([this] { return checker.answers.begun.load(); }));
    CMessageBoxScript boxes(IDYES);
    wizard->OnRun();
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(Text(boxes.Shown()[0].text), "チェック実行中です。終了するまで実行できません。");
    EXPECT_FALSE(wizard->IsRunning());
    EXPECT_TRUE(wizard->GetCandidates().empty());
    EXPECT_EQ(Log(), "");
    // Stop ends the stubborn run, so the fixture tears down an idle editor.
    editor->Stop();
    EXPECT_FALSE(editor->IsBusy());
}

// With stubborn answers the workers never finish by themselves. Every stop in this test goes
// through the confirmation box.
TEST_F(CheckWizardTest, StopAnalysesWhatFinishedAndAForcedStopLeavesNoListener)
{
    checker.answers.stubborn = true;
    wizard->OnRun();
    ASSERT_TRUE(wizard->IsRunning());
    EXPECT_FALSE(Enabled(IDC_WIZARD_RUN));
    EXPECT_TRUE(Enabled(IDC_WIZARD_STOP));
    ASSERT_TRUE(testenv::PumpUntil([this] { return checker.answers.begun.load(); }));

    // Refused: the run goes on and can still be stopped.
    CMessageBoxScript boxes;
    // Answering no to the confirmation leaves the run going, with Stop still enabled for a second
    // try.
    boxes.Answer(IDNO);
    wizard->OnStop();
    EXPECT_TRUE(wizard->IsRunning());
    EXPECT_TRUE(Enabled(IDC_WIZARD_STOP));

    // Answering yes stops the run by force. The wizard stops listening to the checker and writes
    // no step 2.
    boxes.Answer(IDYES);
    wizard->OnStop();
    EXPECT_FALSE(editor->IsBusy());
    EXPECT_FALSE(wizard->IsRunning());
    EXPECT_TRUE(Enabled(IDC_WIZARD_RUN));
    const auto& listeners = checker.GetListeners();
    EXPECT_EQ(std::find(listeners.begin(), listeners.end(), wizard.get()), listeners.end());
    EXPECT_EQ(Log().find("■ステップ2"), std::string::npos) << "a terminated run tells nothing";

    // A stop that ends the run normally still analyses it.
    checker.answers.stubborn = false;
    checker.answers.head = Answer(kTime);
    Run();
    EXPECT_TRUE(Enabled(IDOK));
}

// holdGet keeps the GET worker waiting while HEAD finishes. The pump waits for exactly one
// finished check, then a stop analyses only that HEAD result, and it succeeds.
TEST_F(CheckWizardTest, AStoppedRunIsAnalysedOverTheChecksThatFinished)
{
    checker.answers.head = Answer(kTime);
    checker.answers.holdGet = true;
    wizard->OnRun();
    ASSERT_TRUE(testenv::PumpUntil(
        [this] { return checker.answers.begun.load() && wizard->finishedChecks.size() == 1; }));
    wizard->OnStop();
    EXPECT_FALSE(editor->IsBusy());
    EXPECT_FALSE(wizard->IsRunning());
    const std::string log = Log();
    EXPECT_NE(log.find("■ステップ2 結果解析\n[0] HEADリクエストのみ, 日付による判定\n    => 成功"),
        std::string::npos)
        << log;
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_EQ(Label(IDC_WIZARD_REQUEST), "HEADリクエストのみ");
}

// The script runs inside DoModal. It presses Run, waits for a worker, then ends the dialog with
// Cancel; the message box script answers the stop confirmation.
TEST_F(CheckWizardTest, CancelDuringARunStopsItAndEndsTheDialog)
{
    checker.answers.stubborn = true;
    CMessageBoxScript boxes(IDYES);
    CDialogScript script;
    auto startAndCancel = [this](CDialog& shown) {
        shown.SendMessage(WM_COMMAND, IDC_WIZARD_RUN, 0);
        EXPECT_TRUE(testenv::PumpUntil([this] { return checker.answers.begun.load(); }));
        return IDCANCEL;
    };
    script.Answer(startAndCancel);
    {
        CTestWizard modal(editor.get(), a1, nullptr);
        EXPECT_EQ(modal.DoModal(), IDCANCEL);
        EXPECT_FALSE(editor->IsBusy());
        EXPECT_EQ(modal.GetChosenObject(), nullptr);
    }

    // A run that would not stop outlives the wizard, and so do the
    // candidates it checks.
    checker.answers.begun = false;
    // Refusing the stop still ends the dialog with IDCANCEL. The run stays busy after the wizard
    // is destroyed.
    boxes.Answer(IDNO);
    script.Answer(startAndCancel);
    {
        CTestWizard modal(editor.get(), a1, nullptr);
        EXPECT_EQ(modal.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(editor->IsBusy());
    // Stopping here leaves the editor idle for the fixture's teardown.
    editor->Stop();
    EXPECT_FALSE(editor->IsBusy());
}

} // namespace
