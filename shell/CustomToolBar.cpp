#include "shell/CustomToolBar.h"

#include "foundation/ProcessUtils.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/Menu.h"
#include "resources/Resource.h"
#include "shell/ToolBarCustomizeDlg.h"

#include <QContextMenuEvent>

namespace {

// The text buffer the customise dialog gives for a button's text.
constexpr int kButtonTextBuffer = 128;

} // namespace

void CCustomToolBar::SetLayout(
    const IntVector& layout, const IntVector& resetLayout, const ToolBarButtonTable* catalogue)
{
    m_layout = layout;
    m_resetLayout = resetLayout;
    m_catalogue = catalogue;
    ShowButtons(layout);
}

void CCustomToolBar::ShowButtons(const IntVector& layout)
{
    std::vector<TBBUTTON> buttons;
    if (m_catalogue)
        buttons = m_catalogue->BuildButtons(layout);
    // No command of this toolbar reports a checked state, so a check-style
    // button would stay drawn pressed after its first click.
    for (TBBUTTON& button : buttons)
        button.fsStyle &= static_cast<BYTE>(~TBSTYLE_CHECK);
    SetButtonRecords(buttons);
}

IntVector CCustomToolBar::GetLayout() const
{
    IntVector layout;
    for (int i = 0; i < GetCount(); ++i) {
        const UINT id = GetItemID(i);
        layout.push_back(id == ID_SEPARATOR ? -1 : static_cast<int>(id));
    }
    return layout;
}

void CCustomToolBar::Customize()
{
    SendMessage(TB_CUSTOMIZE);
}

bool CCustomToolBar::GetButtonInfo(int index, TBBUTTON& button, CString& text) const
{
    if (!m_catalogue || index < 0 || index >= m_catalogue->GetCount())
        return false;
    button = m_catalogue->GetEntry(index);
    text = LoadCommandTooltip(static_cast<UINT>(button.idCommand));
    if (text.GetLength() >= kButtonTextBuffer)
        text.Empty();
    return true;
}

bool CCustomToolBar::QueryDelete(int index) const
{
    QAction* action = GetButtonAction(index);
    if (!action)
        return false;
    return GetItemID(index) == 0 || action->isVisible();
}

void CCustomToolBar::ApplyCustomizedLayout(const IntVector& layout)
{
    ShowButtons(layout);
    OnToolBarChange();
}

void CCustomToolBar::Reset()
{
    SetLayout(m_resetLayout, m_resetLayout, m_catalogue);
    OnToolBarChange();
}

void CCustomToolBar::OnToolBarChange()
{
    // The toolbar sizes itself to its new buttons; the frame follows.
    if (m_pFrame) {
        m_pFrame->RecalcLayout();
        OnUpdateCmdUI(m_pFrame, TRUE);
    }
}

LRESULT CCustomToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == TB_CUSTOMIZE) {
        CToolBarCustomizeDlg dialog(this);
        dialog.DoModal();
        return TRUE;
    }
    return CToolBar::WindowProc(message, wParam, lParam);
}

void CCustomToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    // Qt hands the event to the toolbar only for a point on it or on one of
    // its buttons, which are the toolbar's own on the system.
    if (GetCount() == 0) {
        event->ignore();
        return;
    }
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_TOOLBAR_CUSTOMIZE, "カスタマイズ");
    const QPoint at = event->globalPos();
    const UINT chosen = static_cast<UINT>(
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x(), at.y(), this));
    if (chosen != ID_TOOLBAR_CUSTOMIZE) {
        event->ignore();
        return;
    }
    event->accept();
    Customize();
}
