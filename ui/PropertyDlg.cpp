#include "ui/PropertyDlg.h"

#include "checker/CheckerListener.h"
#include "document/QbEditor.h"
#include "foundation/WindowUtils.h"
#include "model/ObjectSelection.h"
#include "model/QbDoc.h"
#include "model/RunActivity.h"
#include "platform/text/QtText.h"
#include "platform/ui/TabCtrl.h"
#include "resources/Resource.h"
#include "ui/CheckPropertyDlg.h"
#include "ui/PropertyPages.h"

#include <QCloseEvent>
#include <QPushButton>

#include <memory>
#include <utility>

namespace {

PluginPropertyPageMaker& PluginPageMaker()
{
    static PluginPropertyPageMaker maker;
    return maker;
}

constexpr int kWidth = 460;
constexpr int kHeight = 500;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

} // namespace

PluginPropertyPageMaker SetPluginPropertyPageMaker(PluginPropertyPageMaker maker)
{
    std::swap(PluginPageMaker(), maker);
    return maker;
}

CPropertyDlg::CPropertyDlg(CWnd* parent)
    : CDialog(IDD_PROPERTY, parent)
    , CModelessDlgHelper(IDD_PROPERTY, parent)
{
    AddCommand(IDC_PROPERTY_APPLY, [this] { Apply(); });
}

CPropertyDlg::~CPropertyDlg()
{
    // Only this class sees its own WM_DESTROY.
    DestroyDialogWindow();
}

BOOL CPropertyDlg::OnInitDialog()
{
    setWindowTitle(ToQString("プロパティ"));
    setFixedSize(kWidth, kHeight);
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    m_tabs = new CTabCtrl;
    if (!m_tabs->Create(WS_CHILD | WS_VISIBLE,
            RECT {kMargin, kMargin, kWidth - kMargin, buttonTop - kMargin}, this, kTabControlId))
        return FALSE;
    struct Button
    {
        int id;
        const char* text;
    };
    const Button buttons[]
        = {{IDOK, "OK"}, {IDCANCEL, "キャンセル"}, {IDC_PROPERTY_APPLY, "適用(&A)"}};
    int left = kWidth - kMargin - 3 * kButtonWidth - 2 * kMargin;
    for (const Button& button : buttons) {
        auto* push = new QPushButton(ToQString(button.text), this);
        push->setGeometry(left, buttonTop, kButtonWidth, kButtonHeight);
        push->setAutoDefault(false);
        push->setDefault(button.id == IDOK);
        ConnectCommandButton(push, button.id);
        left += kButtonWidth + kMargin;
    }
    CenterWindowOver(this, parentWidget());
    InitPages();
    m_focusPage = true;
    return TRUE;
}

// The dialog opens with the keyboard in the first box of the page shown (for
// the general page, the title), so that a new entry's title is typed at once.
void CPropertyDlg::FocusFirstBoxOfPage()
{
    const std::vector<CTabPage*>& shown = GetShownPages();
    const int selected = m_tabs ? m_tabs->GetCurSel() : -1;
    if (selected < 0 || static_cast<std::size_t>(selected) >= shown.size())
        return;
    CWnd* page = shown[static_cast<std::size_t>(selected)]->GetWnd();
    QWidget* pageWidget = page ? page->GetWindowWidget() : nullptr;
    if (!pageWidget)
        return;
    for (QWidget* child : pageWidget->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

CTabCtrl* CPropertyDlg::GetTabCtrl()
{
    return m_tabs;
}

std::vector<CTabPage*> CPropertyDlg::CreatePages()
{
    m_visitor.Clear();
    // The link-check page joins the general pages second, after "全般".
    std::vector<CTabPage*> general {new CMiscPropertyDlg(this), new CCheckPropertyDlg(this),
        new CSavePropertyDlg(this), new CNetworkPropertyDlg(this)};
    if (const PluginPropertyPageMaker& maker = PluginPageMaker()) {
        for (CTabPage* page : maker(this)) {
            if (page)
                general.push_back(page);
        }
    }
    m_visitor.general = general;
    m_visitor.virtualFolder = {new CVirtualFolderPropertyDlg(this)};
    m_visitor.all = general;
    m_visitor.all.push_back(m_visitor.virtualFolder.front());
    return m_visitor.all;
}

std::vector<CTabPage*> CPropertyDlg::GetVisiblePages()
{
    CQbObject* copy = GetObject();
    if (!copy)
        return m_visitor.general;
    copy->Accept(m_visitor);
    return m_visitor.chosen;
}

void CPropertyDlg::Refresh()
{
    const CPropertyEditState* state = GetEditState();
    CQbObject* copy = GetObject();
    CString caption;
    caption.Format("【%s】 %sのプロパティ", state && state->IsNew() ? "追加" : "更新",
        copy ? static_cast<LPCSTR>(copy->GetTitle()) : "");
    SetWindowText(caption);
    if (copy && copy->GetType() != m_kind) {
        RebuildTabs();
        m_kind = copy->GetType();
    }
    ShowCurrentPage();
    if (std::exchange(m_focusPage, false))
        FocusFirstBoxOfPage();
}

BOOL CPropertyDlg::Apply()
{
    CQbEditor* editor = GetEditor();
    CPropertyEditState* state = GetEditState();
    if (!editor || !state)
        return FALSE;
    const CObjectSelection place = editor->GetInsertPosition(FALSE);
    CQbDoc* document = editor->GetActiveDocument();
    if (!ApplyCurrentPage())
        return FALSE;
    // The node may have left its document since the edit began (an undo of
    // its insertion, a closed window); it is never used once it has.
    CQbObject* node = GetEditedObject();
    if (!node || !GetObject() || !document) {
        ShowMessage("このアイテムはもうないため、変更を適用できません");
        return FALSE;
    }
    if (state->OwnsNode()) {
        node->CopyAttributes(GetObject());
        CQbObjectVector nodes {node};
        document->Insert(nodes, place, FALSE);
        // A refused node stays the edit state's; the document has said why.
        if (!node->GetParent())
            return FALSE;
        // From now on the inserted node is edited as an existing one, so a
        // further Apply updates it instead of inserting it again.
        state->SetInserted();
        state->SetObject(node, FALSE);
        Refresh();
        return TRUE;
    }
    document->Modify(node, state->TakeCopy());
    state->RenewCopy();
    return TRUE;
}

void CPropertyDlg::FetchPageBody()
{
    CQbEditor* editor = GetEditor();
    CQbObject* copy = GetObject();
    if (!editor || !copy)
        return;
    // The working copy is renewed by each Apply and goes with the window,
    // while the run's workers and its end still read the node they got.
    std::shared_ptr<CQbObject> snapshot(copy->CloneShallow());
    if (snapshot && editor->StartCheck(RUN_VIEW_BODY, 0, CQbObjectVector {snapshot.get()}, {}))
        KeepUntilRunsEnd(std::move(snapshot));
}

void CPropertyDlg::OnOK()
{
    if (Apply())
        DestroyWindow();
}

void CPropertyDlg::OnCancel()
{
    DestroyWindow();
}

BOOL CPropertyDlg::BeginEdit(CQbEditor* editor, CQbObject* node, BOOL isNew)
{
    // A window that cannot be shown is destroyed again, but the edit state
    // stays for the next attempt.
    m_keepEditState = true;
    const BOOL begun = CPropertyEditor::BeginEdit(editor, node, isNew);
    m_keepEditState = false;
    return begun;
}

LRESULT CPropertyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (message == WM_NOTIFY && OnTabNotify(reinterpret_cast<const NMHDR*>(lParam), &result))
        return result;
    if (message == WM_DESTROY) {
        DestroyPages();
        m_kind = 0;
        if (!m_keepEditState)
            DeleteEditState();
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPropertyDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    DestroyWindow();
}
