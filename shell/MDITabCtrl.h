// The strip of tabs over the MDI area, one tab per document window, each
// showing the window's title. Clicking a tab brings its window to the top,
// double-clicking maximises it and the right button opens its system menu.
// The main window brings the tabs up to date whenever its title changes.
#pragma once

#include "platform/ui/TabCtrl.h"

class CMDIChildWnd;
class QMdiArea;

// Creation options.
constexpr DWORD MT_TOP = 0x0001;
constexpr DWORD MT_IMAGES = 0x0002;
// Hidden until two document windows exist (else from one).
constexpr DWORD MT_HIDEWLT2VIEWS = 0x0004;

// Sent to a document window's top child for a menu to show in place of
// the window's system menu; no window answers it with one.
constexpr UINT WM_GETTABSYSMENU = 0x8394;

constexpr UINT ID_MDI_TABS = 42;

class CMDITabCtrl : public CTabCtrl
{
public:
    CMDITabCtrl();

    // Lays the strip between the main window's bars and its MDI area (the
    // child window of class "MDIClient"); FALSE when there is none.
    BOOL Create(CWnd* mainWindow, DWORD options);
    // One tab per document window, in the MDI area's z-order for new ones;
    // the top window's tab selected. The strip shows only while it holds at
    // least the minimum of tabs.
    void Update();

    // The document window of a tab; null outside the tabs.
    CMDIChildWnd* GetTabWindow(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowByTabCount();
    void OnSelectionChanged(int index);
    void ShowTabMenu(const QPoint& screenPoint);

    QMdiArea* m_mdiClient = nullptr;
    int m_minimumTabs = 1;
    bool m_images = false;
    bool m_top = true;
    int m_height = 0;
};
