/*
 * Hosts the option pages on a tab control that fills the dialog above the OK and Cancel row.
 * CreatePages gives the five built-in pages followed by those of the registered plug-in maker. The
 * tab helper puts these pages on the tabs, and the dialog takes them down on WM_DESTROY or at the
 * latest in its destructor.
 */
#include "ui/OptionDlg.h"

#include "foundation/ConfigSubject.h"
#include "foundation/WindowUtils.h"
#include "platform/text/QtText.h"
#include "platform/ui/TabCtrl.h"
#include "resources/Resource.h"
#include "ui/CheckOptionDlg.h"
#include "ui/OptionPages.h"

#include <QVBoxLayout>

#include <utility>

namespace {

// Holds the one maker for the whole program; it is empty until one is set.
PluginOptionPageMaker& PluginPageMaker()
{
    static PluginOptionPageMaker maker;
    return maker;
}

constexpr int kWidth = 480;
constexpr int kHeight = 470;

} // namespace

PluginOptionPageMaker SetPluginOptionPageMaker(PluginOptionPageMaker maker)
{
    // The new maker goes in and the old one comes back out through the parameter.
    std::swap(PluginPageMaker(), maker);
    return maker;
}

COptionDlg::COptionDlg(CWnd* parent)
    : CDialog(IDD_OPTION, parent)
{
}

COptionDlg::~COptionDlg()
{
    // Only this class sees its own WM_DESTROY, which lets the pages go.
    DestroyDialogWindow();
    DestroyPages();
}

CTabCtrl* COptionDlg::GetTabCtrl()
{
    return m_tabs;
}

std::vector<CTabPage*> COptionDlg::CreatePages()
{
    std::vector<CTabPage*> pages {new CFileOptionDlg, new CViewOptionDlg, new CCheckOptionDlg,
        new CSaveOptionDlg, new CNetworkOptionDlg};
    // An empty maker adds nothing, and null pages from a maker are dropped.
    if (const PluginOptionPageMaker& maker = PluginPageMaker()) {
        for (CTabPage* page : maker()) {
            if (page)
                pages.push_back(page);
        }
    }
    return pages;
}

BOOL COptionDlg::OnInitDialog()
{
    setWindowTitle(ToQString("オプション設定"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new CTabCtrl;
    if (!m_tabs->Create(WS_CHILD | WS_VISIBLE, RECT {0, 0, kWidth, kHeight}, this, kTabControlId))
        return FALSE;
    layout->addWidget(m_tabs, 1);
    AddOkCancelRow(layout);
    // The pages are laid over the tab control's display area, which must
    // have its place before they come.
    layout->activate();
    // The snapshot is taken before the pages read the live settings, so Cancel restores what they
    // started from.
    GetConfigSubject().m_snapshot.CopyFromInstance();
    InitPages();
    CenterWindowOver(this, parentWidget());
    return TRUE;
}

void COptionDlg::OnOK()
{
    // A page that refuses its values keeps the dialog open, and no listener is told.
    if (!ApplyCurrentPage())
        return;
    GetConfigSubject().NotifyListeners();
    EndDialog(IDOK);
}

void COptionDlg::OnCancel()
{
    GetConfigSubject().m_snapshot.CopyToInstance();
    EndDialog(IDCANCEL);
}

LRESULT COptionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Tab notifications that the helper handles return its result without default processing.
    if (message == WM_NOTIFY && OnTabNotify(reinterpret_cast<const NMHDR*>(lParam), &result))
        return result;
    // The pages go before the default handling destroys the window.
    if (message == WM_DESTROY)
        DestroyPages();
    return CDialog::WindowProc(message, wParam, lParam);
}
