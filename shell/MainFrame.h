// The editor's main window: the MDI frame that holds the document windows,
// the toolbar, the status bar and the log bar. It owns the application
// services (CQbApp) with the run drivers and the page-source dialog, answers
// other processes (the running-editor test and the automation server's
// WM_COPYDATA request), registers the global capture hot keys, keeps its
// layout in the configuration and follows configuration changes.
#pragma once

#include "document/PageSourceViewer.h"
#include "foundation/ConfigSubject.h"
#include "foundation/ToolBarCatalogue.h"
#include "platform/afx/ControlBars.h"
#include "platform/afx/MDIFrameWnd.h"
#include "platform/x11/WindowManagerWatch.h"
#include "shell/AppServices.h"
#include "shell/CustomToolBar.h"
#include "shell/LogBar.h"
#include "shell/MDITabCtrl.h"
#include "shell/PageCapture.h"
#include "shell/ServiceHooks.h"
#include "shell/link/EditorRequest.h"
#include "shell/link/QuibelFinder.h"

#include <QRect>

#include <memory>
#include <optional>
#include <utility>

class CInfoDlg;
class CQbAppServices;
class CQbEditor;
class CQbTaskTray;
class CSearchDlg;
struct COPYDATASTRUCT;

// Posted to the main window to capture the selection under a screen point
// (wParam x, lParam y).
constexpr UINT WM_CAPTUREPAGEAT = WM_APP + 1202;

// A stored hot key (modifiers in the low word, virtual key in the high word)
// as the identifier it is registered under: the modifiers' low byte shifted
// left by 8, combined with the key's low byte.
int HotKeyIdentifier(int stored);

// The tray icon's clicks (lParam the mouse message).
constexpr UINT WM_TRAYNOTIFY = WM_APP + 1100;

class CMainFrame : public CMDIFrameWnd, public CConfigListener, public CMainWindowFace
{
public:
    CMainFrame();
    ~CMainFrame() override;

    // The previous values; hot keys follow the current ones.
    void OnConfigChanged(const CQuibelConfig& previous) override;

    CLogEdit* GetLogEdit() override;
    CStatusBar* GetStatusBar() override;

    int OnCreate(LPCREATESTRUCT createStruct) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The title, then the tab strip follows the document windows.
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    // Stores the layout in the configuration, then asks to save the changed
    // documents (a cancel keeps the window, the layout stored all the same)
    // and closes them; a document saved under a name there is stored with
    // it, as the last one used.
    void OnClose() override;
    // The first Tools menu that opens gets the plug-in menus.
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    // A plug-in command's prompt is its display name.
    void GetMessageString(UINT id, CString& message) const override;

    // A new favorite of the title and URL goes first into the folder that is
    // current in the active document window's tree, as an undoable insert.
    // Nothing happens without a document window; a folder that takes no
    // entries says so. `kind` 1 only adds; 2 then saves `content` (a
    // captured page as the browser copied it, in UTF-8) as the entry's
    // page, 3 downloads its page.
    void AddUrlToCurrentFolder(
        const CString& title, const CString& url, int kind, const CString& content);
    // The dialogs that show the controller's nodes close.
    void CloseDialogsOf(CQbEditor* editor);
    // The search dialog opens for the controller's document window.
    void OpenSearch(CQbEditor* editor);
    CSearchDlg* GetSearchDialog() const { return m_searchDialog.get(); }
    // The active document window shows its next updated entry.
    void ShowNextUpdatedOfActive();
    // The heights of the list and the browser pane as the user set them in
    // a document window: the layout stored at the end keeps those the user
    // set last, whichever window is active then.
    void NotePaneHeights(int list, int html) { m_paneHeights = std::make_pair(list, html); }
    // Starts the registrar program and takes input away from this window
    // until it ends; the window keeps running meanwhile. FALSE when it
    // cannot start (the window stays as it was).
    BOOL StartRegistrar(const CString& path);
    BOOL IsRegistrarRunning() const { return m_registrarRunning; }
    // Whether the window stays above other windows: one state for the
    // program, whichever document window or menu changes it.
    void SetTopmost(BOOL topmost);
    BOOL IsTopmost() const { return m_topmost; }

    CQbAppServices* GetServices() const { return m_services.get(); }
    CCustomToolBar& GetToolBar() { return m_toolBar; }
    CQbLogBar& GetLogBar() { return m_logBar; }
    // The tray icon while "ShowTaskTray" asks for one; null otherwise.
    CQbTaskTray* GetTaskTray() const { return m_taskTray.get(); }
    void ShowTrayIcon();
    void RemoveTrayIcon();
    // Whether the window hid itself in the tray when it was minimised.
    bool IsInTray() const { return m_inTray && !isVisible(); }
    CInfoDlg* GetInfoDlg() const { return m_infoDlg.get(); }
    CPageCapture& GetPageCapture() { return m_capture; }
    // A favorite of the tray menu opens in the browser from the active
    // document window; every other command takes the class library's route.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    CMDITabCtrl& GetTabs() { return m_tabs; }
    // The toolbar's buttons as command ids, -1 for a separator.
    IntVector GetToolBarLayout() const;

protected:
    // The request of the automation server; always answered with 0.
    LRESULT OnCopyData(const COPYDATASTRUCT* request);

private:
    // Register and unregister the hot key of a stored value.
    void RegisterCaptureHotKey(int stored);
    void UnregisterCaptureHotKey(int stored);
    void OnDestroy();
    // The docking layout in the profile's "BarState".
    void LoadBarState();
    void SaveBarState();
    void PlaceFromConfiguration();
    // The paths of the open documents that have one, as those open at the end.
    void StoreOpenDocumentPaths();
    // A capture hot key's mode: the URL key 1, the selection key 2, any
    // other 3.
    int CaptureModeOfHotKey(int identifier) const;
    void OnCaptureClipboard(WPARAM changed);

protected:
    // Minimised with "hide when minimised", the window leaves only the
    // tray icon, and only while that really shows.
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The place and size of the window while it is neither maximised nor
    // minimised, kept here rather than read from Qt: a window taken off the
    // screen into the tray loses its state on the way, and Qt then keeps the
    // maximised size as the normal one. On X the window manager says which
    // sizes were the user's: it sends each size of its own way to the
    // maximised state, and the state itself, apart, and Qt takes a size for
    // the user's until both directions are maximised. The normal one is the
    // last size the window had while the window manager kept it maximised
    // in neither direction, however briefly and whatever its shape.
    // Elsewhere the state comes with its size.
    void RecordNormalGeometry();
    QRect NormalGeometry();
    // Maximised as the window manager says, where one says.
    bool IsShownMaximised();
    // Qt makes the shown window anew when the browser pane first joins a
    // window that was not made for it. Before the new one shows, it is
    // given the normal place and size the user gave the old one, which the
    // window manager gives back when the window is no longer maximised.
    void PlaceRemadeWindow();
    QRect m_normalGeometry;
    CWindowManagerWatch m_windowManager;
    // Whether the window hid itself in the tray, and maximised or not.
    bool m_inTray = false;
    bool m_maximisedInTray = false;

private:
    // The log, status and browser hooks of the lower layers reach this
    // window while it lives.
    CShellServiceHooks m_hooks;
    PageSourceShower m_previousSourceShower;
    std::unique_ptr<CQbAppServices> m_services;
    CMDITabCtrl m_tabs;
    CStatusBar m_statusBar;
    CCustomToolBar m_toolBar;
    ToolBarButtonTable m_buttonTable;
    CQbLogBar m_logBar;
    std::unique_ptr<CSearchDlg> m_searchDialog;
    bool m_listening = false;
    BOOL m_registrarRunning = FALSE;
    BOOL m_topmost = FALSE;
    std::optional<std::pair<int, int>> m_paneHeights;
    std::unique_ptr<CQbTaskTray> m_taskTray;
    std::unique_ptr<CInfoDlg> m_infoDlg;
    CPageCapture m_capture;
};
