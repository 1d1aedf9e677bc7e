/*
 * Builds the property dialog's pages in code and moves values between their controls and the
 * working copy that the editor hands out. Each page lays out its widgets in OnInitDialog and tags
 * each with a control id, so later steps find them through GetDlgItem. OnActivate copies the
 * working copy's values into the controls, and Apply checks the controls and writes the values
 * back. A failed check goes through Refuse, which shows the message through the editor, focuses
 * the control and returns FALSE. The general and virtual folder pages finish every check before
 * writing anything, and the connection page restores the option string it changed.
 * ParseSignedNumber and SavedPathOf are text helpers that the pages share.
 */
#include "ui/PropertyPages.h"

#include "document/EditingFunctions.h"
#include "document/PropertyEditor.h"
#include "foundation/AppPaths.h"
#include "foundation/StringUtils.h"
#include "model/ColumnIDs.h"
#include "model/DateTimeText.h"
#include "model/QbVirtualFolder.h"
#include "platform/files/FileApi.h"
#include "platform/text/Numbers.h"
#include "platform/text/QtText.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/WindowClasses.h"
#include "resources/Resource.h"
#include "ui/ColumnManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

namespace {

// The general page's labels in ascending number, each a column's title.
struct ColumnLabel
{
    int id;
    int column;
};
// Used after the page's labels exist: each entry's column index is given to the column manager for
// its title, and an id with no widget on the page is passed over, because SetLabelText ignores a
// null widget.
const ColumnLabel kColumnLabels[] = {
    {1072, 11},
    {IDC_PROPERTY_TITLE_LABEL, 0},
    {1074, 1},
    {1075, 10},
    {1076, 2},
    {1077, 3},
    {1078, 4},
    {1079, 6},
    {1080, 7},
    {1081, 5},
    {1083, 13},
    {1085, 12},
    {1149, 8},
};

// A row of the general page: the label's number and the control it names.
struct GeneralRow
{
    int label;
    int control;
    // A text the user cannot change.
    bool fixed;
};
// Laid out top to bottom in this order, one grid row each. The comment gets a multi-line box, and
// fixed rows get labels instead of edits, so SetEditText writes them through SetLabelText.
const GeneralRow kGeneralRows[] = {
    {IDC_PROPERTY_TITLE_LABEL, IDC_PROPERTY_TITLE, false},
    {1074, IDC_PROPERTY_URL, false},
    {1075, IDC_PROPERTY_CHECK_URL, false},
    {1076, IDC_PROPERTY_COMMENT, false},
    {1077, IDC_PROPERTY_ADD_TIME, true},
    {1078, IDC_PROPERTY_MODIFY_TIME, true},
    {1079, IDC_PROPERTY_VISIT_TIME, true},
    {1080, IDC_PROPERTY_NUMBER, false},
    {1149, IDC_PROPERTY_RANK, false},
    {1081, IDC_PROPERTY_UPDATE_TIME, true},
    {1072, IDC_PROPERTY_CODE, true},
    {1083, IDC_PROPERTY_SIZE, true},
    {1085, IDC_PROPERTY_MESSAGE, true},
};

// Plain decimal text, with a minus sign for negatives, as used for counts, codes, sizes and
// limits.
CString Number(std::int32_t value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

CString Formatted(const char* format, const char* name)
{
    CString text;
    text.Format(format, name);
    return text;
}

// Does nothing when the widget is null or is not a label, so callers can pass the result of a
// failed lookup.
void SetLabelText(QWidget* label, const CString& text)
{
    if (auto* shown = qobject_cast<QLabel*>(label))
        shown->setText(ToQString(text));
}

} // namespace

// Examples: " -12 " trims to "-12", the sign is skipped, the rest is all digits, and it converts
// to -12. "+", "" and "1a" all give 0, because nothing after the sign is checked as digits or a
// non-digit appears.
std::int32_t ParseSignedNumber(const CString& text)
{
    CString trimmed = text;
    trimmed.Trim();
    const char* start = trimmed;
    // Skips at most one leading sign. A lone sign leaves digits at the end of the text, and the
    // emptiness check returns 0.
    const char* digits = start + (*start == '-' || *start == '+' ? 1 : 0);
    if (!*digits || !std::all_of(digits, start + trimmed.GetLength(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return 0;
    // The whole trimmed text, sign included, is converted in base 10.
    return WinStrtol(start, nullptr, 10);
}

CString SavedPathOf(const CQbObject* node)
{
    CString path = ResolveObjectPath(node);
    ReplacePrefix(path, "file:///", "/");
    return path;
}

CPropertyPage::CPropertyPage(UINT templateId, CPropertyEditor* editor)
    : CTabPageDialog(templateId)
    , m_editor(editor)
{
}

CQbObject* CPropertyPage::GetObject() const
{
    // Also null when the page was made without an editor.
    return m_editor ? m_editor->GetObject() : nullptr;
}

BOOL CPropertyPage::Refuse(const CString& text, int controlId)
{
    // The dialog may be closed while the message is up.
    QPointer<CPropertyPage> alive(this);
    if (m_editor)
        m_editor->ShowMessage(text);
    // Reached only if the page outlived the message, so its control can still take the focus.
    if (!alive)
        return FALSE;
    if (QWidget* control = GetDlgItem(controlId))
        control->setFocus(Qt::OtherFocusReason);
    // FALSE either way, so a page's Apply can return this call's value directly.
    return FALSE;
}

QLineEdit* CPropertyPage::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

QLineEdit* CPropertyPage::AddEdit(int id)
{
    auto* edit = new QLineEdit(this);
    ::SetDlgCtrlID(edit, id);
    return edit;
}

QLabel* CPropertyPage::AddLabel(int id, const CString& text)
{
    auto* label = new QLabel(ToQString(text), this);
    if (id)
        ::SetDlgCtrlID(label, id);
    return label;
}

// An edit takes the text. Any other widget under the id, such as a fixed row's label, goes through
// SetLabelText, and an unknown id is ignored.
void CPropertyPage::SetEditText(int id, const CString& text)
{
    if (QWidget* control = GetDlgItem(id)) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(ToQString(text));
        else
            SetLabelText(control, text);
    }
}

CMiscPropertyDlg::CMiscPropertyDlg(CPropertyEditor* editor)
    : CPropertyPage(IDD_PROPERTY_GENERAL, editor)
{
}

CMiscPropertyDlg::~CMiscPropertyDlg() = default;

CString CMiscPropertyDlg::GetTitle()
{
    return "全般";
}

BOOL CMiscPropertyDlg::OnInitDialog()
{
    // Labels are created with empty text and named from the column titles after the loop, once
    // every id is on the page.
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (const GeneralRow& line : kGeneralRows) {
        layout->addWidget(AddLabel(line.label, ""), row, 0, Qt::AlignTop);
        QWidget* control = nullptr;
        if (line.control == IDC_PROPERTY_COMMENT) {
            auto* comment = new QPlainTextEdit(this);
            ::SetDlgCtrlID(comment, IDC_PROPERTY_COMMENT);
            // Four lines of the widget's font plus 8 pixels.
            comment->setFixedHeight(comment->fontMetrics().lineSpacing() * 4 + 8);
            // The comment is read and written through this wrapper's WM_SETTEXT and WM_GETTEXT
            // messages rather than through the Qt widget.
            m_comment = std::make_unique<CEditControl>(comment);
            control = comment;
        } else if (line.fixed) {
            control = AddLabel(line.control, "");
        } else {
            control = AddEdit(line.control);
        }
        // The size row puts a "バイト" label after the value and a stretch after that, so the value
        // keeps its own width.
        if (line.control == IDC_PROPERTY_SIZE) {
            auto* size = new QHBoxLayout;
            size->addWidget(control);
            size->addWidget(AddLabel(0, "バイト"));
            size->addStretch();
            layout->addLayout(size, row, 1);
        } else {
            layout->addWidget(control, row, 1);
        }
        ++row;
    }
    layout->setColumnStretch(1, 1);
    // Only the visit count is limited to digits; the importance edit takes a sign, and Apply
    // checks its range.
    SetDigitsOnly(Edit(IDC_PROPERTY_NUMBER));
    for (const ColumnLabel& label : kColumnLabels)
        SetLabelText(GetDlgItem(label.id), GetColumnManager().GetColumnTitle(label.column) + ":");
    return TRUE;
}

void CMiscPropertyDlg::OnActivate()
{
    // Overwrites every row from the working copy, including the fixed times and check results that
    // Apply never writes.
    const CQbObject* node = GetObject();
    if (!node)
        return;
    SetEditText(IDC_PROPERTY_TITLE, node->GetTitle());
    SetEditText(IDC_PROPERTY_URL, node->GetURL());
    SetEditText(IDC_PROPERTY_CHECK_URL, node->GetCheckURL());
    const CString comment = node->GetComment();
    // Null before OnInitDialog has made the comment box; the comment is then not shown.
    if (m_comment)
        m_comment->SendMessage(
            WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(comment)));
    SetEditText(IDC_PROPERTY_ADD_TIME, FormatDateTime(node->GetAddTime()));
    SetEditText(IDC_PROPERTY_MODIFY_TIME, FormatDateTime(node->GetModifyTime()));
    SetEditText(IDC_PROPERTY_VISIT_TIME, FormatDateTime(node->GetVisitTime()));
    SetEditText(IDC_PROPERTY_UPDATE_TIME, FormatDateTime(node->GetUpdateTime()));
    SetEditText(IDC_PROPERTY_NUMBER, Number(node->GetVisitCount()));
    SetEditText(IDC_PROPERTY_RANK, Number(node->GetRank()));
    SetEditText(IDC_PROPERTY_CODE, Number(node->GetCheckCode()));
    SetEditText(IDC_PROPERTY_SIZE, Number(node->GetCheckSize()));
    SetEditText(IDC_PROPERTY_MESSAGE, node->GetCheckMessage());
}

BOOL CMiscPropertyDlg::Apply()
{
    CQbObject* node = GetObject();
    // With no working copy there is nothing to write, and TRUE lets the dialog go on.
    if (!node)
        return TRUE;
    const CString title = GetEditText(IDC_PROPERTY_TITLE);
    if (title.IsEmpty())
        return Refuse(Formatted("%sを入力してください", "タイトル"), IDC_PROPERTY_TITLE);
    // Text that is not a number reads as 0 and passes; "-3" reads as -3 and is refused.
    const std::int32_t visits = ParseSignedNumber(GetEditText(IDC_PROPERTY_NUMBER));
    if (visits < 0)
        return Refuse(Formatted("%sには0以上の数を指定してください", "回数"), IDC_PROPERTY_NUMBER);
    const std::int32_t rank = ParseSignedNumber(GetEditText(IDC_PROPERTY_RANK));
    // Both ends are allowed: with a range of 0 to 5, the values 0 and 5 pass and 6 is refused.
    const std::pair<int, int> range = GetImportanceRange();
    if (rank < range.first || rank > range.second) {
        CString text;
        text.Format("%sには%d～%dの数を指定してください", "重要度", range.first, range.second);
        return Refuse(text, IDC_PROPERTY_RANK);
    }
    CString comment;
    if (m_comment) {
        // The buffer holds the length plus the terminator, and ReleaseBuffer sets the string's
        // length to the count actually copied.
        const int length = static_cast<int>(m_comment->SendMessage(WM_GETTEXTLENGTH));
        char* buffer = comment.GetBuffer(length + 1);
        const int copied = static_cast<int>(m_comment->SendMessage(
            WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer)));
        comment.ReleaseBuffer(copied);
    }
    // Nothing is written until every check has passed, so a refusal leaves the working copy as it
    // was.
    node->SetTitle(title);
    node->SetComment(comment);
    node->SetVisitCount(visits);
    node->SetRank(rank);
    node->SetURL(GetEditText(IDC_PROPERTY_URL));
    node->SetCheckURL(GetEditText(IDC_PROPERTY_CHECK_URL));
    return TRUE;
}

CNetworkPropertyDlg::CNetworkPropertyDlg(CPropertyEditor* editor)
    : CPropertyPage(IDD_PROPERTY_NETWORK, editor)
{
}

CString CNetworkPropertyDlg::GetTitle()
{
    return "接続";
}

BOOL CNetworkPropertyDlg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(ToQString("ユーザー認証"), this);
    auto* grid = new QGridLayout(group);
    auto* need = new QCheckBox(ToQString("ユーザー認証を行う"), group);
    ::SetDlgCtrlID(need, IDC_PROPERTY_NEED_AUTHENTICATION);
    m_needAuthentication = need;
    grid->addWidget(need, 0, 0, 1, 2);
    grid->addWidget(AddLabel(0, "ユーザー:"), 1, 0);
    grid->addWidget(AddEdit(IDC_PROPERTY_USER), 1, 1);
    grid->addWidget(AddLabel(0, "パスワード:"), 2, 0);
    QLineEdit* password = AddEdit(IDC_PROPERTY_PASSWORD);
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(password, 2, 1);
    layout->addWidget(group);
    layout->addStretch();
    QObject::connect(need, &QCheckBox::toggled, this, [this] { EnableCredentials(); });
    return TRUE;
}

void CNetworkPropertyDlg::EnableCredentials()
{
    // Off when the checkbox has not been made yet.
    const bool enabled = m_needAuthentication && m_needAuthentication->isChecked();
    for (int id : {IDC_PROPERTY_USER, IDC_PROPERTY_PASSWORD}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
    }
}

void CNetworkPropertyDlg::OnActivate()
{
    const CQbObject* node = GetObject();
    if (!node || !m_needAuthentication)
        return;
    // setChecked emits toggled only when the state changes, so the call below sets the enabled
    // state even when the box kept its value.
    m_needAuthentication->setChecked(node->IsNeedAuthentication());
    SetEditText(IDC_PROPERTY_USER, node->GetUser());
    // The stored password is passed through TransformPassword before it is shown, and the edit's
    // text goes through it again in Apply.
    SetEditText(IDC_PROPERTY_PASSWORD, TransformPassword(node->GetPassword()));
    EnableCredentials();
}

BOOL CNetworkPropertyDlg::Apply()
{
    CQbObject* node = GetObject();
    if (!node || !m_needAuthentication)
        return TRUE;
    // The property list holds at most one value that ends in a backslash,
    // and some transformed passwords cannot be written beside the others: a
    // value that would not read back is refused rather than lost. The new
    // values are judged beside each other, not beside the ones they replace,
    // and a refusal leaves the copy as it was.
    const CString before = node->GetCheckOption();
    // These are cleared before the new values are written, so any size or ending rule in the
    // property list counts only the new values.
    node->SetPropertyString("USER", "", "");
    node->SetPropertyString("PASSWORD", "", "");
    auto refuse = [&](const char* name, int controlId) {
        // Puts back the whole option string saved above, undoing the clearing and any value
        // already written.
        node->SetCheckOption(before);
        return Refuse(Formatted("%sはこの値では保存できません", name), controlId);
    };
    // Written in this order: authentication, user, password. The first value that cannot be stored
    // is the one refused and focused.
    if (!node->SetPropertyBool("NEEDAUTHENTICATION", m_needAuthentication->isChecked(), false))
        return refuse("ユーザー認証", IDC_PROPERTY_NEED_AUTHENTICATION);
    if (!node->SetPropertyString("USER", GetEditText(IDC_PROPERTY_USER), ""))
        return refuse("ユーザー", IDC_PROPERTY_USER);
    if (!node->SetPropertyString(
            "PASSWORD", TransformPassword(GetEditText(IDC_PROPERTY_PASSWORD)), ""))
        return refuse("パスワード", IDC_PROPERTY_PASSWORD);
    return TRUE;
}

CSavePropertyDlg::CSavePropertyDlg(CPropertyEditor* editor)
    : CPropertyPage(IDD_PROPERTY_SAVE, editor)
{
}

CString CSavePropertyDlg::GetTitle()
{
    return "保存";
}

BOOL CSavePropertyDlg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(ToQString("保存情報"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(AddLabel(0, "保存パス:"), 0, 0);
    // Read-only, and found under IDC_PROPERTY_NUMBER when OnActivate fills it.
    QLineEdit* path = AddEdit(IDC_PROPERTY_NUMBER);
    path->setReadOnly(true);
    grid->addWidget(path, 0, 1);
    grid->addWidget(AddLabel(0, "保存日時:"), 1, 0);
    grid->addWidget(AddLabel(IDC_PROPERTY_SAVE_TIME, ""), 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);
    layout->addStretch();
    return TRUE;
}

void CSavePropertyDlg::OnActivate()
{
    const CQbObject* node = GetObject();
    if (!node)
        return;
    const CString path = SavedPathOf(node);
    SetEditText(IDC_PROPERTY_NUMBER, path);
    WinStatRecord status;
    CString time;
    // An empty path, or a path the stat call fails on, leaves the time blank.
    if (!path.IsEmpty() && WinStatPath(path, &status) == 0) {
        const std::int64_t seconds
            = std::clamp<std::int64_t>(status.st_mtim.tv_sec, INT32_MIN, INT32_MAX);
        time = FormatDateTime(static_cast<std::int32_t>(seconds));
    }
    SetEditText(IDC_PROPERTY_SAVE_TIME, time);
}

CVirtualFolderPropertyDlg::CVirtualFolderPropertyDlg(CPropertyEditor* editor)
    : CPropertyPage(IDD_PROPERTY_VIRTUAL_FOLDER, editor)
{
}

CString CVirtualFolderPropertyDlg::GetTitle()
{
    return "仮想フォルダ";
}

BOOL CVirtualFolderPropertyDlg::OnInitDialog()
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(AddLabel(IDC_PROPERTY_TITLE_LABEL, "タイトル"), 0, 0);
    layout->addWidget(AddEdit(IDC_PROPERTY_TITLE), 0, 1, 1, 2);

    layout->addWidget(AddLabel(0, "選択する列:"), 1, 0);
    m_columns = new QComboBox(this);
    ::SetDlgCtrlID(m_columns, IDC_PROPERTY_SORT_COLUMN);
    // Each item carries its column id as data, so findData and currentData work by id and not by
    // the item's position.
    for (int id : GetAllColumnIDs())
        m_columns->addItem(ToQString(GetColumnManager().GetColumnTitle(id)), id);
    layout->addWidget(m_columns, 1, 1, 1, 2);

    layout->addWidget(AddLabel(0, "ソート方法:"), 2, 0);
    // The group makes the two radio buttons exclusive; they sit in grid columns 1 and 2 of the
    // same row.
    auto* order = new QButtonGroup(this);
    int column = 1;
    for (const auto& [id, text] : {std::pair<int, const char*> {IDC_PROPERTY_ASCENDING, "昇順"},
             std::pair<int, const char*> {IDC_PROPERTY_DESCENDING, "降順"}}) {
        auto* radio = new QRadioButton(ToQString(text), this);
        ::SetDlgCtrlID(radio, id);
        order->addButton(radio);
        layout->addWidget(radio, 2, column++);
    }

    layout->addWidget(AddLabel(0, "上限:"), 3, 0);
    QLineEdit* limit = AddEdit(IDC_PROPERTY_NUMBER);
    SetDigitsOnly(limit);
    layout->addWidget(limit, 3, 1);
    layout->addWidget(AddLabel(0, "(0で無制限)"), 3, 2);
    // The empty fifth row takes the spare height, which keeps the controls at the top.
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);
    return TRUE;
}

void CVirtualFolderPropertyDlg::OnActivate()
{
    // Any node that is not a virtual folder leaves the page as it is.
    auto* folder = dynamic_cast<CQbVirtualFolder*>(GetObject());
    if (!folder || !m_columns)
        return;
    SetEditText(IDC_PROPERTY_TITLE, folder->GetTitle());
    // A sort column with no item gives index -1 and leaves the box with no selection, which Apply
    // then refuses.
    m_columns->setCurrentIndex(m_columns->findData(folder->GetSortColumn()));
    const int checked
        = folder->GetSortOrder() == 0 ? IDC_PROPERTY_ASCENDING : IDC_PROPERTY_DESCENDING;
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(checked)))
        radio->setChecked(true);
    SetEditText(IDC_PROPERTY_NUMBER, Number(folder->GetLimit()));
}

BOOL CVirtualFolderPropertyDlg::Apply()
{
    auto* folder = dynamic_cast<CQbVirtualFolder*>(GetObject());
    if (!folder || !m_columns)
        return TRUE;
    // Checked before any write, so a refusal changes nothing.
    if (m_columns->currentIndex() < 0)
        return Refuse("選択する列を選んでください", IDC_PROPERTY_SORT_COLUMN);
    folder->SetSortColumn(m_columns->currentData().toInt());
    auto* descending = qobject_cast<QRadioButton*>(GetDlgItem(IDC_PROPERTY_DESCENDING));
    // Only 1 or 0 is written back, whatever value was stored before.
    folder->SetSortOrder(descending && descending->isChecked() ? 1 : 0);
    // The edit takes digits only, and empty text gives 0, which the page labels as no limit.
    folder->SetLimit(ParseSignedNumber(GetEditText(IDC_PROPERTY_NUMBER)));
    folder->SetTitle(GetEditText(IDC_PROPERTY_TITLE));
    return TRUE;
}
