/*
 * Implements the check wizard dialog, plus two helpers that turn a node's method flags into the
 * texts it shows. OnRun rebuilds the candidates from the dialog's private copy of the node and
 * hands the first HEAD and the first GET candidate to the editor's test run, with the dialog
 * itself as the listener. The callbacks write progress dots to the log while the inherited
 * recorder collects the finished checks. OnRunEnded pairs each candidate with the matching
 * finished check, reapplies regular-expression candidates to that result, and picks the first pair
 * with a positive time. m_running and m_success decide which of Run, Stop and OK are enabled.
 */
#include "ui/CheckWizardDlg.h"

#include "checker/QbChecker.h"
#include "checker/QbCheckerThread.h"
#include "checker/RegexpTemplate.h"
#include "document/QbEditor.h"
#include "foundation/AppPaths.h"
#include "model/DateTimeText.h"
#include "model/RunActivity.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "ui/LogEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Ids of the caption labels in the result grid's first column.
constexpr int kLabelUpdateTime = 1172;
constexpr int kLabelRequest = 1173;
constexpr int kLabelJudgement = 1174;
const char kUnknown[] = "不明";

void SetControlText(CWnd& dialog, int id, const CString& text)
{
    // Ids that are missing or do not name a QLabel are ignored.
    if (auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(id)))
        label->setText(ToQString(text));
}

void EnableControl(CWnd& dialog, int id, bool enabled)
{
    if (QWidget* control = dialog.GetDlgItem(id))
        control->setEnabled(enabled);
}

// The candidate that answers for a finished check: the same request.
bool SharesRequest(const CQbObject& candidate, const CQbObject& checked)
{
    // The candidate's request is HEAD when it has the HEAD flag and GET otherwise, and a check
    // matches when both nodes carry that flag. So a HEAD|DATE candidate matches the HEAD test
    // node, and a GET|REGEX candidate matches the GET one.
    const std::int32_t request = (candidate.GetMethod() & METHOD_HEAD) ? METHOD_HEAD : METHOD_GET;
    return (candidate.GetMethod() & request) && (checked.GetMethod() & request);
}

} // namespace

CString GetWizardRequestText(const CQbObject& node)
{
    const std::int32_t method = node.GetMethod();
    // HEAD is tested first, so a node with both flags reads as HEAD only.
    if (method & METHOD_HEAD)
        return "HEADリクエストのみ";
    if (method & METHOD_GET)
        return "GETリクエストのみ";
    return kUnknown;
}

CString GetWizardJudgementText(const CQbObject& node)
{
    const std::int32_t method = node.GetMethod();
    // Date wins over size and size over regular expression when several flags are set.
    if (method & METHOD_DATE)
        return "日付による判定";
    if (method & METHOD_SIZE)
        return "サイズの変化による判定";
    if (method & METHOD_REGEX) {
        CString text;
        text.Format("%s (%s, %s)", "正規表現による判定",
            node.GetPropertyString("SEARCH", "").GetString(),
            node.GetPropertyString("REPLACE", "").GetString());
        return text;
    }
    return kUnknown;
}

CCheckWizardDlg::CCheckWizardDlg(CQbEditor* editor, const CQbObject* node, CWnd* parent)
    : CDialog(IDD_CHECK_WIZARD, parent)
    , m_editor(editor)
    , m_node(node ? node->CloneShallow() : nullptr)
{
    AddCommand(IDC_WIZARD_RUN, [this] { OnRun(); });
    AddCommand(IDC_WIZARD_STOP, [this] { OnStop(); });
}

CCheckWizardDlg::~CCheckWizardDlg()
{
    // The log goes before the window that holds it.
    m_log.reset();
    DestroyDialogWindow();
    // The candidates are handed off only after the window is gone.
    DeleteCandidates();
}

BOOL CCheckWizardDlg::OnInitDialog()
{
    CString caption;
    caption.Format("チェックウィザード %s", m_node ? m_node->GetCheckURLOrURL().GetString() : "");
    setWindowTitle(ToQString(caption));
    setSizeGripEnabled(true);
    resize(480, 420);

    auto* layout = new QVBoxLayout(this);
    auto* note
        = new QLabel(ToQString("チェック方法を自動的に選択します。\n[実行]後、選択されたチェック"
                               "方法でよければ[OK]を押してください。"),
            this);
    ::SetDlgCtrlID(note, IDC_WIZARD_NOTE);
    layout->addWidget(note);

    m_log = std::make_unique<CLogEdit>(this, IDC_WIZARD_LOG);
    layout->addWidget(m_log->GetWidget(), 1);

    auto* group = new QGroupBox(ToQString("結果"), this);
    ::SetDlgCtrlID(group, IDC_WIZARD_RESULT_GROUP);
    auto* grid = new QGridLayout(group);
    // Each entry is a caption id, the caption text and the value label's id; every value starts as
    // the unknown text.
    const std::pair<std::pair<int, const char*>, int> rows[] = {
        {{kLabelUpdateTime, "更新日時:"}, IDC_WIZARD_UPDATE_TIME},
        {{kLabelRequest, "リクエスト方法:"}, IDC_WIZARD_REQUEST},
        {{kLabelJudgement, "判定方法:"}, IDC_WIZARD_JUDGEMENT},
    };
    int row = 0;
    for (const auto& [label, value] : rows) {
        auto* name = new QLabel(ToQString(label.second), group);
        ::SetDlgCtrlID(name, label.first);
        grid->addWidget(name, row, 0);
        auto* text = new QLabel(ToQString(kUnknown), group);
        ::SetDlgCtrlID(text, value);
        grid->addWidget(text, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const auto& [id, text] : {std::pair<int, const char*> {IDC_WIZARD_RUN, "実行"},
             std::pair<int, const char*> {IDC_WIZARD_STOP, "中止"}}) {
        auto* button = new QPushButton(ToQString(text), this);
        // Without auto-default, focusing Run or Stop does not make it the default button.
        button->setAutoDefault(false);
        ConnectCommandButton(button, id);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    AddOkCancelRow(layout);

    // At the start OK and Stop are disabled and Run is enabled.
    UpdateButtons();
    ClearLog();
    return TRUE;
}

void CCheckWizardDlg::UpdateButtons()
{
    EnableControl(*this, IDOK, m_success);
    EnableControl(*this, IDC_WIZARD_RUN, !m_running);
    EnableControl(*this, IDC_WIZARD_STOP, m_running);
}

void CCheckWizardDlg::ClearLog()
{
    if (m_log)
        m_log->Clear();
}

void CCheckWizardDlg::Log(const char* text)
{
    if (m_log)
        m_log->AppendText(text);
}

void CCheckWizardDlg::SetResultTexts(
    const CString& request, const CString& judgement, const CString& time)
{
    SetControlText(*this, IDC_WIZARD_REQUEST, request);
    SetControlText(*this, IDC_WIZARD_JUDGEMENT, judgement);
    SetControlText(*this, IDC_WIZARD_UPDATE_TIME, time);
}

void CCheckWizardDlg::DeleteCandidates()
{
    // m_chosen points into the candidates, so it is cleared before they go.
    m_chosen = nullptr;
    // The raw pointers pass into unique_ptrs in a shared vector, so the nodes are freed when the
    // last holder releases it.
    auto candidates = std::make_shared<std::vector<std::unique_ptr<CQbObject>>>();
    for (CQbObject* candidate : m_candidates)
        candidates->emplace_back(candidate);
    m_candidates.clear();
    // A run that could not be stopped may still read them.
    KeepUntilRunsEnd(std::move(candidates));
}

RegexpTemplateList CCheckWizardDlg::LoadTemplates()
{
    return LoadRegexpTemplates(GetRegexpTemplateFilePath());
}

void CCheckWizardDlg::BuildCandidates()
{
    if (!m_node)
        return;
    // The two date candidates come first, HEAD before GET, and the analysis tries candidates in
    // this order.
    for (std::int32_t method : {METHOD_HEAD | METHOD_DATE, METHOD_GET | METHOD_DATE}) {
        CQbObject* candidate = m_node->CloneShallow();
        candidate->SetMethod(method);
        m_candidates.push_back(candidate);
    }
    for (const RegexpTemplate& regexpTemplate : LoadTemplates()) {
        // The unique_ptr frees the clone of a template that cannot be stored.
        std::unique_ptr<CQbObject> candidate(m_node->CloneShallow());
        candidate->SetMethod(METHOD_GET | METHOD_REGEX);
        // The defaults remove the node's own entries, so that the template
        // is read as it was proved.
        const bool stored = candidate->SetPropertyString("SEARCH", regexpTemplate.pattern, "")
            && candidate->SetPropertyString("REPLACE", regexpTemplate.format, "")
            && candidate->SetPropertyBool("CONVERTTIME", true, true)
            && candidate->SetPropertyInt("MATCHINDEX", 0, 0)
            && candidate->SetPropertyString("REGOPTION", "i", "i");
        // A template that the node's properties cannot hold would be tried
        // with the node's own expression: it is left out instead.
        if (stored)
            m_candidates.push_back(candidate.release());
    }
}

void CCheckWizardDlg::OnRun()
{
    // Without a node of its own the run would take the window's current
    // node instead.
    if (!m_editor || !m_node || m_running)
        return;
    // While the editor is busy, nothing changes: no state, no candidates, no log.
    if (m_editor->IsBusy()) {
        AfxMessageBox("チェック実行中です。終了するまで実行できません。", MB_OK);
        return;
    }
    // The state is set before StartCheck, so the buttons already show a run when the callbacks
    // begin.
    m_running = true;
    m_success = false;
    UpdateButtons();
    ClearLog();
    DeleteCandidates();
    BuildCandidates();
    CQbObjectVector nodes;
    // With the build order above, the test run receives exactly the two date candidates, HEAD then
    // GET. The regular-expression candidates reuse the GET check's result.
    for (std::int32_t request : {METHOD_HEAD, METHOD_GET}) {
        auto found = std::find_if(m_candidates.begin(), m_candidates.end(),
            [request](const CQbObject* candidate) { return candidate->GetMethod() & request; });
        if (found != m_candidates.end())
            nodes.push_back(*found);
    }
    // A run that does not start puts the buttons back; m_success stays false.
    if (!m_editor->StartCheck(RUN_WIZARD_TEST, 0, nodes, {this})) {
        m_running = false;
        UpdateButtons();
    }
}

void CCheckWizardDlg::OnStop()
{
    if (!m_running || !m_editor)
        return;
    // A run that stops tells its end, and the analysis clears the running
    // state; one ended by force tells nothing.
    m_editor->Stop();
    // If the checker still runs, its end callback will follow and clear m_running. Otherwise the
    // listener is removed so that no late callback reaches the dialog, and the state is reset
    // here.
    CQbChecker* checker = m_editor->GetChecker();
    if (checker && checker->IsRunning())
        return;
    if (checker)
        checker->RemoveListener(this);
    m_running = false;
    UpdateButtons();
}

void CCheckWizardDlg::OnOK()
{
    // OK without a successful analysis is ignored and the dialog stays open.
    if (m_success)
        EndDialog(IDOK);
}

void CCheckWizardDlg::OnCancel()
{
    // Stopping first keeps a run from calling back into a closed dialog.
    OnStop();
    EndDialog(IDCANCEL);
}

void CCheckWizardDlg::OnRunStarted(const CQbObjectVector& items)
{
    // The base clears the earlier run's checks and stamps the start.
    CRecordCheckerListener::OnRunStarted(items);
    Log("■ステップ1 リクエスト送信\n");
    CString line;
    line.Format("URL: %s\n", m_node ? m_node->GetCheckURLOrURL().GetString() : "");
    Log(line);
}

void CCheckWizardDlg::OnItemStarted(CQbObject*)
{
    Log(".");
}

void CCheckWizardDlg::OnItemProgress(CQbObject*, std::int32_t)
{
    Log(".");
}

void CCheckWizardDlg::OnItemFinished(CQbObject* item, const CCheckResult& result)
{
    // The result is recorded before the dot so the analysis can find it.
    CRecordCheckerListener::OnItemFinished(item, result);
    Log(".");
}

void CCheckWizardDlg::OnRunEnded(const CQbObjectVector& items, BOOL aborted)
{
    CRecordCheckerListener::OnRunEnded(items, aborted);
    Log("\n\n■ステップ2 結果解析\n");
    std::vector<std::pair<CQbObject*, CCheckResult>> pairs;
    // Each candidate takes the first recorded check of the same request; a candidate whose request
    // never finished is skipped.
    for (CQbObject* candidate : m_candidates) {
        auto check = std::find_if(finishedChecks.begin(), finishedChecks.end(),
            [candidate](const CFinishedCheck& finished) {
                return finished.first && SharesRequest(*candidate, *finished.first);
            });
        if (check == finishedChecks.end())
            continue;
        // A copy, because several regular-expression candidates read the same GET result and each
        // one rewrites its own.
        CCheckResult result = check->second;
        if (candidate->GetMethod() & METHOD_REGEX)
            DetectUpdateByRegexp(*candidate, result);
        pairs.emplace_back(candidate, std::move(result));
    }
    // Any earlier choice is dropped before the new analysis.
    m_success = false;
    m_chosen = nullptr;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [candidate, result] = pairs[i];
        CString line;
        line.Format("[%d] %s, %s\n", static_cast<int>(i),
            GetWizardRequestText(*candidate).GetString(),
            GetWizardJudgementText(*candidate).GetString());
        Log(line);
        // A positive time is success, and the loop stops at the first. For example, if the HEAD
        // date yields no time, [0] is logged as a failure and [1], the GET date, is tried.
        if (result.time > 0) {
            line.Format("    => 成功 [%s]\n", FormatDateTimeShort(result.time).GetString());
            Log(line);
            m_chosen = candidate;
            m_chosenResult = result;
            m_success = true;
            break;
        }
        Log("    => 失敗\n");
    }
    Log(m_success ? "\n★解析に成功しました\n\n" : "\n★解析に失敗しました\n\n");
    m_running = false;
    UpdateButtons();
    // The result labels show either the choice or the unknown text for all three fields.
    if (m_success)
        SetResultTexts(GetWizardRequestText(*m_chosen), GetWizardJudgementText(*m_chosen),
            FormatDateTimeShort(m_chosenResult.time));
    else
        SetResultTexts(kUnknown, kUnknown, kUnknown);
}
