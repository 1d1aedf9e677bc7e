// The main window's toolbar: a user-chosen sequence of buttons from the
// main window's catalogue, with separators between them. The user
// rearranges it in the customise dialog (the toolbar's context menu or
// TB_CUSTOMIZE); a reset there brings back the reset layout.
#pragma once

#include "foundation/StringUtils.h"
#include "foundation/ToolBarCatalogue.h"
#include "platform/afx/ControlBars.h"

// Opens the customise dialog of the toolbar it is sent to.
constexpr UINT TB_CUSTOMIZE = WM_USER + 27;

class CCustomToolBar : public CToolBar
{
public:
    // Shows the buttons of `layout` (command ids, -1 a separator); ids the
    // catalogue does not hold are left out. `catalogue` is not owned and
    // must outlive the toolbar.
    void SetLayout(
        const IntVector& layout, const IntVector& resetLayout, const ToolBarButtonTable* catalogue);
    // The buttons shown, as command ids with -1 for a separator.
    IntVector GetLayout() const;
    const IntVector& GetResetLayout() const { return m_resetLayout; }
    const ToolBarButtonTable* GetCatalogue() const { return m_catalogue; }
    // Runs the customise dialog until the user closes it.
    void Customize();

    // The catalogue record at `index` and its tooltip text, as the
    // customise dialog asks for its available buttons one by one; false
    // past the catalogue, which ends the list. A text longer than the
    // dialog's buffer is given as the empty text.
    bool GetButtonInfo(int index, TBBUTTON& button, CString& text) const;
    // Whether the button at `index` may be taken off: every one but a
    // hidden button with a command.
    bool QueryDelete(int index) const;
    // The dialog changed the buttons: they become `layout`, the frame lays
    // itself out anew and the buttons' states are brought up to date.
    void ApplyCustomizedLayout(const IntVector& layout);
    // The dialog's reset: the reset layout becomes the layout.
    void Reset();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowButtons(const IntVector& layout);
    void OnToolBarChange();

    IntVector m_layout;
    IntVector m_resetLayout;
    const ToolBarButtonTable* m_catalogue = nullptr;
};
