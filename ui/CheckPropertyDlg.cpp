/*
 * Builds the check page from the shared method controls and the expression's edits, boxes and
 * buttons, loads them from the working copy in OnActivate, and stores them back in Apply. The test
 * button applies the page first, then searches the source dialog's text at once, or makes this
 * page the source dialog's target and waits for its changed message, which WindowProc turns into
 * RunTest. The template chooser is a replaceable function held in a function-local static. After
 * each modal step the page is checked again through a QPointer and its window handle.
 */
#include "ui/CheckPropertyDlg.h"

#include "checker/RegexpSearchSettings.h"
#include "document/PropertyEditor.h"
#include "foundation/RegManager.h"
#include "model/DateTimeText.h"
#include "model/QbObject.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "ui/CheckWizardDlg.h"
#include "ui/HistoryCombo.h"
#include "ui/RegexpTemplateDlg.h"
#include "ui/SrcDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <utility>

namespace {

// The template dialog has no parent: closing the property dialog deletes the
// page's children, and this dialog lives on the stack while it is shown.
BOOL ChooseFromTemplateDialog(CString& pattern, CString& format)
{
    // Only IDOK hands back the pattern and format; any other result leaves both as they were.
    CRegexpTemplateDlg dialog;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    pattern = dialog.GetPattern();
    format = dialog.GetFormat();
    return TRUE;
}

RegexpTemplateChooser& Chooser()
{
    // Created on first use, so the template dialog is the chooser until SetRegexpTemplateChooser
    // replaces it.
    static RegexpTemplateChooser chooser = ChooseFromTemplateDialog;
    return chooser;
}

// The controls of the judgement by expression, enabled together.
const int kRegexControls[] = {IDC_CHECK_TEST, IDC_CHECK_TEMPLATE, IDC_CHECK_SEARCH,
    IDC_CHECK_REPLACE, IDC_CHECK_MATCH_INDEX, IDC_CHECK_MATCH_INDEX_LABEL, IDC_CHECK_CASE,
    IDC_CHECK_TO_HALF_WIDTH, IDC_CHECK_CONVERT_TIME};

QCheckBox* MakeCheckBox(QWidget* parent, int id, const char* text)
{
    auto* box = new QCheckBox(ToQString(text), parent);
    ::SetDlgCtrlID(box, id);
    return box;
}

} // namespace

RegexpTemplateChooser SetRegexpTemplateChooser(RegexpTemplateChooser chooser)
{
    // std::exchange stores the new chooser and returns the old one, so a caller can restore it
    // later; an empty function turns the template button off.
    return std::exchange(Chooser(), std::move(chooser));
}

CString FormatRegexpTestLine(
    const RegexpSearchSettings& settings, const RegexpSearchResult& outcome)
{
    CString result;
    // An empty match means the search failed, so nothing was replaced: no match gives "検索結果: 検索失敗
    // -> 置換失敗".
    if (outcome.matched.IsEmpty())
        result = "置換失敗";
    else if (!settings.convertTime)
        result = outcome.text;
    else
        result.Format("%s -> %s", outcome.text.GetString(),
            outcome.time < 0 ? "時刻変換失敗" : FormatDateTime(outcome.time).GetString());
    CString line;
    line.Format("検索結果: %s -> %s",
        outcome.matched.IsEmpty() ? "検索失敗" : outcome.matched.GetString(), result.GetString());
    return line;
}

CCheckPropertyDlg::CCheckPropertyDlg(CPropertyEditor* editor)
    : CPropertyPage(IDD_PROPERTY_CHECK, editor)
{
    AddCommand(IDC_CHECK_TEST, [this] { OnTest(); });
    AddCommand(IDC_CHECK_TEMPLATE, [this] { OnTemplate(); });
    AddCommand(IDC_CHECK_WIZARD, [this] { OnWizard(); });
}

CString CCheckPropertyDlg::GetTitle()
{
    return "チェック";
}

BOOL CCheckPropertyDlg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_controls.CreateRequestGroup(this, "リクエスト方法"));

    auto* judge = new QGroupBox(ToQString("判定方法"), this);
    auto* grid = new QGridLayout(judge);
    m_controls.CreateJudgeBoxes(judge, true);
    grid->addWidget(m_controls.date.data(), 0, 0, 1, 3);
    grid->addWidget(m_controls.size.data(), 1, 0, 1, 3);
    auto* regexRow = new QHBoxLayout;
    regexRow->addWidget(m_controls.regex.data());
    regexRow->addStretch();
    for (const auto& [id, text] : {std::pair<int, const char*> {IDC_CHECK_TEMPLATE, "テンプレート"},
             std::pair<int, const char*> {IDC_CHECK_TEST, "検索実行"}}) {
        auto* button = new QPushButton(ToQString(text), judge);
        // Not auto-default, so a focused button does not become the default one that Enter would
        // press.
        button->setAutoDefault(false);
        ConnectCommandButton(button, id);
        regexRow->addWidget(button);
    }
    grid->addLayout(regexRow, 2, 0, 1, 3);
    grid->addWidget(new QLabel(ToQString("検索:"), judge), 3, 0);
    grid->addWidget(AddEdit(IDC_CHECK_SEARCH), 3, 1, 1, 2);
    grid->addWidget(new QLabel(ToQString("置換:"), judge), 4, 0);
    grid->addWidget(AddEdit(IDC_CHECK_REPLACE), 4, 1, 1, 2);
    grid->addWidget(AddEdit(IDC_CHECK_MATCH_INDEX), 5, 1);
    grid->addWidget(
        AddLabel(IDC_CHECK_MATCH_INDEX_LABEL, "番目の一致を採用(0～。負の数で最後から)"), 5, 2);
    grid->addWidget(MakeCheckBox(judge, IDC_CHECK_CASE, "大文字小文字を区別"), 6, 1, 1, 2);
    grid->addWidget(
        MakeCheckBox(judge, IDC_CHECK_TO_HALF_WIDTH, "全角英数字を半角に変換"), 7, 1, 1, 2);
    grid->addWidget(
        MakeCheckBox(judge, IDC_CHECK_CONVERT_TIME, "置換後の文字列を時刻変換"), 8, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addWidget(judge);

    auto* wizardRow = new QHBoxLayout;
    auto* wizard = new QPushButton(ToQString("ウィザード"), this);
    wizard->setAutoDefault(false);
    ConnectCommandButton(wizard, IDC_CHECK_WIZARD);
    wizardRow->addWidget(wizard);
    wizardRow->addWidget(new QLabel(ToQString("※リクエスト方法・判定方法を自動的に決定"), this));
    wizardRow->addStretch();
    layout->addLayout(wizardRow);
    layout->addStretch();

    // Each request radio click redoes the enabling, since a HEAD choice disables the expression
    // box and, with it, its controls.
    for (QRadioButton* radio :
        {m_controls.both.data(), m_controls.head.data(), m_controls.get.data()})
        QObject::connect(radio, &QAbstractButton::clicked, this, [this] { UpdateEnabling(); });
    QObject::connect(
        m_controls.regex, &QAbstractButton::clicked, this, [this] { EnableRegexControls(); });
    return TRUE;
}

void CCheckPropertyDlg::UpdateEnabling()
{
    m_controls.EnableJudgements();
    EnableRegexControls();
}

void CCheckPropertyDlg::EnableRegexControls()
{
    // Enabled only when the expression box is both checked and enabled; under HEAD only, a ticked
    // box still leaves its controls disabled.
    const bool enabled
        = m_controls.regex && m_controls.regex->isEnabled() && m_controls.regex->isChecked();
    for (int id : kRegexControls) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
    }
}

void CCheckPropertyDlg::FillMatchControls(const RegexpSearchSettings& settings)
{
    SetEditText(IDC_CHECK_SEARCH, settings.search);
    SetEditText(IDC_CHECK_REPLACE, settings.replace);
    CString index;
    index.Format("%d", settings.matchIndex);
    SetEditText(IDC_CHECK_MATCH_INDEX, index);
    SetChecked(IDC_CHECK_CONVERT_TIME, settings.convertTime);
    SetChecked(IDC_CHECK_TO_HALF_WIDTH, settings.toHalfWidth);
    // The case box is ticked when the options hold no 'i': options "i" leave it unticked, and
    // Apply writes "i" back for an unticked box.
    SetChecked(IDC_CHECK_CASE, settings.options.Find('i') < 0);
}

void CCheckPropertyDlg::OnActivate()
{
    const CQbObject* node = GetObject();
    // Nothing is loaded without a node or before the expression box exists.
    if (!node || !m_controls.regex)
        return;
    // The method goes in before UpdateEnabling, so the enabling follows the loaded request and
    // boxes.
    m_controls.SetMethod(node->GetMethod());
    UpdateEnabling();
    FillMatchControls(GetMatchSettings(*node));
}

BOOL CCheckPropertyDlg::Apply()
{
    CQbObject* node = GetObject();
    if (!node || !m_controls.regex)
        return TRUE;
    const std::int32_t method = m_controls.GetMethod();
    const CString pattern = GetEditText(IDC_CHECK_SEARCH);
    QLineEdit* search = Edit(IDC_CHECK_SEARCH);
    if (search && search->isEnabled()) {
        CRegManager compiler;
        // The pattern is tried on an empty string; a negative result is taken as a failed compile
        // and refuses before anything is written.
        if (compiler.FullMatch(std::string(), std::string(pattern, pattern.GetLength())) < 0) {
            m_editor->ShowMessage("正規表現のコンパイルに失敗しました");
            return FALSE;
        }
    }
    // The values go in together or not at all: a refused one leaves the
    // working copy as it was.
    const std::int32_t oldMethod = node->GetMethod();
    const CString oldOptions = node->GetCheckOption();
    const CString replace = GetEditText(IDC_CHECK_REPLACE);
    struct Store
    {
        int control;
        const char* name;
        std::function<bool()> store;
    };
    // Stored in this order, so the first value that fails names its field and control: a failing
    // search store gives "検索はこの値では保存できません" with the search edit's id.
    const Store stores[] = {
        {IDC_CHECK_REPLACE, "置換",
            [&] { return node->SetPropertyString("REPLACE", replace, ""); }},
        {IDC_CHECK_SEARCH, "検索", [&] { return node->SetPropertyString("SEARCH", pattern, ""); }},
        {IDC_CHECK_CONVERT_TIME, "時刻変換",
            [&] {
                return node->SetPropertyBool(
                    "CONVERTTIME", IsChecked(IDC_CHECK_CONVERT_TIME), true);
            }},
        {IDC_CHECK_TO_HALF_WIDTH, "半角変換",
            [&] {
                return node->SetPropertyBool("TOHAN", IsChecked(IDC_CHECK_TO_HALF_WIDTH), false);
            }},
        {IDC_CHECK_MATCH_INDEX, "一致の番号",
            [&] {
                return node->SetPropertyInt(
                    "MATCHINDEX", ParseSignedNumber(GetEditText(IDC_CHECK_MATCH_INDEX)), 0);
            }},
        {IDC_CHECK_CASE, "大文字小文字の区別",
            [&] {
                // An unticked case box stores "i", a ticked one an empty string.
                return node->SetPropertyString(
                    "REGOPTION", IsChecked(IDC_CHECK_CASE) ? "" : "i", "i");
            }},
    };
    // The method goes in before the stores, so a failed store must put the old method back too.
    node->SetMethod(method);
    for (const Store& store : stores) {
        if (!store.store()) {
            node->SetMethod(oldMethod);
            node->SetCheckOption(oldOptions);
            CString text;
            text.Format("%sはこの値では保存できません", store.name);
            return Refuse(text, store.control);
        }
    }
    return TRUE;
}

bool CCheckPropertyDlg::IsSourceFresh(CSrcDlg& source, const CQbObject& node) const
{
    // The text is fresh when the dialog is shown with text, its caption is the node's check URL
    // (or its URL), and its width conversion matches the node's TOHAN setting.
    return source.IsVisible() && !source.GetSource().IsEmpty()
        && source.GetCaption() == node.GetCheckURLOrURL()
        && source.m_normalizeWidth == node.GetPropertyBool("TOHAN", false);
}

void CCheckPropertyDlg::OnTest()
{
    // The QPointer becomes null if the page is deleted while Apply shows a message box.
    QPointer<CCheckPropertyDlg> alive(this);
    // A refusal's message box is a modal step too.
    if (!Apply() || !alive)
        return;
    CSrcDlg* source = m_editor->GetSourceDialog();
    const CQbObject* node = GetObject();
    if (!source || !node)
        return;
    if (IsSourceFresh(*source, *node)) {
        if (source->IsSourceComplete()) {
            RunTest();
            return;
        }
        // The node's page is still going into the view: searched now, a
        // match further down would be reported missing. The source dialog
        // tells this page once the text is all in; the test runs then.
        source->m_targetWindow = GetSafeHwnd();
        return;
    }
    const int answer = AfxMessageBox("本文が取得されていません。取得しますか？", MB_YESNO);
    // After the message box the page may have lost its window, and the source dialog and node are
    // looked up again below instead of being reused.
    if (answer != IDYES || !alive || !GetSafeHwnd())
        return;
    source = m_editor->GetSourceDialog();
    node = GetObject();
    if (!source || !node)
        return;
    // The source dialog tells this page when the fetched text has arrived;
    // the test runs then.
    source->m_targetWindow = GetSafeHwnd();
    // The width conversion is taken from the node so that the fetched text passes IsSourceFresh.
    source->m_normalizeWidth = node->GetPropertyBool("TOHAN", false);
    m_editor->FetchPageBody();
}

void CCheckPropertyDlg::RunTest()
{
    CSrcDlg* found = m_editor->GetSourceDialog();
    const CQbObject* node = GetObject();
    if (!found || !node)
        return;
    QPointer<CSrcDlg> source(found);
    const RegexpSearchSettings settings = GetMatchSettings(*node);
    // The settings come from the working copy, not the edits, so in OnTest the search uses what
    // Apply has just stored.
    const RegexpSearchResult outcome = ApplyRegexpTemplate(settings, source->GetSource());
    source->FocusSource();
    source->SetResultText(FormatRegexpTestLine(settings, outcome));
    // The found range is selected; after a miss's message the selection goes back to 0, 0.
    source->SelectSourceRange(outcome.start, outcome.end);
    if (!outcome.matched.IsEmpty())
        return;
    MessageBox(source->GetSafeHwnd(), "検索に失敗しました", "Quibel", MB_OK);
    // Neither this page nor the source dialog's window need still be there.
    if (!source)
        return;
    source->FocusSource();
    source->SelectSourceRange(0, 0);
}

void CCheckPropertyDlg::OnTemplate()
{
    // A copy: the chooser may be replaced while its dialog is open.
    const RegexpTemplateChooser chooser = Chooser();
    if (!chooser)
        return;
    QPointer<CCheckPropertyDlg> alive(this);
    RegexpSearchSettings chosen;
    // The template's format goes into replace; a cancelled chooser, or a page gone meanwhile,
    // changes nothing.
    if (!chooser(chosen.search, chosen.replace) || !alive || !GetSafeHwnd())
        return;
    // Only search and replace come from the template; the index, case and conversion controls take
    // the values of a default RegexpSearchSettings.
    FillMatchControls(chosen);
}

void CCheckPropertyDlg::OnWizard()
{
    CQbObject* node = GetObject();
    if (!node)
        return;
    QPointer<CCheckPropertyDlg> alive(this);
    // Without a parent widget: the property dialog's window, and this page
    // with it, may go while the wizard is open, and would take a child
    // dialog with them.
    CCheckWizardDlg wizard(m_editor->GetEditor(), node, nullptr);
    if (wizard.DoModal() != IDOK || !alive || !GetSafeHwnd())
        return;
    const CQbObject* chosen = wizard.GetChosenObject();
    const CCheckResult result = wizard.GetChosenResult();
    if (!chosen)
        return;
    // The match settings are copied only when the chosen method has METHOD_REGEX; otherwise the
    // expression's fields keep their values.
    m_controls.SetMethod(chosen->GetMethod());
    UpdateEnabling();
    if (chosen->GetMethod() & METHOD_REGEX)
        FillMatchControls(GetMatchSettings(*chosen));
    // The working copy may have been renewed while the wizard was open.
    if (result.time > 0) {
        if (CQbObject* copy = GetObject())
            copy->SetUpdateTime(result.time);
    }
}

LRESULT CCheckPropertyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number comes from GetSourceDialogChangedMessage, not from a constant.
    if (message == GetSourceDialogChangedMessage()) {
        if (!GetSafeHwnd())
            return 0;
        RunTest();
        return 1;
    }
    if (message == WM_DESTROY) {
        // The source dialog no longer tells a page that is gone.
        CSrcDlg* source = m_editor ? m_editor->GetSourceDialog() : nullptr;
        // Cleared only while the target is still this page, so another page's registration stays.
        if (source && source->m_targetWindow == GetSafeHwnd())
            source->m_targetWindow = nullptr;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}
