/*
 * Holds the option pages. Each page builds its controls under dialog identifiers, so IsChecked,
 * GetEditText and GetDlgItem find them later, and then loads them from the live configuration.
 * Apply reads and checks every field first and refuses at the first value out of range, naming
 * that control. It writes the configuration only after every check passes, so a refused page
 * changes nothing.
 */
#include "ui/OptionPages.h"

#include "document/EditingFunctions.h"
#include "foundation/AppPaths.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/QuibelConfig.h"
#include "foundation/WindowUtils.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/text/QtText.h"
#include "platform/ui/HotKeyCtrl.h"
#include "platform/ui/WindowClasses.h"
#include "ui/ColorButton.h"
#include "ui/PropertyPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// The ShowTaskTray bits.
constexpr int kTrayIcon = 2;
// ShowTaskTray bits; for example, an icon that is hidden at start stores 2 | 8 = 10.
constexpr int kTrayWhenMinimized = 4;
constexpr int kTrayAtStart = 8;

// The proxy port must lie in 0 to 65535, inclusive.
constexpr std::pair<int, int> kPortRange {0, 65535};

// The denominator turns a millisecond range into the seconds the edit takes, as with 1000 for the
// auto-save time and the timeout.
CString RangeText(std::pair<int, int> range, int denominator)
{
    CString text;
    return FormatRangeText(text, range.first, range.second, 1, denominator);
}

CString Number(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

// Both ends are inclusive, and the 64-bit value holds seconds times 1000 without overflow: 3000000
// seconds gives 3000000000, which is rejected rather than wrapped.
bool InRange(std::int64_t value, std::pair<int, int> range)
{
    return value >= range.first && value <= range.second;
}

QLabel* Label(QWidget* parent, const char* text)
{
    return new QLabel(ToQString(text), parent);
}

} // namespace

// The stored value keeps the virtual key in its high word and the modifiers in its low word; for
// example, 0x00410002 gives key 0x41 and modifiers 2, converted to the control's flags.
void StoredHotKeyToControl(int stored, WORD& virtualKey, WORD& flags)
{
    const auto packed = static_cast<DWORD>(stored);
    virtualKey = HIWORD(packed);
    flags = static_cast<WORD>(HotKeyModifiersToControlFlags(LOWORD(packed)));
}

// The reverse of StoredHotKeyToControl, with the modifiers in the low word and the key in the high
// word.
int ControlHotKeyToStored(WORD virtualKey, WORD flags)
{
    return static_cast<int>(
        MAKELONG(static_cast<WORD>(HotKeyControlFlagsToModifiers(flags)), virtualKey));
}

COptionPage::COptionPage(UINT templateId, const char* title)
    : CTabPageDialog(templateId)
    , m_title(title)
{
}

// Builds the message from the range text and passes it with the control to RefuseInput; Apply
// returns the result as its own.
BOOL COptionPage::RefuseRange(std::pair<int, int> range, int denominator, int controlId)
{
    CString text;
    text.Format("%sの数を指定してください", static_cast<LPCSTR>(RangeText(range, denominator)));
    return RefuseInput(text, controlId);
}

// The page is the parent and the identifier is set so the control can be found again; the caller
// places it in a layout.
QAbstractButton* COptionPage::AddCheck(int id, const char* text)
{
    auto* check = new QCheckBox(ToQString(text), this);
    ::SetDlgCtrlID(check, id);
    return check;
}

QAbstractButton* COptionPage::AddRadio(int id, const char* text)
{
    auto* radio = new QRadioButton(ToQString(text), this);
    ::SetDlgCtrlID(radio, id);
    return radio;
}

// With digitsOnly, SetDigitsOnly limits what the edit accepts.
QLineEdit* COptionPage::AddEdit(int id, bool digitsOnly)
{
    auto* edit = new QLineEdit(this);
    ::SetDlgCtrlID(edit, id);
    if (digitsOnly)
        SetDigitsOnly(edit);
    return edit;
}

// The format's %s takes the range text, for example "秒間隔(%s)".
QWidget* COptionPage::AddRangeLabel(
    int id, const char* format, std::pair<int, int> range, int denominator)
{
    CString text;
    text.Format(format, static_cast<LPCSTR>(RangeText(range, denominator)));
    auto* label = new QLabel(ToQString(text), this);
    ::SetDlgCtrlID(label, id);
    return label;
}

// Null when the identifier finds nothing or finds a widget that is no button.
QAbstractButton* COptionPage::Button(int id) const
{
    return qobject_cast<QAbstractButton*>(GetDlgItem(id));
}

QLineEdit* COptionPage::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

CFileOptionDlg::CFileOptionDlg()
    : COptionPage(IDD_OPTION_FILE, "全般")
{
}

BOOL CFileOptionDlg::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        AddCheck(IDC_OPTION_REOPEN_FILES, "起動時に前回最後に使用したファイルを開きなおす"));

    auto* autoSave = new QHBoxLayout;
    QAbstractButton* autoSaveCheck = AddCheck(IDC_OPTION_AUTO_SAVE, "自動保存を行う");
    autoSave->addWidget(autoSaveCheck);
    QLineEdit* autoSaveTime = AddEdit(IDC_OPTION_AUTO_SAVE_TIME, true);
    autoSave->addWidget(autoSaveTime);
    autoSave->addWidget(
        AddRangeLabel(IDC_OPTION_AUTO_SAVE_RANGE, "秒間隔(%s)", GetAutoSaveTimeRange(), 1000));
    autoSave->addStretch();
    layout->addLayout(autoSave);

    // The radio buttons are made on the page, then moved into this untitled box.
    auto* drop = new QGroupBox(this);
    auto* dropLayout = new QHBoxLayout(drop);
    auto* dropGroup = new QButtonGroup(drop);
    for (QAbstractButton* radio : {AddRadio(IDC_OPTION_DROP_AS_IS, "何もしない"),
             AddRadio(IDC_OPTION_DROP_AS_SHORTCUT, "ショートカットに変換")}) {
        radio->setParent(drop);
        dropGroup->addButton(radio);
        dropLayout->addWidget(radio);
    }
    // A stored value that is neither leaves both radios off.
    dropGroup->setExclusive(false);
    layout->addWidget(drop);

    layout->addWidget(AddCheck(IDC_OPTION_MULTIPLE_INSTANCE, "多重起動を許す(再起動が必要です)"));
    layout->addWidget(AddCheck(IDC_OPTION_SAVE_TREE_STATE, "ツリーの状態を保存する"));
    layout->addWidget(AddCheck(IDC_OPTION_RENUMBER_ID, "保存時にIDをリナンバーする"));
    auto* limit = new QHBoxLayout;
    limit->addWidget(Label(this, "アンドゥバッファの数:"));
    limit->addWidget(AddEdit(IDC_OPTION_COMMAND_LIMIT, true));
    limit->addWidget(
        AddRangeLabel(IDC_OPTION_COMMAND_LIMIT_RANGE, "個(%s)", GetCommandLimitRange(), 1));
    limit->addStretch();
    layout->addLayout(limit);
    layout->addStretch();

    const CQuibelConfig& config = CQuibelConfig::Instance();
    // Only InitialFileType 1 checks the box; any other value leaves it off.
    SetChecked(IDC_OPTION_REOPEN_FILES, config.InitialFileType == 1);
    // AutoSaveTime is in milliseconds, and 1 or more means auto-save is on; 300000 shows as 300,
    // while values under 1000 show as 0.
    const bool autoSaveOn = config.AutoSaveTime >= 1;
    SetChecked(IDC_OPTION_AUTO_SAVE, autoSaveOn);
    // With auto-save off the edit offers 180 seconds.
    SetEditText(IDC_OPTION_AUTO_SAVE_TIME, Number(autoSaveOn ? config.AutoSaveTime / 1000 : 180));
    // The seconds edit is enabled only while the box is checked, here and on each toggle.
    autoSaveTime->setEnabled(autoSaveOn);
    QObject::connect(autoSaveCheck, &QAbstractButton::toggled, autoSaveTime,
        [autoSaveTime](bool checked) { autoSaveTime->setEnabled(checked); });
    SetChecked(IDC_OPTION_DROP_AS_IS, config.ConvertDrop == 0);
    SetChecked(IDC_OPTION_DROP_AS_SHORTCUT, config.ConvertDrop == 1);
    // Exclusive again once the stored value shows.
    dropGroup->setExclusive(true);
    SetChecked(IDC_OPTION_MULTIPLE_INSTANCE, config.AllowMultipleInstance);
    SetChecked(IDC_OPTION_SAVE_TREE_STATE, config.SaveTreeState);
    SetChecked(IDC_OPTION_RENUMBER_ID, config.RenumberID);
    SetEditText(IDC_OPTION_COMMAND_LIMIT, Number(config.CommandLimit));
    return TRUE;
}

BOOL CFileOptionDlg::Apply()
{
    const BOOL reopen = IsChecked(IDC_OPTION_REOPEN_FILES);
    const BOOL autoSave = IsChecked(IDC_OPTION_AUTO_SAVE);
    // Stored as shortcut only when that radio alone is on; with neither radio on, 0 is stored.
    const BOOL shortcut
        = IsChecked(IDC_OPTION_DROP_AS_SHORTCUT) && !IsChecked(IDC_OPTION_DROP_AS_IS);
    const BOOL multiple = IsChecked(IDC_OPTION_MULTIPLE_INSTANCE);
    const BOOL treeState = IsChecked(IDC_OPTION_SAVE_TREE_STATE);
    const BOOL renumber = IsChecked(IDC_OPTION_RENUMBER_ID);
    const std::int32_t limit = ParseSignedNumber(GetEditText(IDC_OPTION_COMMAND_LIMIT));
    // Stays -1 with auto-save off, which the next opening reads as off because it is below 1.
    std::int64_t autoSaveTime = -1;
    if (autoSave) {
        // Seconds typed are turned into milliseconds: 180 gives 180000, which is then checked
        // against the range.
        autoSaveTime
            = static_cast<std::int64_t>(ParseSignedNumber(GetEditText(IDC_OPTION_AUTO_SAVE_TIME)))
            * 1000;
        if (!InRange(autoSaveTime, GetAutoSaveTimeRange()))
            return RefuseRange(GetAutoSaveTimeRange(), 1000, IDC_OPTION_AUTO_SAVE_TIME);
    }
    // Checked after the auto-save time, so only the first bad field is reported.
    if (!InRange(limit, GetCommandLimitRange()))
        return RefuseRange(GetCommandLimitRange(), 1, IDC_OPTION_COMMAND_LIMIT);

    // Reached only when every check has passed.
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.InitialFileType = reopen ? 1 : 0;
    config.AutoSaveTime = static_cast<int>(autoSaveTime);
    config.ConvertDrop = shortcut ? 1 : 0;
    config.AllowMultipleInstance = multiple;
    config.SaveTreeState = treeState;
    config.RenumberID = renumber;
    config.CommandLimit = limit;
    return TRUE;
}

CViewOptionDlg::CViewOptionDlg()
    : COptionPage(IDD_OPTION_VIEW, "表示")
{
}

BOOL CViewOptionDlg::OnInitDialog()
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddCheck(IDC_OPTION_TITLE_TIP, "ツールヒントを表示する"));
    QAbstractButton* tray = AddCheck(IDC_OPTION_TASK_TRAY, "タスクトレイに表示する");
    layout->addWidget(tray);
    auto* trayOptions = new QHBoxLayout;
    // Indents the two tray boxes under the tray check.
    trayOptions->addSpacing(20);
    trayOptions->addWidget(AddCheck(IDC_OPTION_TRAY_WHEN_MINIMIZED, "最小化で非表示"));
    trayOptions->addWidget(AddCheck(IDC_OPTION_TRAY_AT_START, "起動時に非表示"));
    trayOptions->addStretch();
    layout->addLayout(trayOptions);
    layout->addWidget(AddCheck(IDC_OPTION_SORT_COLUMN, "カラムをクリックしてソートする"));
    layout->addWidget(AddCheck(IDC_OPTION_EDIT_LABEL, "タイトルを編集可能にする"));

    struct Colour
    {
        int id;
        const char* label;
        COLORREF stored;
        COLORREF fallback;
    };
    // Each button starts with the stored colour and is given the fixed fallback as its default
    // colour.
    const Colour colours[] = {
        {IDC_OPTION_MAX_SCORE_COLOR, "最高点:", config.MaxScoreColor, RGB(0, 128, 192)},
        {IDC_OPTION_MIN_SCORE_COLOR, "最低点:", config.MinScoreColor, RGB(255, 255, 255)},
        {IDC_OPTION_SEPARATOR_COLOR, "セパレータ:", config.SeparatorColor, RGB(128, 128, 128)},
    };
    auto* colourGrid = new QGridLayout;
    int row = 0;
    for (const Colour& colour : colours) {
        auto* button = new CColorButton(this);
        button->SetDlgCtrlID(colour.id);
        button->m_color = colour.stored;
        button->m_defaultColor = colour.fallback;
        button->setFixedWidth(80);
        colourGrid->addWidget(Label(this, colour.label), row, 0);
        colourGrid->addWidget(button, row, 1);
        ++row;
    }
    colourGrid->setColumnStretch(2, 1);
    layout->addLayout(colourGrid);

    auto* html = new QGroupBox(ToQString("HTMLビュー"), this);
    ::SetDlgCtrlID(html, IDC_OPTION_HTML_VIEW_GROUP);
    auto* htmlLayout = new QHBoxLayout(html);
    const int htmlIds[]
        = {IDC_OPTION_HTML_VIEW_AUTO, IDC_OPTION_HTML_VIEW_ALWAYS, IDC_OPTION_HTML_VIEW_NEVER};
    const char* htmlTexts[] = {"自動表示切り替え", "常に表示", "常に非表示"};
    auto* htmlGroup = new QButtonGroup(html);
    for (int i = 0; i < 3; ++i) {
        QAbstractButton* radio = AddRadio(htmlIds[i], htmlTexts[i]);
        radio->setParent(html);
        htmlGroup->addButton(radio);
        htmlLayout->addWidget(radio);
    }
    layout->addWidget(html);
    layout->addStretch();

    SetChecked(IDC_OPTION_TITLE_TIP, config.ShowTitleTip);
    SetChecked(IDC_OPTION_TASK_TRAY, (config.ShowTaskTray & kTrayIcon) != 0);
    SetChecked(IDC_OPTION_TRAY_WHEN_MINIMIZED, (config.ShowTaskTray & kTrayWhenMinimized) != 0);
    SetChecked(IDC_OPTION_TRAY_AT_START, (config.ShowTaskTray & kTrayAtStart) != 0);
    SetChecked(IDC_OPTION_SORT_COLUMN, config.SortColumn);
    SetChecked(IDC_OPTION_EDIT_LABEL, config.EditLabel);
    // A stored value outside 0 to 2 shows as automatic switching.
    const int shown
        = config.ShowHtmlView >= 0 && config.ShowHtmlView <= 2 ? config.ShowHtmlView : 0;
    SetChecked(htmlIds[shown], TRUE);
    // Sets the tray boxes to match the stored state first, then follows each toggle.
    EnableTrayOptions();
    QObject::connect(tray, &QAbstractButton::toggled, this, [this] { EnableTrayOptions(); });
    return TRUE;
}

void CViewOptionDlg::EnableTrayOptions()
{
    // The two tray boxes are usable only while the tray icon box is checked.
    const bool tray = IsChecked(IDC_OPTION_TASK_TRAY);
    for (int id : {IDC_OPTION_TRAY_WHEN_MINIMIZED, IDC_OPTION_TRAY_AT_START}) {
        if (QAbstractButton* box = Button(id))
            box->setEnabled(tray);
    }
}

CColorButton* CViewOptionDlg::GetColorButton(int id) const
{
    // Null for an identifier that is no colour button.
    return dynamic_cast<CColorButton*>(GetDlgItem(id));
}

// This page never refuses, so it always returns TRUE.
BOOL CViewOptionDlg::Apply()
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    config.ShowTitleTip = IsChecked(IDC_OPTION_TITLE_TIP);
    // Boxes that are off because the tray icon is off still count.
    config.ShowTaskTray = (IsChecked(IDC_OPTION_TASK_TRAY) ? kTrayIcon : 0)
        | (IsChecked(IDC_OPTION_TRAY_WHEN_MINIMIZED) ? kTrayWhenMinimized : 0)
        | (IsChecked(IDC_OPTION_TRAY_AT_START) ? kTrayAtStart : 0);
    config.SortColumn = IsChecked(IDC_OPTION_SORT_COLUMN);
    config.EditLabel = IsChecked(IDC_OPTION_EDIT_LABEL);
    const std::pair<int, COLORREF*> colours[] = {
        {IDC_OPTION_MAX_SCORE_COLOR, &config.MaxScoreColor},
        {IDC_OPTION_MIN_SCORE_COLOR, &config.MinScoreColor},
        {IDC_OPTION_SEPARATOR_COLOR, &config.SeparatorColor},
    };
    for (const auto& [id, stored] : colours) {
        // A missing button leaves its stored colour unchanged.
        if (const CColorButton* button = GetColorButton(id))
            *stored = button->GetShownColor();
    }
    // With no radio checked, 0 (automatic) is stored.
    config.ShowHtmlView = 0;
    const int htmlIds[]
        = {IDC_OPTION_HTML_VIEW_AUTO, IDC_OPTION_HTML_VIEW_ALWAYS, IDC_OPTION_HTML_VIEW_NEVER};
    for (int i = 0; i < 3; ++i) {
        if (IsChecked(htmlIds[i])) {
            config.ShowHtmlView = i;
            break;
        }
    }
    return TRUE;
}

CSaveOptionDlg::CSaveOptionDlg()
    : COptionPage(IDD_OPTION_SAVE, "保存")
{
}

BOOL CSaveOptionDlg::OnInitDialog()
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    auto* layout = new QVBoxLayout(this);
    auto* folder = new QHBoxLayout;
    folder->addWidget(Label(this, "保存フォルダ:"));
    folder->addWidget(AddEdit(IDC_OPTION_SAVE_FOLDER, false), 1);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    ::SetDlgCtrlID(browse, IDC_OPTION_BROWSE_FOLDER);
    // Keeps Enter from pressing this button instead of the dialog's default button.
    browse->setAutoDefault(false);
    QObject::connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    folder->addWidget(browse);
    layout->addLayout(folder);

    struct Key
    {
        int id;
        const char* label;
        int stored;
    };
    const Key keys[] = {
        {IDC_OPTION_SAVE_URL_KEY, "URLの保存:", config.SaveURLKey},
        {IDC_OPTION_SAVE_SEL_KEY, "選択範囲の保存:", config.SaveSelKey},
        {IDC_OPTION_SAVE_KEY, "全体の保存:", config.SaveKey},
    };
    auto* group = new QGroupBox(ToQString("ホットキー"), this);
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const Key& key : keys) {
        auto* control = new CHotKeyCtrl(group);
        ::SetDlgCtrlID(control, key.id);
        WORD virtualKey = 0;
        WORD flags = 0;
        // Each control starts from the stored packed value.
        StoredHotKeyToControl(key.stored, virtualKey, flags);
        control->SetHotKey(virtualKey, flags);
        grid->addWidget(Label(group, key.label), row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    }
    layout->addWidget(group);
    layout->addStretch();

    // An empty stored path shows the default folder.
    SetEditText(IDC_OPTION_SAVE_FOLDER,
        config.SaveDirPath.IsEmpty() ? GetDefaultSaveFolder() : config.SaveDirPath);
    return TRUE;
}

CHotKeyCtrl* CSaveOptionDlg::GetHotKeyCtrl(int id) const
{
    return dynamic_cast<CHotKeyCtrl*>(GetDlgItem(id));
}

void CSaveOptionDlg::Browse()
{
    const CString chosen = BrowseForFolder(GetEditText(IDC_OPTION_SAVE_FOLDER));
    // An empty result, as when the folder dialog is cancelled, leaves the text as it was.
    if (!chosen.IsEmpty())
        SetEditText(IDC_OPTION_SAVE_FOLDER, chosen);
}

BOOL CSaveOptionDlg::Apply()
{
    CString folder = GetEditText(IDC_OPTION_SAVE_FOLDER);
    if (folder.IsEmpty())
        return RefuseInput("フォルダ名を入力してください", IDC_OPTION_SAVE_FOLDER);
    // Adds '/' when it is missing, before both the comparison and the storing.
    AddTrailingChar(folder, '/');
    const CString defaultFolder = GetDefaultSaveFolder();
    const bool isDefault = folder == defaultFolder;
    // The default folder is not required to exist; any other folder must.
    if (!isDefault && !DirectoryExists(folder))
        return RefuseInput("フォルダがみつかりません", IDC_OPTION_SAVE_FOLDER);

    CQuibelConfig& config = CQuibelConfig::Instance();
    // The default folder is kept as "default", so it follows the documents
    // folder wherever that goes.
    config.SaveDirPath = isDefault ? CString() : folder;
    const std::pair<int, int*> keys[] = {
        {IDC_OPTION_SAVE_URL_KEY, &config.SaveURLKey},
        {IDC_OPTION_SAVE_SEL_KEY, &config.SaveSelKey},
        {IDC_OPTION_SAVE_KEY, &config.SaveKey},
    };
    for (const auto& [id, stored] : keys) {
        // A missing control leaves its stored key unchanged.
        if (const CHotKeyCtrl* control = GetHotKeyCtrl(id)) {
            WORD virtualKey = 0;
            WORD flags = 0;
            control->GetHotKey(virtualKey, flags);
            *stored = ControlHotKeyToStored(virtualKey, flags);
        }
    }
    return TRUE;
}

CNetworkOptionDlg::CNetworkOptionDlg()
    : COptionPage(IDD_OPTION_NETWORK, "接続")
{
}

BOOL CNetworkOptionDlg::OnInitDialog()
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    auto* layout = new QGridLayout(this);
    QAbstractButton* useProxy = AddCheck(IDC_OPTION_USE_PROXY, "プロキシサーバーを使用する");
    // The check spans all three columns.
    layout->addWidget(useProxy, 0, 0, 1, 3);
    layout->addWidget(Label(this, "アドレス:"), 1, 0);
    layout->addWidget(AddEdit(IDC_OPTION_PROXY_ADDRESS, false), 1, 1, 1, 2);
    layout->addWidget(Label(this, "ポート:"), 2, 0);
    layout->addWidget(AddEdit(IDC_OPTION_PROXY_PORT, true), 2, 1);
    layout->addWidget(Label(this, "User-Agent:"), 3, 0);
    m_userAgent = new QComboBox(this);
    m_userAgent->setEditable(true);
    ::SetDlgCtrlID(m_userAgent, IDC_OPTION_USER_AGENT);
    layout->addWidget(m_userAgent, 3, 1, 1, 2);
    struct NumberRow
    {
        int id;
        const char* label;
        int rangeId;
        const char* format;
        std::pair<int, int> range;
        int denominator;
    };
    const NumberRow numbers[] = {
        {IDC_OPTION_CHECK_THREADS, "チェック時スレッド数:", IDC_OPTION_CHECK_THREADS_RANGE,
            "個(%s)", GetCheckThreadCountRange(), 1},
        {IDC_OPTION_SAVE_THREADS, "保存時スレッド数:", IDC_OPTION_SAVE_THREADS_RANGE, "個(%s)",
            GetSaveThreadCountRange(), 1},
        {IDC_OPTION_TIMEOUT, "タイムアウト:", IDC_OPTION_TIMEOUT_RANGE, "秒(%s)", GetTimeoutRange(),
            1000},
    };
    // Rows 0 to 3 hold the check box, the address, the port and the User-Agent.
    int row = 4;
    for (const NumberRow& number : numbers) {
        layout->addWidget(Label(this, number.label), row, 0);
        layout->addWidget(AddEdit(number.id, true), row, 1);
        layout->addWidget(
            AddRangeLabel(number.rangeId, number.format, number.range, number.denominator), row, 2);
        ++row;
    }
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(2, 1);

    SetChecked(IDC_OPTION_USE_PROXY, config.UseProxy);
    SetEditText(IDC_OPTION_PROXY_ADDRESS, config.ProxyAddress);
    // Port 0 shows as an empty edit.
    SetEditText(IDC_OPTION_PROXY_PORT, config.PorxyPort != 0 ? Number(config.PorxyPort) : CString());
    // An empty stored value stands for DefaultUserAgent.
    const CString current = config.UserAgent.IsEmpty() ? DefaultUserAgent : config.UserAgent;
    CStringVector lines;
    // Each line of the user-agent list file becomes an entry of the combo box.
    ReadTextLines(GetUserAgentListPath(), lines);
    bool found = false;
    for (const CString& line : lines) {
        m_userAgent->addItem(ToQString(line));
        // If several lines match, the last one is selected.
        if (line == current) {
            m_userAgent->setCurrentIndex(m_userAgent->count() - 1);
            found = true;
        }
    }
    // A value not in the list is shown as typed text.
    if (!found)
        m_userAgent->setEditText(ToQString(current));
    SetEditText(IDC_OPTION_CHECK_THREADS, Number(config.CheckThreadCount));
    SetEditText(IDC_OPTION_SAVE_THREADS, Number(config.SaveThreadCount));
    // Timeout is kept in milliseconds and shown in seconds.
    SetEditText(IDC_OPTION_TIMEOUT, Number(config.Timeout / 1000));
    EnableProxy();
    QObject::connect(useProxy, &QAbstractButton::toggled, this, [this] { EnableProxy(); });
    return TRUE;
}

QComboBox* CNetworkOptionDlg::GetUserAgentBox() const
{
    return m_userAgent;
}

void CNetworkOptionDlg::EnableProxy()
{
    const bool enabled = IsChecked(IDC_OPTION_USE_PROXY);
    for (int id : {IDC_OPTION_PROXY_ADDRESS, IDC_OPTION_PROXY_PORT}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
    }
}

BOOL CNetworkOptionDlg::Apply()
{
    // Every number is parsed first; the checks then run in order (port, check threads, save
    // threads, timeout) and the first failure refuses.
    const std::int32_t port = ParseSignedNumber(GetEditText(IDC_OPTION_PROXY_PORT));
    const std::int32_t checkThreads = ParseSignedNumber(GetEditText(IDC_OPTION_CHECK_THREADS));
    const std::int32_t saveThreads = ParseSignedNumber(GetEditText(IDC_OPTION_SAVE_THREADS));
    const std::int64_t timeout
        = static_cast<std::int64_t>(ParseSignedNumber(GetEditText(IDC_OPTION_TIMEOUT))) * 1000;
    // The port is checked even when the proxy is off.
    if (!InRange(port, kPortRange))
        return RefuseRange(kPortRange, 1, IDC_OPTION_PROXY_PORT);
    if (!InRange(checkThreads, GetCheckThreadCountRange()))
        return RefuseRange(GetCheckThreadCountRange(), 1, IDC_OPTION_CHECK_THREADS);
    if (!InRange(saveThreads, GetSaveThreadCountRange()))
        return RefuseRange(GetSaveThreadCountRange(), 1, IDC_OPTION_SAVE_THREADS);
    if (!InRange(timeout, GetTimeoutRange()))
        return RefuseRange(GetTimeoutRange(), 1000, IDC_OPTION_TIMEOUT);

    CQuibelConfig& config = CQuibelConfig::Instance();
    config.UseProxy = IsChecked(IDC_OPTION_USE_PROXY);
    config.ProxyAddress = GetEditText(IDC_OPTION_PROXY_ADDRESS);
    config.PorxyPort = port;
    // Without the combo box the text is empty, which stores an empty User-Agent.
    const CString userAgent = m_userAgent ? FromQString(m_userAgent->currentText()) : CString();
    // The start-up default is kept as "default", so it follows the program's
    // version.
    config.UserAgent = userAgent == DefaultUserAgent ? CString() : userAgent;
    config.SaveThreadCount = saveThreads;
    // Cannot overflow int here, because the value has already passed the range check.
    config.Timeout = static_cast<int>(timeout);
    config.CheckThreadCount = checkThreads;
    return TRUE;
}
