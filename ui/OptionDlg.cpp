#include "ui/OptionDlg.h"

#include "foundation/ConfigSubject.h"
#include "foundation/WindowUtils.h"
#include "platform/QtText.h"
#include "platform/ui/TabCtrl.h"
#include "resources/Resource.h"
#include "ui/OptionPages.h"

#include <QPushButton>

#include <utility>

namespace {

PluginOptionPageMaker& PluginPageMaker()
{
    static PluginOptionPageMaker maker;
    return maker;
}

constexpr int kWidth = 480;
constexpr int kHeight = 470;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

} // namespace

PluginOptionPageMaker SetPluginOptionPageMaker(PluginOptionPageMaker maker)
{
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
    std::vector<CTabPage*> pages {new CFileOptionDlg, new CViewOptionDlg};
    // The link-check page ("チェック") takes its place here, third.
    pages.push_back(new CSaveOptionDlg);
    pages.push_back(new CNetworkOptionDlg);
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
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    m_tabs = new CTabCtrl;
    if (!m_tabs->Create(WS_CHILD | WS_VISIBLE,
            RECT {kMargin, kMargin, kWidth - kMargin, buttonTop - kMargin}, this, kTabControlId))
        return FALSE;
    int left = kWidth - 2 * (kButtonWidth + kMargin);
    for (const auto& [id, text] : {std::pair<int, const char*> {IDOK, "OK"},
             std::pair<int, const char*> {IDCANCEL, "キャンセル"}}) {
        auto* push = new QPushButton(ToQString(text), this);
        push->setGeometry(left, buttonTop, kButtonWidth, kButtonHeight);
        push->setAutoDefault(false);
        push->setDefault(id == IDOK);
        ConnectCommandButton(push, id);
        left += kButtonWidth + kMargin;
    }
    GetConfigSubject().m_snapshot.CopyFromInstance();
    InitPages();
    CenterWindowOver(this, parentWidget());
    return TRUE;
}

void COptionDlg::OnOK()
{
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
    if (message == WM_NOTIFY && OnTabNotify(reinterpret_cast<const NMHDR*>(lParam), &result))
        return result;
    if (message == WM_DESTROY)
        DestroyPages();
    return CDialog::WindowProc(message, wParam, lParam);
}
