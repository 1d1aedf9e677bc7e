// The option dialog's own pages: general, view, save and connection. Each
// loads its controls once from the live configuration and writes them back
// into it when it is left or confirmed; a refused value writes nothing of
// its page.
#pragma once

#include "ui/TabPage.h"

#include <QPointer>

#include <cstdint>
#include <utility>

class CColorButton;
class CHotKeyCtrl;
class QAbstractButton;
class QComboBox;
class QLineEdit;

constexpr UINT IDD_OPTION_FILE = 138;
constexpr UINT IDD_OPTION_VIEW = 143;
constexpr UINT IDD_OPTION_SAVE = 217;
constexpr UINT IDD_OPTION_NETWORK = 220;

// "全般".
constexpr int IDC_OPTION_REOPEN_FILES = 1016;
constexpr int IDC_OPTION_AUTO_SAVE = 1017;
constexpr int IDC_OPTION_AUTO_SAVE_TIME = 1018;
constexpr int IDC_OPTION_AUTO_SAVE_RANGE = 1185;
constexpr int IDC_OPTION_DROP_AS_IS = 1066;
constexpr int IDC_OPTION_DROP_AS_SHORTCUT = 1177;
constexpr int IDC_OPTION_MULTIPLE_INSTANCE = 1137;
constexpr int IDC_OPTION_SAVE_TREE_STATE = 1166;
constexpr int IDC_OPTION_RENUMBER_ID = 1211;
constexpr int IDC_OPTION_COMMAND_LIMIT = 1183;
constexpr int IDC_OPTION_COMMAND_LIMIT_RANGE = 1184;
// "表示".
constexpr int IDC_OPTION_TITLE_TIP = 1027;
constexpr int IDC_OPTION_TASK_TRAY = 1054;
constexpr int IDC_OPTION_TRAY_WHEN_MINIMIZED = 1210;
constexpr int IDC_OPTION_TRAY_AT_START = 1218;
constexpr int IDC_OPTION_SORT_COLUMN = 1046;
constexpr int IDC_OPTION_EDIT_LABEL = 1234;
constexpr int IDC_OPTION_MAX_SCORE_COLOR = 1186;
constexpr int IDC_OPTION_MIN_SCORE_COLOR = 1187;
constexpr int IDC_OPTION_SEPARATOR_COLOR = 1188;
constexpr int IDC_OPTION_HTML_VIEW_GROUP = 1228;
constexpr int IDC_OPTION_HTML_VIEW_AUTO = 1201;
constexpr int IDC_OPTION_HTML_VIEW_ALWAYS = 1066;
constexpr int IDC_OPTION_HTML_VIEW_NEVER = 1202;
// "保存".
constexpr int IDC_OPTION_SAVE_FOLDER = 1018;
constexpr int IDC_OPTION_BROWSE_FOLDER = 1186;
constexpr int IDC_OPTION_SAVE_URL_KEY = 1214;
constexpr int IDC_OPTION_SAVE_SEL_KEY = 1213;
constexpr int IDC_OPTION_SAVE_KEY = 1217;
// "接続".
constexpr int IDC_OPTION_USE_PROXY = 1087;
constexpr int IDC_OPTION_PROXY_ADDRESS = 1018;
constexpr int IDC_OPTION_PROXY_PORT = 1088;
constexpr int IDC_OPTION_USER_AGENT = 1226;
constexpr int IDC_OPTION_CHECK_THREADS = 1090;
constexpr int IDC_OPTION_CHECK_THREADS_RANGE = 1095;
constexpr int IDC_OPTION_SAVE_THREADS = 1091;
constexpr int IDC_OPTION_SAVE_THREADS_RANGE = 1097;
constexpr int IDC_OPTION_TIMEOUT = 1089;
constexpr int IDC_OPTION_TIMEOUT_RANGE = 1096;

// What the option pages share: building their controls and refusing a
// value.
class COptionPage : public CTabPageDialog
{
public:
    COptionPage(UINT templateId, const char* title);
    CString GetTitle() override { return m_title; }

protected:
    // "%sの数を指定してください" with the range text of the value.
    BOOL RefuseRange(std::pair<int, int> range, int denominator, int controlId);
    QAbstractButton* AddCheck(int id, const char* text);
    QAbstractButton* AddRadio(int id, const char* text);
    QLineEdit* AddEdit(int id, bool digitsOnly);
    // A label whose text is "format" filled with the value's range text.
    QWidget* AddRangeLabel(int id, const char* format, std::pair<int, int> range, int denominator);
    QAbstractButton* Button(int id) const;
    QLineEdit* Edit(int id) const;

private:
    CString m_title;
};

// "全般": reopening, auto-save, what a drop does, several instances, the
// tree state, renumbering and the undo depth.
class CFileOptionDlg : public COptionPage
{
public:
    CFileOptionDlg();
    BOOL OnInitDialog() override;
    // Refuses an auto-save interval or an undo depth outside its range.
    BOOL Apply() override;
};

// "表示": tips, the tray icon, sorting, label editing, the list colours and
// when the browser pane shows.
class CViewOptionDlg : public COptionPage
{
public:
    CViewOptionDlg();
    BOOL OnInitDialog() override;
    // Never refuses.
    BOOL Apply() override;
    CColorButton* GetColorButton(int id) const;

private:
    // The two hiding boxes count only while the tray icon is on.
    void EnableTrayOptions();
};

// "保存": the folder of saved pages and the three capture hot keys.
class CSaveOptionDlg : public COptionPage
{
public:
    CSaveOptionDlg();
    BOOL OnInitDialog() override;
    // Refuses an empty folder or one that does not exist; the default folder
    // is taken as it is, since it is made when the first page is saved.
    BOOL Apply() override;
    CHotKeyCtrl* GetHotKeyCtrl(int id) const;

private:
    void Browse();
};

// "接続": the proxy, the User-Agent, the thread counts and the time-out.
class CNetworkOptionDlg : public COptionPage
{
public:
    CNetworkOptionDlg();
    BOOL OnInitDialog() override;
    // Refuses a port, a thread count or a time-out outside its range.
    BOOL Apply() override;
    QComboBox* GetUserAgentBox() const;

private:
    void EnableProxy();

    QPointer<QComboBox> m_userAgent;
};

// A stored hot key (MOD_* flags in the low word, the virtual key in the high
// word) as the hot-key control's key and flags, and back.
void StoredHotKeyToControl(int stored, WORD& virtualKey, WORD& flags);
int ControlHotKeyToStored(WORD virtualKey, WORD flags);
