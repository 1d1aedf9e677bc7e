// The toolbar's customise dialog: the buttons the catalogue offers beside
// the buttons the toolbar shows. Every change reaches the toolbar at once,
// as the system's own dialog does; closing keeps what was done.
#pragma once

#include "platform/afx/Dialog.h"

#include <QListWidget>
#include <QPointer>

class CCustomToolBar;

constexpr int IDC_CUSTOMIZE_AVAILABLE = 201;
constexpr int IDC_CUSTOMIZE_RESET = 202;
constexpr int IDC_CUSTOMIZE_CURRENT = 203;
constexpr int IDC_CUSTOMIZE_REMOVE = 204;
constexpr int IDC_CUSTOMIZE_UP = 206;
constexpr int IDC_CUSTOMIZE_DOWN = 207;
constexpr int IDC_CUSTOMIZE_ADD = 208;

class CToolBarCustomizeDlg : public CDialog
{
public:
    explicit CToolBarCustomizeDlg(CCustomToolBar* toolBar);

    BOOL OnInitDialog() override;

    QListWidget* GetAvailableList() const { return m_available; }
    QListWidget* GetCurrentList() const { return m_current; }

private:
    // Both lists from the toolbar: the available list starts with a
    // separator and holds the catalogue's buttons the toolbar does not
    // show; the current list ends with an empty row, before which an added
    // button lands to go last.
    void Fill();
    QListWidgetItem* MakeRow(int command, int image, const CString& text) const;
    void AddSelected();
    void RemoveSelected();
    void MoveSelected(int step);
    void ResetToolBar();
    // The current list's buttons as a layout, given to the toolbar.
    void ApplyToToolBar();
    void UpdateButtons();
    void EnableButton(int id, bool enable);
    bool IsEndRow(int row) const;

    CCustomToolBar* m_toolBar;
    QPointer<QListWidget> m_available;
    QPointer<QListWidget> m_current;
};
