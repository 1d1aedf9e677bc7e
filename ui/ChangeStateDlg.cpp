/*
 * Builds the state change dialog's controls in OnInitDialog, fills them from m_options, and writes
 * them back into m_options in OnOK, so GetOptions returns what the user accepted. Every control is
 * found again by the id given to it with SetDlgCtrlID, through IsChecked, SetChecked and Button,
 * so each id is set before any of those calls look it up. The request radios and judgement boxes
 * are enabled only while their own "change" box is ticked, and EnableGroups keeps that in step on
 * each click. The reset boxes take their labels from the column manager's column titles.
 */
#include "ui/ChangeStateDlg.h"

#include "platform/text/QtText.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "ui/ColumnManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The reset boxes named after their columns: "%s初期化".
struct ResetBox
{
    // The control id given to the check box.
    int id;
    // The column whose title, without its leading asterisks, names the box.
    int column;
};
// OnInitDialog walks this array in order, so after the icon box this is the order the boxes appear
// in, whatever order their id constants have.
const ResetBox kResetBoxes[] = {
    {IDC_STATE_RESET_INFORMATION, 12},
    {IDC_STATE_RESET_CODE, 11},
    {IDC_STATE_RESET_UPDATE_TIME, 5},
    {IDC_STATE_RESET_SIZE, 13},
    {IDC_STATE_RESET_MATCH, 18},
    {IDC_STATE_RESET_LOCATION, 26},
};

// A title "*Size" becomes "Size初期化"; TrimLeft removes every leading '*' but leaves an asterisk
// inside the title.
CString ResetText(int column)
{
    CString title = GetColumnManager().GetColumnTitle(column);
    // The property columns' titles carry "*" in front.
    title.TrimLeft('*');
    CString text;
    // The CString is cast to a plain C string because it is passed through the variable arguments
    // of Format.
    text.Format("%s初期化", static_cast<LPCSTR>(title));
    return text;
}

} // namespace

// Only the template id is set here; the controls are created in OnInitDialog.
CChangeStateDlg::CChangeStateDlg(CWnd* parent)
    : CDialog(IDD_CHANGE_STATE, parent)
{
}

// Null when no child has the id or the child is not a button; EnableGroups passes only ids that
// OnInitDialog has created as buttons.
QAbstractButton* CChangeStateDlg::Button(int id) const
{
    return qobject_cast<QAbstractButton*>(GetDlgItem(id));
}

BOOL CChangeStateDlg::OnInitDialog()
{
    setWindowTitle(ToQString("状態変更"));
    auto* layout = new QVBoxLayout(this);
    // The box is returned so the caller can keep the two "change" boxes for their click
    // connections.
    auto addBox = [this](QLayout* to, int id, const CString& text) {
        auto* box = new QCheckBox(ToQString(text), this);
        ::SetDlgCtrlID(box, id);
        to->addWidget(box);
        return box;
    };
    // Each radio joins the given QButtonGroup, which makes its buttons exclusive; the request
    // radios and the scope radios are separate groups, so one choice is made in each.
    auto addRadio = [this](QLayout* to, QButtonGroup* group, int id, const char* text) {
        auto* radio = new QRadioButton(ToQString(text), this);
        ::SetDlgCtrlID(radio, id);
        group->addButton(radio);
        to->addWidget(radio);
    };

    // The icon box comes first and has a fixed label, as it has no column.
    addBox(layout, IDC_STATE_RESET_ICON, "アイコン初期化");
    for (const ResetBox& box : kResetBoxes)
        addBox(layout, box.id, ResetText(box.column));

    auto* request = new QGroupBox(ToQString("クリクエスト方法一括設定"), this);
    auto* requestLayout = new QVBoxLayout(request);
    QCheckBox* changeRequest
        = addBox(requestLayout, IDC_STATE_CHANGE_REQUEST, "リクエスト方法を変更する");
    // Parented to the group box, so it goes with it.
    auto* requestGroup = new QButtonGroup(request);
    addRadio(requestLayout, requestGroup, IDC_STATE_REQUEST_ANY, "指定なし");
    addRadio(requestLayout, requestGroup, IDC_STATE_REQUEST_HEAD, "HEADリクエストのみ");
    addRadio(requestLayout, requestGroup, IDC_STATE_REQUEST_GET, "GETリクエストのみ");
    layout->addWidget(request);

    auto* judgement = new QGroupBox(ToQString("判定方法一括設定"), this);
    auto* judgementLayout = new QVBoxLayout(judgement);
    QCheckBox* changeJudgement
        = addBox(judgementLayout, IDC_STATE_CHANGE_JUDGEMENT, "判定方法を変更する");
    addBox(judgementLayout, IDC_STATE_JUDGE_DATE, "日付による判定");
    addBox(judgementLayout, IDC_STATE_JUDGE_SIZE, "サイズの変化による判定");
    layout->addWidget(judgement);

    layout->addWidget(new QLabel(ToQString("適用範囲:"), this));
    auto* scopeGroup = new QButtonGroup(this);
    addRadio(layout, scopeGroup, IDC_STATE_SCOPE_SELECTION, "選択アイテムのみ");
    addRadio(layout, scopeGroup, IDC_STATE_SCOPE_CHILDREN, "選択アイテムと子アイテム");
    addRadio(layout, scopeGroup, IDC_STATE_SCOPE_ALL, "選択アイテムと含まれている全てのアイテム");

    AddOkCancelRow(layout);

    // Filled only after every control exists, because SetChecked looks each one up by id.
    SetChecked(IDC_STATE_RESET_ICON, m_options.resetIcon);
    SetChecked(IDC_STATE_RESET_UPDATE_TIME, m_options.resetUpdateTime);
    SetChecked(IDC_STATE_RESET_CODE, m_options.resetCode);
    SetChecked(IDC_STATE_RESET_SIZE, m_options.resetSize);
    SetChecked(IDC_STATE_RESET_INFORMATION, m_options.resetInformation);
    SetChecked(IDC_STATE_RESET_MATCH, m_options.resetMatch);
    SetChecked(IDC_STATE_RESET_LOCATION, m_options.resetSavedLocation);
    SetChecked(IDC_STATE_CHANGE_REQUEST, m_options.changeRequest);
    SetChecked(IDC_STATE_CHANGE_JUDGEMENT, m_options.changeJudgement);
    // requestBits 3 shows 指定なし and 2 shows GET only; any other value, such as 0 or 1, shows HEAD
    // only, which OnOK writes back as 1.
    switch (m_options.requestBits) {
    case 3:
        SetChecked(IDC_STATE_REQUEST_ANY, true);
        break;
    case 2:
        SetChecked(IDC_STATE_REQUEST_GET, true);
        break;
    default:
        SetChecked(IDC_STATE_REQUEST_HEAD, true);
        break;
    }
    // Bit 4 ticks the date box and bit 8 the size box; judgementBits 12 ticks both, and other bits
    // are not shown.
    SetChecked(IDC_STATE_JUDGE_DATE, (m_options.judgementBits & 4) != 0);
    SetChecked(IDC_STATE_JUDGE_SIZE, (m_options.judgementBits & 8) != 0);
    // scope 0 and 1 pick the first two radios; any other value, negative ones included, picks the
    // all-items radio, which OnOK stores as 2.
    SetChecked(m_options.scope == 0 ? IDC_STATE_SCOPE_SELECTION
            : m_options.scope == 1  ? IDC_STATE_SCOPE_CHILDREN
                                    : IDC_STATE_SCOPE_ALL,
        true);
    // These react only to later clicks, so the state loaded above is applied by the direct call to
    // EnableGroups after them.
    QObject::connect(changeRequest, &QCheckBox::clicked, this, [this] { EnableGroups(); });
    QObject::connect(changeJudgement, &QCheckBox::clicked, this, [this] { EnableGroups(); });
    EnableGroups();
    return TRUE;
}

void CChangeStateDlg::EnableGroups()
{
    const bool request = IsChecked(IDC_STATE_CHANGE_REQUEST);
    // The radios are only disabled, so their checked state stays and OnOK still reads it.
    for (int id : {IDC_STATE_REQUEST_ANY, IDC_STATE_REQUEST_HEAD, IDC_STATE_REQUEST_GET})
        Button(id)->setEnabled(request);
    const bool judgement = IsChecked(IDC_STATE_CHANGE_JUDGEMENT);
    for (int id : {IDC_STATE_JUDGE_DATE, IDC_STATE_JUDGE_SIZE})
        Button(id)->setEnabled(judgement);
}

void CChangeStateDlg::OnOK()
{
    m_options.resetIcon = IsChecked(IDC_STATE_RESET_ICON);
    m_options.resetUpdateTime = IsChecked(IDC_STATE_RESET_UPDATE_TIME);
    m_options.resetCode = IsChecked(IDC_STATE_RESET_CODE);
    m_options.resetSize = IsChecked(IDC_STATE_RESET_SIZE);
    m_options.resetInformation = IsChecked(IDC_STATE_RESET_INFORMATION);
    m_options.resetMatch = IsChecked(IDC_STATE_RESET_MATCH);
    m_options.resetSavedLocation = IsChecked(IDC_STATE_RESET_LOCATION);
    m_options.changeRequest = IsChecked(IDC_STATE_CHANGE_REQUEST);
    m_options.changeJudgement = IsChecked(IDC_STATE_CHANGE_JUDGEMENT);
    // The inverse of the switch in OnInitDialog: 指定なし gives 3, GET gives 2, anything else 1.
    m_options.requestBits = IsChecked(IDC_STATE_REQUEST_ANY) ? 3
        : IsChecked(IDC_STATE_REQUEST_GET)                   ? 2
                                                             : 1;
    // A judgement box counts only while it can be changed.
    auto judged = [this](int id, int bit) {
        // A missing box counts as unchecked; a ticked date box under an unticked change box gives
        // 0, because it is disabled.
        QAbstractButton* box = Button(id);
        return box && box->isChecked() && box->isEnabled() ? bit : 0;
    };
    // The two bits are distinct, so adding them is the same as or-ing them: both boxes give 4 + 8
    // = 12. Any other bits the options held are dropped.
    m_options.judgementBits = judged(IDC_STATE_JUDGE_DATE, 4) + judged(IDC_STATE_JUDGE_SIZE, 8);
    // With no scope radio checked the scope falls to 2, the same as the all-items radio.
    m_options.scope = IsChecked(IDC_STATE_SCOPE_SELECTION) ? 0
        : IsChecked(IDC_STATE_SCOPE_CHILDREN)              ? 1
                                                           : 2;
    // Called last so that m_options is complete before the dialog closes.
    CDialog::OnOK();
}
