// The option dialog: the program's settings on tab pages. The pages write
// straight into the live configuration as they are left; the dialog keeps a
// snapshot taken when it opens, puts it back on Cancel and tells every
// configuration listener on OK. It does not store the settings itself.
#pragma once

#include "platform/afx/Dialog.h"
#include "ui/TabHelper.h"

#include <QPointer>

#include <functional>
#include <vector>

class CTabCtrl;
class CTabPage;

// The option pages plug-ins add, one per option function of the plug-in
// host and in its order; the dialog owns and deletes them. The host sits
// above this library and registers the maker; without one there are no
// plug-in pages. Returns the maker it replaces.
using PluginOptionPageMaker = std::function<std::vector<CTabPage*>()>;
PluginOptionPageMaker SetPluginOptionPageMaker(PluginOptionPageMaker maker);

class COptionDlg : public CDialog, public CTabHelper
{
public:
    explicit COptionDlg(CWnd* parent = nullptr);
    ~COptionDlg() override;

    CTabCtrl* GetTabCtrl() override;
    std::vector<CTabPage*> CreatePages() override;

    // Takes the snapshot, then builds the pages from the live settings.
    BOOL OnInitDialog() override;
    // The page on show is applied; when it takes its values the listeners
    // hear of the change and the dialog ends. A refusal keeps it open.
    void OnOK() override;
    // The snapshot goes back into the live settings; nobody is told.
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QPointer<CTabCtrl> m_tabs;
};
