/*
 * Implements the application object and the idle pass that keeps command states current. The
 * constructor makes the object the global application, starts an event filter that asks for idle
 * passes, and registers the exit and recent-file commands. Run calls InitInstance, runs the Qt
 * loop only while a main window exists, and then calls ExitInstance. AfxRequestIdleUpdate merges
 * any number of requests into one zero-delay timer on the user-interface thread, which calls
 * OnIdle with a rising count until OnIdle returns FALSE. Each profile call first brings the shared
 * AfxGetAppProfile into line with m_pszProfileName.
 */
#include "platform/afx/App.h"

#include "platform/afx/DocManager.h"
#include "platform/afx/DocTemplate.h"
#include "platform/afx/FrameWnd.h"
#include "platform/afx/RecentFileList.h"
#include "platform/afx/View.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/process/StringResources.h"
#include "platform/text/CodePage.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

// Set by the most recently constructed application and cleared only by that same object's
// destructor.
CWinApp* g_app = nullptr;
// True from the moment an idle timer is queued until it fires; read and written only on the
// user-interface thread.
bool g_idlePending = false;

// False when no QCoreApplication exists yet.
bool OnUserInterfaceThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Input and focus changes ask for the idle pass, and the keyboard focus
// decides which view of a frame is active.
class CIdleDriver : public QObject
{
public:
    CIdleDriver()
    {
        auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        application->installEventFilter(this);
        connect(application, &QApplication::focusChanged, this,
            [](QWidget*, QWidget* now) { FollowFocus(now); });
    }

    static void FollowFocus(QWidget* now)
    {
        // Walks up from the newly focused widget, which is null when focus leaves the program; the
        // nearest CView becomes its frame's active view. An idle pass is requested even when no
        // view is found.
        for (QWidget* widget = now; widget; widget = widget->parentWidget()) {
            auto* view = dynamic_cast<CView*>(widget);
            if (!view)
                continue;
            CFrameWnd* frame = view->GetParentFrame();
            if (frame && frame->GetActiveView() != view)
                frame->SetActiveView(view);
            break;
        }
        AfxRequestIdleUpdate();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::WindowActivate:
            AfxRequestIdleUpdate();
            break;
        default:
            break;
        }
        // Every event still reaches its target unchanged.
        return false;
    }
};

// A QPointer becomes null once the driver is deleted, so StartIdleDriver can make a new one.
QPointer<CIdleDriver> g_idleDriver;

void StartIdleDriver()
{
    // Called from both the constructor and Run, so an application built before the QApplication
    // existed still gets a driver when Run starts.
    if (!g_idleDriver && qobject_cast<QApplication*>(QCoreApplication::instance()))
        g_idleDriver = new CIdleDriver;
}

} // namespace

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL)
{
    if (flag) {
        // Flags other than "nologo" are accepted and ignored.
        if (CString(param).CompareNoCase("nologo") == 0)
            m_bShowSplash = FALSE;
        return;
    }
    // Only the first non-flag argument is kept; later ones are dropped.
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

CWinApp::CWinApp(LPCSTR appName)
    : m_pszAppName(appName ? appName : "")
    , m_pszProfileName(m_pszAppName)
{
    g_app = this;
    if (!m_pszAppName.IsEmpty()) {
        AfxGetAppProfile().SetAppName(m_pszAppName);
        SetAppTitle(m_pszAppName);
    }
    StartIdleDriver();
    // OnCmdMsg searches the newest entries first, so a handler registered later for the same ids,
    // for example in a derived constructor, takes over.
    AddCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    AddCommandEx(
        ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](UINT id) { return OnOpenRecentFile(id); });
    AddUpdateCommandUI(ID_FILE_MRU_FILE1, [this](CCmdUI* cmdUI) {
        if (m_pRecentFileList)
            m_pRecentFileList->UpdateMenu(cmdUI);
        else
            cmdUI->Enable(FALSE);
    });
}

CWinApp::~CWinApp()
{
    // The recent-file list is freed afterwards by its unique_ptr member.
    delete m_pDocManager;
    m_pDocManager = nullptr;
    // The driver dies with the application; a later constructor or Run makes a new one.
    delete g_idleDriver.data();
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    return 0;
}

int CWinApp::Run()
{
    StartIdleDriver();
    // The loop then ends only by an explicit exit such as EndRun, not when the last window closes.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        application->setQuitOnLastWindowClosed(false);
    // A failed start destroys any half-built main frame and still runs ExitInstance, whose result
    // is replaced by -1.
    if (!InitInstance()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
            frame->DestroyFrame();
        ExitInstance();
        return -1;
    }
    // Without a main window no loop runs, and ExitInstance follows at once.
    if (m_pMainWnd) {
        m_running = true;
        QCoreApplication::exec();
        m_running = false;
    }
    return ExitInstance();
}

void CWinApp::EndRun()
{
    if (m_running)
        QCoreApplication::exit(0);
}

BOOL CWinApp::OnIdle(LONG count)
{
    // Only the first call of a pass does work, and returning FALSE ends the pass after that one
    // call.
    if (count == 0) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
            frame->OnIdleUpdateCmdUI();
    }
    return FALSE;
}

void CWinApp::SetRegistryKey(LPCSTR registryKey)
{
    AfxGetAppProfile().SetRegistryKey(registryKey);
    m_pszProfileName = AfxGetAppProfile().GetProfileName();
}

namespace {

// The profile name may be set directly, as the class library's programs do.
CAppProfile& Profile(const CString& profileName)
{
    CAppProfile& profile = AfxGetAppProfile();
    // A value assigned straight to m_pszProfileName thus takes effect at the next profile call.
    if (profile.GetProfileName() != profileName)
        profile.SetProfileName(profileName);
    return profile;
}

} // namespace

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    return Profile(m_pszProfileName).GetProfileInt(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    return Profile(m_pszProfileName).WriteProfileInt(section, entry, value);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    return Profile(m_pszProfileName).GetProfileString(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    return Profile(m_pszProfileName).WriteProfileString(section, entry, value);
}

BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes)
{
    return Profile(m_pszProfileName).GetProfileBinary(section, entry, data, bytes);
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes)
{
    return Profile(m_pszProfileName).WriteProfileBinary(section, entry, data, bytes);
}

void CWinApp::LoadStdProfileSettings(UINT count)
{
    // With count 0 no list exists: the recent-file entries are disabled and AddToRecentFileList
    // does nothing.
    if (count == 0)
        return;
    m_pRecentFileList = std::make_unique<CRecentFileList>(
        0, "Recent File List", "File%d", static_cast<int>(count));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR pathName)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(pathName) : nullptr;
}

void CWinApp::AddToRecentFileList(LPCSTR pathName)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(pathName);
}

BOOL CWinApp::SaveAllModified()
{
    return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(endSession);
}

int CWinApp::GetOpenDocumentCount() const
{
    return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0;
}

void CWinApp::SetArguments(int argc, char** argv)
{
    m_arguments.clear();
    // A null argument becomes an empty string, so the indices still match argv.
    for (int i = 0; i < argc; ++i)
        m_arguments.push_back(FromFileSystemPath(argv[i] ? argv[i] : ""));
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // Index 0, the program itself, is skipped. A lone "-" has length 1 and so counts as a
    // parameter, not a flag.
    for (std::size_t i = 1; i < m_arguments.size(); ++i) {
        const CString& argument = m_arguments[i];
        BOOL flag = argument.GetLength() > 1 && argument[0] == '-';
        CString param = flag ? argument.Mid(1) : argument;
        info.ParseParam(param.Str().c_str(), flag, i + 1 == m_arguments.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // If no routed handler claims ID_FILE_NEW, the default runs; success is judged only by
        // whether a main window exists afterwards.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName.Str().c_str()) ? TRUE : FALSE;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    default:
        // Printing and registration from the command line do not exist here.
        return FALSE;
    }
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    if (m_pDocManager)
        m_pDocManager->OnFileOpen();
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList)
        return FALSE;
    // Example: 0xE112 gives index 2. An index past the list or an empty slot returns FALSE, so the
    // command counts as unhandled.
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[index].IsEmpty())
        return FALSE;
    CString path = (*m_pRecentFileList)[index];
    // A file that fails to open is dropped from the list; the command still counts as handled.
    if (!OpenDocumentFile(path.Str().c_str()))
        m_pRecentFileList->Remove(index);
    return TRUE;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    if (!g_app || !OnUserInterfaceThread())
        return nullptr;
    return g_app->m_pMainWnd;
}

void AfxRequestIdleUpdate()
{
    if (!g_app || !QCoreApplication::instance())
        return;
    if (!OnUserInterfaceThread()) {
        // From another thread, the request is queued onto the application's thread and repeated
        // there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { AfxRequestIdleUpdate(); }, Qt::QueuedConnection);
        return;
    }
    if (g_idlePending)
        return;
    g_idlePending = true;
    // The flag is cleared before OnIdle runs, so a request made during the pass schedules a new
    // pass. The loop stops when OnIdle returns FALSE or when no application is left.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_idlePending = false;
        if (!g_app)
            return;
        LONG count = 0;
        while (g_app && g_app->OnIdle(count++)) { }
    });
}

void AfxFormatString1(CString& text, UINT id, LPCSTR arg)
{
    if (!LoadResourceString(nullptr, id, text)) {
        text.Empty();
        return;
    }
    // Every "%1" is replaced; a null argument removes them.
    text.Replace("%1", arg ? arg : "");
}

int AfxMessageBox(UINT promptId, UINT type, UINT)
{
    CString text;
    LoadResourceString(nullptr, promptId, text);
    // The help id is ignored.
    return AfxMessageBox(text.Str().c_str(), type);
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    // Without an application object the program ends with -1 before any argument is read.
    if (!app)
        return -1;
    app->SetArguments(argc, argv);
    return app->Run();
}
