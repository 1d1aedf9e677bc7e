// The main window's icon in the desktop's notification area: a click brings
// the window back, a double click shows the next updated entry of the active
// document, and its menu offers the active document's whole tree as
// favorites beside a few fixed commands. Where the desktop has no tray the
// object still exists but no icon shows, and the main window is then never
// hidden into it.
#pragma once

#include "platform/WinTypes.h"

#include <QIcon>

#include <memory>
#include <optional>

class CMainFrame;
class CMenuBuilder;
class CQbObject;
class QSystemTrayIcon;

class CQbTaskTray
{
public:
    // Adds the icon; its clicks reach `mainWindow` as `callbackMessage`
    // with the mouse message in lParam.
    CQbTaskTray(CMainFrame* mainWindow, UINT callbackMessage);
    ~CQbTaskTray();
    CQbTaskTray(const CQbTaskTray&) = delete;
    CQbTaskTray& operator=(const CQbTaskTray&) = delete;

    // WM_LBUTTONDOWN, WM_LBUTTONDBLCLK or WM_RBUTTONDOWN; others do nothing.
    void OnNotify(UINT mouseMessage);
    // The node of `root`'s tree that the favorites menu's command stands
    // for; null for a command of no favorite.
    CQbObject* FindObject(UINT commandId, CQbObject* root) const;
    // Whether the icon really shows in a tray.
    BOOL IsShown() const;
    // The picture it shows there.
    QIcon GetIcon() const;

    // Tests stand for a desktop with or without a tray; nullopt asks the
    // desktop again.
    static void SetTrayAvailableForTesting(std::optional<bool> available);

private:
    void ShowMenu();

    CMainFrame* m_mainWindow;
    UINT m_callbackMessage;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<CMenuBuilder> m_menuBuilder;
};
