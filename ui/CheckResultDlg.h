// The summary shown when a link-check run ends without being aborted: how
// many entries it took, how many checks finished, how many entries were
// found updated, when it ran, and the updated entries, newest update first.
// Its size and the list's column widths are kept in the settings.
#pragma once

#include "platform/afx/Dialog.h"
#include "ui/CheckStatistics.h"
#include "ui/QbFlatList.h"

#include <QPointer>

class CQbEditorFace;

// Control identifiers of the dialog.
constexpr int IDC_RESULT_TARGETS = 1063;
constexpr int IDC_RESULT_FINISHED = 1064;
constexpr int IDC_RESULT_UPDATED = 1065;
constexpr int IDC_RESULT_TIMES = 1062;
constexpr int IDC_RESULT_LIST = 1102;
constexpr int IDC_RESULT_GROUP = 1139;
// The group box's picture.
constexpr UINT IDB_CHECK_RESULT = 182;

// "[ 10:00:00～10:01:05  計65秒 ]": the start and end in local time and the
// whole seconds between them.
CString FormatRunTimes(std::int32_t start, std::int32_t end);

class CCheckResultDlg : public CDialog
{
public:
    CCheckResultDlg(const CCheckStatistics& statistics, CQbEditorFace* editor, CWnd* parent);
    ~CCheckResultDlg() override;

    BOOL OnInitDialog() override;
    // Keeps the size and the column widths, and unbinds the list, when the
    // window goes.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CQbFlatList* GetList() const { return m_list; }
    const CCheckStatistics& GetStatistics() const { return m_statistics; }

private:
    void StoreLayout();

    CCheckStatistics m_statistics;
    CQbEditorFace* m_editor;
    QPointer<CQbFlatList> m_list;
};
