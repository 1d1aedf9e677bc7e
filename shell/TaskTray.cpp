#include "shell/TaskTray.h"

#include "model/QbDoc.h"
#include "model/QbObject.h"
#include "platform/afx/Menu.h"
#include "platform/text/QtText.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/window/Wnd.h"
#include "platform/x11/X11Input.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"
#include "shell/MainFrame.h"
#include "shell/QbAppServices.h"
#include "ui/MenuBuilder.h"

#include <QSystemTrayIcon>

namespace {

std::optional<bool> g_trayAvailableForTesting;

bool TrayAvailable()
{
    return g_trayAvailableForTesting ? *g_trayAvailableForTesting
                                     : QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace

CQbTaskTray::CQbTaskTray(CMainFrame* mainWindow, UINT callbackMessage)
    : m_mainWindow(mainWindow)
    , m_callbackMessage(callbackMessage)
    , m_icon(std::make_unique<QSystemTrayIcon>(LoadProgramIcon()))
    , m_menuBuilder(std::make_unique<CMenuBuilder>())
{
    m_icon->setToolTip(QStringLiteral("Quibel"));
    // The clicks come back as the mouse messages the window expects, posted
    // so that the icon's signal has returned before a menu opens.
    const HWND window = mainWindow ? mainWindow->GetSafeHwnd() : nullptr;
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated,
        [window, callbackMessage](QSystemTrayIcon::ActivationReason reason) {
            UINT mouseMessage = 0;
            if (reason == QSystemTrayIcon::Trigger)
                mouseMessage = WM_LBUTTONDOWN;
            else if (reason == QSystemTrayIcon::DoubleClick)
                mouseMessage = WM_LBUTTONDBLCLK;
            else if (reason == QSystemTrayIcon::Context)
                mouseMessage = WM_RBUTTONDOWN;
            if (mouseMessage)
                PostMessage(window, callbackMessage, 0, static_cast<LPARAM>(mouseMessage));
        });
    // Without a tray nothing is shown and nothing is said.
    if (TrayAvailable())
        m_icon->show();
}

CQbTaskTray::~CQbTaskTray()
{
    m_icon->hide();
}

BOOL CQbTaskTray::IsShown() const
{
    return TrayAvailable() && m_icon->isVisible() ? TRUE : FALSE;
}

QIcon CQbTaskTray::GetIcon() const
{
    return m_icon->icon();
}

void CQbTaskTray::SetTrayAvailableForTesting(std::optional<bool> available)
{
    g_trayAvailableForTesting = available;
}

void CQbTaskTray::OnNotify(UINT mouseMessage)
{
    if (!m_mainWindow)
        return;
    switch (mouseMessage) {
    case WM_LBUTTONDOWN: {
        // A window hidden in the tray still holds the minimised state. Shown
        // so, it would be mapped iconic, and a busy window manager could
        // minimise it again after it came back, which sends it back to the
        // tray: it leaves that state while hidden and is shown as it was,
        // as a second start brings it back.
        const bool inTray = m_mainWindow->IsInTray();
        if (inTray && m_mainWindow->isMinimized())
            m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
        m_mainWindow->ShowWindow(SW_SHOW);
        SetForegroundWindow(m_mainWindow->GetSafeHwnd());
        if (!inTray)
            m_mainWindow->ShowWindow(SW_RESTORE);
        break;
    }
    case WM_LBUTTONDBLCLK:
        m_mainWindow->ShowNextUpdatedOfActive();
        break;
    case WM_RBUTTONDOWN:
        ShowMenu();
        break;
    default:
        break;
    }
}

CQbObject* CQbTaskTray::FindObject(UINT commandId, CQbObject* root) const
{
    return root ? m_menuBuilder->FindObject(commandId, root) : nullptr;
}

void CQbTaskTray::ShowMenu()
{
    const HWND window = m_mainWindow->GetSafeHwnd();
    SetForegroundWindow(window);
    m_mainWindow->SetFocus();
    CMenu menu;
    if (!menu.LoadMenu(IDR_TRAY_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    CQbDoc* document = m_mainWindow->GetServices()->GetActiveDocument();
    CQbObject* root = document ? document->GetRoot() : nullptr;
    if (root) {
        std::unique_ptr<CMenu> favorites(m_menuBuilder->BuildMenu(root));
        if (favorites) {
            // The popup now belongs to the tray menu.
            const HMENU handle = favorites->Detach();
            CString caption = root->GetDisplayTitle();
            caption.Replace("&", "&&");
            popup->InsertMenu(
                0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(handle), caption);
            popup->InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR);
        }
    }
    POINT cursor {};
    GetCursorPos(&cursor);
    // The choice reaches the main window's command routing.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, m_mainWindow);
    PostMessage(window, WM_NULL, 0, 0);
}
