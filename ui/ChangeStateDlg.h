// The state change dialog ("状態変更"): which check results of the chosen
// nodes are reset, which request and judgement methods they get, and over
// which scope. Every dialog starts from the record's defaults.
#pragma once

#include "model/ChangeStateOptions.h"
#include "platform/afx/Dialog.h"

class QAbstractButton;

constexpr int IDC_STATE_RESET_ICON = 1120;
constexpr int IDC_STATE_RESET_UPDATE_TIME = 1122;
constexpr int IDC_STATE_RESET_CODE = 1121;
constexpr int IDC_STATE_RESET_SIZE = 1132;
constexpr int IDC_STATE_RESET_INFORMATION = 1017;
constexpr int IDC_STATE_RESET_MATCH = 1163;
constexpr int IDC_STATE_RESET_LOCATION = 1214;
constexpr int IDC_STATE_CHANGE_REQUEST = 1123;
constexpr int IDC_STATE_REQUEST_ANY = 1134;
constexpr int IDC_STATE_REQUEST_HEAD = 1135;
constexpr int IDC_STATE_REQUEST_GET = 1136;
constexpr int IDC_STATE_CHANGE_JUDGEMENT = 1127;
constexpr int IDC_STATE_JUDGE_DATE = 1133;
constexpr int IDC_STATE_JUDGE_SIZE = 1131;
constexpr int IDC_STATE_SCOPE_SELECTION = 1066;
constexpr int IDC_STATE_SCOPE_CHILDREN = 1178;
constexpr int IDC_STATE_SCOPE_ALL = 1179;

class CChangeStateDlg : public CDialog
{
public:
    explicit CChangeStateDlg(CWnd* parent = nullptr);

    // Valid after OK.
    ChangeStateOptions GetOptions() const { return m_options; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QAbstractButton* Button(int id) const;
    // The request radios follow 1123, the judgement boxes 1127.
    void EnableGroups();

    ChangeStateOptions m_options;
};
