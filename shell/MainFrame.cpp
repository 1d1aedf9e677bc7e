/*
 * Runs the editor's main MDI frame. The constructor wires the services, dialogs, page-source
 * shower and a few commands. OnCreate builds the bars, restores the docking layout and placement,
 * makes the tab strip and registers the capture hot keys. Requests from other processes, hot keys
 * and tray clicks arrive through WindowProc and mostly end in the page capture or
 * AddUrlToCurrentFolder. Move, resize and show events track the normal geometry so OnClose can
 * store it even after a stay in the tray; OnDestroy unregisters the keys and saves the bar state
 * before the destructor takes the services apart.
 */
#include "shell/MainFrame.h"

#include "checker/Downloader.h"
#include "checker/DownloaderConfig.h"
#include "checker/QbChecker.h"
#include "document/EditingFunctions.h"
#include "document/PropertyEditor.h"
#include "document/QbEditor.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/WindowUtils.h"
#include "model/ObjectSelection.h"
#include "model/PropertyList.h"
#include "model/QbDoc.h"
#include "model/QbURL.h"
#include "model/TreeEditing.h"
#include "platform/afx/App.h"
#include "platform/afx/DocManager.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/Document.h"
#include "platform/afx/Menu.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/process/Process.h"
#include "platform/process/ShellExecute.h"
#include "platform/settings/AppProfile.h"
#include "platform/x11/X11Input.h"
#include "resources/Resource.h"
#include "shell/InfoDlg.h"
#include "shell/PluginManager.h"
#include "shell/QbAppServices.h"
#include "shell/TaskTray.h"
#include "ui/HistoryCombo.h"
#include "ui/PropertyDlg.h"
#include "ui/SearchDlg.h"
#include "ui/SrcDlg.h"
#include "ui/browser/BrowserWindowKind.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWindow>

#include <cstring>
#include <thread>

namespace {

// The profile place where LoadBarState and SaveBarState keep the bytes of saveState.
constexpr const char kBarStateSection[] = "BarState";
constexpr const char kBarStateEntry[] = "Layout";

// The request's text: its bytes up to the first zero, never past cbData.
CString RequestText(const COPYDATASTRUCT* request)
{
    if (!request || !request->lpData || request->cbData == 0)
        return CString();
    const char* bytes = static_cast<const char*>(request->lpData);
    const void* zero = std::memchr(bytes, 0, request->cbData);
    // For example, cbData 5 holding "ab", a zero and "cd" gives "ab"; cbData 3 holding "abc" with
    // no zero gives all three bytes.
    const std::size_t length
        = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : request->cbData;
    return CString(std::string(bytes, length));
}

bool IsNormalState(Qt::WindowStates state)
{
    // Other flags such as Qt::WindowActive do not count, so an active, unmaximised window is
    // normal.
    return !(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

} // namespace

int HotKeyIdentifier(int stored)
{
    // Worked example: stored 0x00410002 has modifiers 0x0002 and key 0x41, giving identifier
    // 0x0241. The same function builds the identifier for registering, unregistering and
    // CaptureModeOfHotKey's lookup, so all three agree.
    const int modifiers = stored & 0xFFFF;
    const int key = (stored >> 16) & 0xFFFF;
    return ((modifiers & 0xFF) << 8) | (key & 0xFF);
}

// The initialisers follow the header's member order; m_services exists before the body puts the
// dialogs, checker and downloader into it.
CMainFrame::CMainFrame()
    : m_services(std::make_unique<CQbAppServices>())
    , m_buttonTable(GetToolBarButtonTable())
    , m_capture(this)
{
    m_services->mainWindow = this;
    // The dialogs make their windows when first shown.
    m_services->sourceDialog = new CSrcDlg(this);
    m_services->propertyEditor = new CPropertyDlg(this);
    m_services->checker = new CQbChecker;
    m_services->downloader = new CDownloader;
    m_searchDialog = std::make_unique<CSearchDlg>(this);
    m_infoDlg = std::make_unique<CInfoDlg>(this);
    // The replaced shower is kept so the destructor can put it back. The new one reports FALSE
    // without touching caption or text when there is no dialog or it cannot show.
    m_previousSourceShower
        = SetPageSourceShower([](CSrcDlg* dialog, const CString& caption, const CString& text) {
              if (!dialog || !dialog->Show())
                  return FALSE;
              dialog->SetCaption(caption);
              dialog->SetSource(text);
              return TRUE;
          });
    // Other processes reach this window with these two messages only.
    ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
    ChangeWindowMessageFilter(WM_FINDEDITOR, MSGFLT_ADD);

    AddCommand(ID_HELP_CONTENTS, [] { ShellOpen(GetHelpFilePath()); });
    // The menu item stays grayed while the help file is missing.
    AddUpdateCommandUI(
        ID_HELP_CONTENTS, [](CCmdUI* cmdUI) { cmdUI->Enable(FileExists(GetHelpFilePath())); });
    AddCommand(ID_VIEW_CUSTOMIZE_TOOLBAR, [this] { m_toolBar.Customize(); });
    AddUpdateCommandUI(ID_VIEW_CUSTOMIZE_TOOLBAR, [](CCmdUI* cmdUI) { cmdUI->Enable(TRUE); });
    AddCommand(ID_VIEW_LOG, [this] { ShowControlBar(&m_logBar, !m_logBar.isVisible(), FALSE); });
    // The item is checked while the log bar is visible, matching the toggle above.
    AddUpdateCommandUI(ID_VIEW_LOG, [this](CCmdUI* cmdUI) {
        cmdUI->Enable(TRUE);
        cmdUI->SetCheck(m_logBar.isVisible() ? 1 : 0);
    });
}

CMainFrame::~CMainFrame()
{
    // The listener goes first, so no configuration change reaches a window whose members are being
    // taken apart; m_listening keeps this and OnDestroy from removing it twice.
    if (m_listening)
        GetConfigSubject().RemoveListener(this);
    if (m_searchDialog) {
        m_searchDialog->Destroy();
        m_searchDialog.reset();
    }
    RemoveTrayIcon();
    m_infoDlg.reset();
    // Each pointer is nulled after deletion while m_services still lives, so nothing reaching the
    // services during teardown finds a freed object.
    delete m_services->downloader;
    m_services->downloader = nullptr;
    delete m_services->checker;
    m_services->checker = nullptr;
    CModelessDlgHelper::DestroyAndDelete(m_services->sourceDialog);
    m_services->sourceDialog = nullptr;
    if (m_services->propertyEditor) {
        m_services->propertyEditor->DestroyWindow();
        delete m_services->propertyEditor;
        m_services->propertyEditor = nullptr;
    }
    m_services.reset();
    SetPageSourceShower(std::move(m_previousSourceShower));
    // The window is destroyed only when a handle still exists; OnDestroy then runs through
    // WindowProc.
    if (m_hWnd)
        DestroyWindow();
}

CLogEdit* CMainFrame::GetLogEdit()
{
    return m_logBar.GetLogEdit();
}

CStatusBar* CMainFrame::GetStatusBar()
{
    // Null until OnCreate has given the status bar a window.
    return m_statusBar.GetSafeHwnd() ? &m_statusBar : nullptr;
}

int CMainFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    // Any bar that fails returns -1, which aborts creating the frame.
    if (CMDIFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    CQuibelConfig& config = CQuibelConfig::Instance();
    // The document windows' browser panes live in this window, unless the
    // user keeps them hidden: drawing through OpenGL makes every start
    // slower.
    if (config.ShowHtmlView != 2)
        PrepareWindowForBrowserPane(this);

    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT,
            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY
                | CBRS_SIZE_DYNAMIC | CBRS_BORDER_BOTTOM)
        || !m_toolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    // The stored button order, with the defaults as fallback; m_buttonTable comes from the
    // constructor.
    m_toolBar.SetLayout(config.ToolBarIndexes, GetDefaultToolBarIndexes(), &m_buttonTable);

    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_PROGRESS};
    // The count 2 must match the array: a stretching message pane at index 0, then the progress
    // indicator.
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 2))
        return -1;
    m_statusBar.SetPaneStyle(0, SBPS_STRETCH);

    if (!m_logBar.Create("ログ", this))
        return -1;

    GetConfigSubject().AddListener(this);
    m_listening = true;

    // The docking layout is restored before the stored placement is applied.
    LoadBarState();
    PlaceFromConfiguration();
    // Without an MDI area the window works without its tabs.
    m_tabs.Create(this, MT_TOP | MT_HIDEWLT2VIEWS);
    if (config.ShowTaskTray & 2)
        ShowTrayIcon();

    // A failed registration is ignored here; RegisterCaptureHotKey returns nothing.
    RegisterCaptureHotKey(config.SaveURLKey);
    RegisterCaptureHotKey(config.SaveSelKey);
    RegisterCaptureHotKey(config.SaveKey);
    return 0;
}

void CMainFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
    CMDIFrameWnd::OnUpdateFrameTitle(addToTitle);
    // The strip is updated only when Create gave it a window.
    if (m_tabs.GetSafeHwnd())
        m_tabs.Update();
}

void CMainFrame::PlaceFromConfiguration()
{
    const CRect stored = CQuibelConfig::Instance().MainWindow;
    // A zero or negative size keeps the default placement.
    if (stored.Width() <= 0 || stored.Height() <= 0)
        return;
    // A rectangle whose centre is off the primary screen (a display that is
    // gone) is not used.
    const CRect screen = GetScreenRect();
    // Example: stored (100,100)-(900,700) has centre (500,400) and is used on a 1920×1080 primary
    // screen; a centre at x 2500 is not.
    const int centreX = (stored.left + stored.right) / 2;
    const int centreY = (stored.top + stored.bottom) / 2;
    if (centreX < screen.left || centreX >= screen.right || centreY < screen.top
        || centreY >= screen.bottom)
        return;
    setGeometry(stored.left, stored.top, stored.Width(), stored.Height());
    // Seeds the normal geometry before the window first shows, so NormalGeometry has a value even
    // if no move or resize is recorded.
    m_normalGeometry = geometry();
}

void CMainFrame::RecordNormalGeometry()
{
    // On X the window manager says which sizes were the user's.
    if (m_windowManager.IsWatching() || !isVisible() || !IsNormalState(windowState()))
        return;
    m_normalGeometry = geometry();
}

QRect CMainFrame::NormalGeometry()
{
    // With the watcher running, its last normal size wins; an invalid one falls back to the value
    // recorded before watching began.
    if (m_windowManager.IsWatching()) {
        const QRect normal = m_windowManager.LastNormalGeometry();
        return normal.isValid() ? normal : m_normalGeometry;
    }
    if (isVisible() && IsNormalState(windowState()))
        return geometry();
    return m_normalGeometry;
}

bool CMainFrame::IsShownMaximised()
{
    // The watcher's answer when it has one, otherwise Qt's own flag.
    return m_windowManager.IsMaximised().value_or(isMaximized());
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    CMDIFrameWnd::moveEvent(event);
    RecordNormalGeometry();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    CMDIFrameWnd::resizeEvent(event);
    RecordNormalGeometry();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    CMDIFrameWnd::showEvent(event);
    // A shown window is out of the tray, so the flag read by IsInTray and changeEvent is cleared
    // on each show.
    m_inTray = false;
    m_windowManager.Watch(this);
    RecordNormalGeometry();
}

bool CMainFrame::event(QEvent* event)
{
    // A new native handle may need the user's normal geometry before it appears.
    if (event->type() == QEvent::WinIdChange)
        PlaceRemadeWindow();
    return CMDIFrameWnd::event(event);
}

void CMainFrame::PlaceRemadeWindow()
{
    // The first window is made before the widget shows; a normal window
    // has the normal size already.
    QWindow* handle = windowHandle();
    // Acts only on a visible widget whose new native window is not shown yet and is maximised,
    // minimised or full screen; setting the handle's geometry gives un-maximising a place to
    // return to.
    if (!isVisible() || !handle || !internalWinId() || handle->isVisible()
        || IsNormalState(windowState()))
        return;
    const QRect normal = NormalGeometry();
    if (normal.isValid())
        handle->setGeometry(normal);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_FINDEDITOR:
        // The fixed answer lets another process tell that this window is the running editor.
        return FINDEDITOR_ANSWER;
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_HOTKEY:
        // wParam is the registered identifier, mapped back to a capture mode through the current
        // configuration.
        m_capture.Start(CaptureModeOfHotKey(static_cast<int>(wParam)), nullptr);
        return 0;
    case WM_CAPTUREPAGEAT: {
        // Casting through int restores negative coordinates: x -200 posted as WPARAM comes back as
        // -200 for screens left of the primary one.
        const POINT point {static_cast<LONG>(static_cast<int>(wParam)),
            static_cast<LONG>(static_cast<int>(lParam))};
        m_capture.Start(CAPTURE_SELECTION, &point);
        return 0;
    }
    case WM_CAPTURECLIPBOARD:
        OnCaptureClipboard(wParam);
        return 0;
    case WM_TRAYNOTIFY:
        if (m_taskTray)
            m_taskTray->OnNotify(static_cast<UINT>(lParam));
        return 0;
    case WM_DESTROY:
        // Runs before the base handling, while the hot keys are still registered and the docks
        // still exist for saveState.
        OnDestroy();
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    default:
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    }
}

void CMainFrame::OnDestroy()
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    // Unregistered from the keys the configuration holds now; OnConfigChanged keeps registrations
    // in step with it.
    UnregisterCaptureHotKey(config.SaveKey);
    UnregisterCaptureHotKey(config.SaveSelKey);
    UnregisterCaptureHotKey(config.SaveURLKey);
    SaveBarState();
    if (m_listening) {
        GetConfigSubject().RemoveListener(this);
        m_listening = false;
    }
}

void CMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    CMDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    // The Tools menu is recognised by its first item being ID_CHECK_START.
    if (popup && popup->GetMenuItemID(0) == ID_CHECK_START)
        CPluginManager::Instance().InsertPluginMenus(popup);
}

void CMainFrame::GetMessageString(UINT id, CString& message) const
{
    // Emptied first, so a command the plug-in manager does not know leaves it empty and the base
    // class supplies the prompt.
    message.Empty();
    CPluginManager::Instance().GetCommandDisplayName(id, message);
    if (message.IsEmpty())
        CMDIFrameWnd::GetMessageString(id, message);
}

void CMainFrame::OnClose()
{
    CQuibelConfig& config = CQuibelConfig::Instance();
    GetNormalWindowRect(&config.MainWindow);
    // NormalGeometry wins over the class library's rectangle when valid. QRect's width is
    // converted to an exclusive right edge: left 100, width 800 gives right 900.
    if (const QRect normal = NormalGeometry(); normal.isValid())
        config.MainWindow = CRect(normal.left(), normal.top(), normal.left() + normal.width(),
            normal.top() + normal.height());
    // 1 when maximised now, or when it hid in the tray while maximised.
    config.MainWindowState = IsShownMaximised() || (m_inTray && m_maximisedInTray) ? 1 : 0;
    config.ToolBarIndexes = GetToolBarLayout();
    CMDIChildWnd* active = MDIGetActive();
    if (auto* window = dynamic_cast<CDocumentWindowFace*>(active))
        window->StoreLayout();
    if (m_paneHeights) {
        config.ListViewHeight = m_paneHeights->first;
        config.HtmlFrameHeight = m_paneHeights->second;
    }
    // Stored before the save question, so a cancel still leaves the current list in the
    // configuration.
    StoreOpenDocumentPaths();
    CWinApp* app = AfxGetApp();
    // A frame that is not the application's main window closes the plain way, without the save
    // question.
    if (!app || app->m_pMainWnd != this) {
        CMDIFrameWnd::OnClose();
        return;
    }
    // The save question, then the close: a document the user saves under a
    // name there for the first time is one of those open at the end, and
    // the last used when its window is the active one.
    CDocument* activeDocument = active ? active->GetActiveDocument() : nullptr;
    if (!app->SaveAllModified())
        return;
    if (activeDocument && !activeDocument->GetPathName().IsEmpty())
        config.DefaultFile = activeDocument->GetPathName();
    // Stored again after saving, so names given during the save question are included.
    StoreOpenDocumentPaths();
    app->CloseAllDocuments(FALSE);
    // Closing the documents may have taken the window with it.
    if (app->m_pMainWnd)
        DestroyFrame();
}

void CMainFrame::StoreOpenDocumentPaths()
{
    // Untitled documents are skipped; without a document manager the list stays empty, and it
    // replaces RecentFiles whole.
    CStringVector paths;
    if (CWinApp* app = AfxGetApp(); app && app->m_pDocManager) {
        for (CDocTemplate* docTemplate : app->m_pDocManager->GetDocTemplates()) {
            for (CDocument* document : docTemplate->GetDocuments()) {
                if (!document->GetPathName().IsEmpty())
                    paths.push_back(document->GetPathName());
            }
        }
    }
    CQuibelConfig::Instance().RecentFiles = paths;
}

IntVector CMainFrame::GetToolBarLayout() const
{
    return m_toolBar.GetLayout();
}

LRESULT CMainFrame::OnCopyData(const COPYDATASTRUCT* request)
{
    // Any other request kind is ignored, with the same answer 0.
    if (!request
        || (request->dwData != COPYDATA_ADDOBJECT && request->dwData != COPYDATA_SAVEOBJECT))
        return 0;
    const CPropertyList properties(RequestText(request));
    CString title;
    CString url;
    CString option;
    properties.Get("TITLE", title);
    properties.Get("URL", url);
    properties.Get("OPTION", option);
    // ADDOBJECT only adds (kind 1); SAVEOBJECT without OPTION adds and downloads (kind 3).
    if (request->dwData == COPYDATA_ADDOBJECT) {
        AddUrlToCurrentFolder(title, url, 1, CString());
    } else if (option.IsEmpty()) {
        AddUrlToCurrentFolder(title, url, 3, CString());
    } else {
        // A selection to capture at a screen point; the capture takes the
        // page's title and address itself.
        const IntVector point = SplitInts(option, ",");
        if (point.size() == 2)
            PostMessage(
                WM_CAPTUREPAGEAT, static_cast<WPARAM>(point[0]), static_cast<LPARAM>(point[1]));
    }
    return 0;
}

void CMainFrame::AddUrlToCurrentFolder(
    const CString& title, const CString& url, int kind, const CString& content)
{
    CQbEditor* editor = m_services->GetActiveEditor();
    CQbDoc* document = m_services->GetActiveDocument();
    if (!editor || !document)
        return;
    // The new entry is owned by this vector until the document takes it.
    CQbObjectVector nodes {new CQbURL(title, url, "")};
    const CObjectSelection place = editor->GetInsertPosition(TRUE);
    if (!editor->CanDrop(nodes, place)) {
        AfxMessageBox(
            "このフォルダには追加できません。\n別フォルダを選択してやりなおしてください。", MB_OK);
        // Refused, the entry is freed here because Drop never saw it.
        DeleteObjects(nodes);
        return;
    }
    // The notice comes only when the info dialog can show.
    if (m_infoDlg->Show())
        m_infoDlg->ShowNotice(title, url, 1500);
    editor->Drop(nodes, place, nullptr, document);
    // Entries the drop did not take are freed; what remains in front is the entry the document
    // holds.
    DeleteRefused(nodes);
    // The entry as the document took it (an alias when the address was
    // there already); a captured page is saved as it was copied, another
    // one downloaded.
    if ((kind == 2 || kind == 3) && !nodes.empty() && nodes.front()->GetParent())
        editor->SavePages(0, {nodes.front()}, kind == 2 ? content : CString(), nullptr);
}

void CMainFrame::CloseDialogsOf(CQbEditor* editor)
{
    // Only dialogs bound to this editor close; those of other document windows stay open.
    CPropertyEditor* properties = m_services->propertyEditor;
    if (editor && properties && properties->GetEditor() == editor)
        properties->DestroyWindow();
    if (editor && m_searchDialog && m_searchDialog->GetEditor() == editor)
        m_searchDialog->Destroy();
}

void CMainFrame::OpenSearch(CQbEditor* editor)
{
    if (m_searchDialog)
        m_searchDialog->Open(editor);
}

void CMainFrame::ShowNextUpdatedOfActive()
{
    if (CQbEditor* editor = m_services->GetActiveEditor())
        editor->ShowNextUpdated();
}

BOOL CMainFrame::StartRegistrar(const CString& path)
{
    // Only one registrar at a time; a second call fails without starting anything.
    if (m_registrarRunning)
        return FALSE;
    auto process = std::make_unique<CChildProcess>();
    if (!ShellExecuteFile(nullptr, path.GetString(), process.get()) || !process->IsStarted())
        return FALSE;
    m_registrarRunning = TRUE;
    // Input is blocked until the queued call below re-enables it.
    EnableWindow(FALSE);
    // The wait for the registrar's end runs beside the user-interface
    // thread, which hears of the end from a queued call.
    QPointer<CMainFrame> self(this);
    // The process moves into the detached thread, which outlives this call. The QPointer skips the
    // re-enable when the frame was destroyed first, and the queued call runs on the application
    // object's thread, not the waiting one.
    std::thread([process = std::move(process), self] {
        process->Wait();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (!self)
                    return;
                self->m_registrarRunning = FALSE;
                self->EnableWindow(TRUE);
            },
            Qt::QueuedConnection);
    }).detach();
    return TRUE;
}

void CMainFrame::SetTopmost(BOOL topmost)
{
    m_topmost = topmost;
    const bool visible = isVisible();
    // Changing the flag makes the system take the window anew; it keeps its
    // place and size.
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost != FALSE);
    // Qt hides a widget whose window flags change, so it is shown again only when it was visible
    // before.
    if (visible)
        show();
}

void CMainFrame::OnConfigChanged(const CQuibelConfig& previous)
{
    const CQuibelConfig& current = CQuibelConfig::Instance();
    if (current.ShowTaskTray & 2) {
        // The icon is created only when missing, so repeated changes keep a single icon.
        if (!m_taskTray)
            ShowTrayIcon();
    } else {
        RemoveTrayIcon();
        // Hidden in the tray, the window would have nothing left to come
        // back from.
        if (!isVisible())
            showMinimized();
    }
    // All old keys go before any new one comes: a key moved from one mode
    // to another would otherwise be registered anew and then taken away as
    // the other mode's old key.
    for (int stored : {previous.SaveSelKey, previous.SaveKey, previous.SaveURLKey})
        UnregisterCaptureHotKey(stored);
    // The selection, page and URL keys from the current configuration.
    for (int stored : {current.SaveSelKey, current.SaveKey, current.SaveURLKey})
        RegisterCaptureHotKey(stored);
}

void CMainFrame::RegisterCaptureHotKey(int stored)
{
    // A key another program holds is simply not active.
    RegisterHotKey(m_hWnd, HotKeyIdentifier(stored), static_cast<UINT>(stored & 0xFFFF),
        static_cast<UINT>((stored >> 16) & 0xFFFF));
}

void CMainFrame::UnregisterCaptureHotKey(int stored)
{
    UnregisterHotKey(m_hWnd, HotKeyIdentifier(stored));
}

void CMainFrame::LoadBarState()
{
    std::vector<BYTE> state;
    // Nothing is restored when the profile has no entry, leaving the default docking layout.
    if (AfxGetAppProfile().GetProfileBinary(kBarStateSection, kBarStateEntry, state))
        restoreState(QByteArray(
            reinterpret_cast<const char*>(state.data()), static_cast<int>(state.size())));
}

void CMainFrame::SaveBarState()
{
    const QByteArray state = saveState();
    AfxGetAppProfile().WriteProfileBinary(kBarStateSection, kBarStateEntry,
        reinterpret_cast<const BYTE*>(state.constData()), static_cast<UINT>(state.size()));
}

int CMainFrame::CaptureModeOfHotKey(int identifier) const
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    // The URL key is checked first, so it wins if it shares an identifier with the selection key;
    // any other identifier, the page key's included, means a page capture.
    if (identifier == HotKeyIdentifier(config.SaveURLKey))
        return CAPTURE_URL;
    if (identifier == HotKeyIdentifier(config.SaveSelKey))
        return CAPTURE_SELECTION;
    return CAPTURE_PAGE;
}

void CMainFrame::OnCaptureClipboard(WPARAM changed)
{
    CCapturedPage page;
    // The mode doubles as AddUrlToCurrentFolder's kind: URL capture 1 only adds, selection 2 saves
    // the copied content, page 3 downloads.
    if (m_capture.OnClipboardMessage(changed, &page))
        AddUrlToCurrentFolder(page.title, page.url, m_capture.GetMode(), page.content);
}

void CMainFrame::ShowTrayIcon()
{
    m_taskTray = std::make_unique<CQbTaskTray>(this, WM_TRAYNOTIFY);
}

void CMainFrame::RemoveTrayIcon()
{
    m_taskTray.reset();
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // Only on real dispatch (no handler-info query) and while a tray icon exists, whose menu ids
    // map to nodes in the active root.
    if (!handlerInfo && m_taskTray) {
        CQbEditor* editor = m_services->GetActiveEditor();
        CQbObject* node = m_taskTray->FindObject(id, m_services->GetActiveRoot());
        if (editor && node) {
            if (code == CN_UPDATE_COMMAND_UI) {
                static_cast<CCmdUI*>(extra)->Enable(TRUE);
            } else if (code == CN_COMMAND) {
                editor->ActivateListView();
                editor->ShowObject(node);
                editor->Browse();
            }
            // Claimed for every code once both editor and node exist, so the base class never sees
            // these ids.
            return TRUE;
        }
    }
    return CMDIFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CMainFrame::changeEvent(QEvent* event)
{
    CMDIFrameWnd::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (m_inTray && !isVisible()) {
        // Taken off the screen, the window is told it is neither minimised
        // nor maximised; it keeps the state it will come back in.
        if (m_maximisedInTray && !(windowState() & Qt::WindowMaximized))
            setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
        return;
    }
    // Only a minimised window goes on to the tray check.
    if (!isMinimized())
        return;
    const int tray = CQuibelConfig::Instance().ShowTaskTray;
    // Without an icon to come back from, the window stays minimised.
    if ((tray & 2) && (tray & 4) && m_taskTray && m_taskTray->IsShown()) {
        // Not from inside the state change the window system is making.
        QPointer<CMainFrame> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                // Checked again, since the window may have been restored before the queued call
                // ran.
                if (!self || !self->isMinimized())
                    return;
                self->m_inTray = true;
                // Recorded before hiding, for OnClose and the state kept while in the tray.
                self->m_maximisedInTray = self->windowState() & Qt::WindowMaximized;
                self->ShowWindow(SW_HIDE);
            },
            Qt::QueuedConnection);
    }
}
