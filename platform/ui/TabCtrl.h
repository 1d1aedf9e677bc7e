// The common tab control ("SysTabControl32") on QTabBar: a row of tabs over a
// framed display area on which the owner lays its own pages, as the dialogs
// that hold sheets of pages expect.
//
// A change of the selected tab by the user (mouse, keyboard or wheel) first
// asks the parent with WM_NOTIFY TCN_SELCHANGING while the old tab is still
// selected; a nonzero answer keeps it. Otherwise the tab changes and the
// parent gets TCN_SELCHANGE. SetCurSel notifies nobody.
#pragma once

#include "platform/afx/AfxRes.h"
#include "platform/text/CString.h"
#include "platform/window/WinMessages.h"
#include "platform/window/Wnd.h"

#include <QWidget>

class QTabBar;

constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

class CTabCtrl : public QWidget, public CWnd
{
public:
    CTabCtrl();
    ~CTabCtrl() override;
    QWidget* GetWindowWidget() const override { return const_cast<CTabCtrl*>(this); }

    // A child of `parent` at `rect` (in the parent's client coordinates) with
    // the identifier `id`. FALSE when the control exists or the parent has no
    // widget.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The index of the new tab; -1 when `index` lies outside 0..count.
    int InsertItem(int index, LPCSTR text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    // -1 when no tab is selected.
    int GetCurSel() const;
    // The previously selected tab; -1 (and no change) outside the tabs.
    int SetCurSel(int index);
    CString GetItemText(int index) const;
    // With `larger` FALSE the window rectangle becomes the display area;
    // with TRUE the display area becomes the window rectangle it needs.
    void AdjustRect(BOOL larger, LPRECT rect) const;

    QTabBar* GetTabBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The tab bar moved to `index` by itself: the old tab comes back until
    // the parent agreed.
    void OnBarChanged(int index);
    LRESULT Notify(UINT code);
    int BarHeight() const;

    QTabBar* m_bar;
    // The tab the parent knows as selected.
    int m_current = -1;
    bool m_changing = false;
};
