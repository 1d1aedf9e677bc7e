#include "shell/QuibelApp.h"

#include "document/EditingFunctions.h"
#include "document/QbCommandManager.h"
#include "document/QuibelDoc.h"
#include "document/QuibelDocManager.h"
#include "foundation/AppPaths.h"
#include "foundation/FileUtils.h"
#include "foundation/QuibelConfig.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/errors/WinError.h"
#include "platform/settings/AppProfile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/threads/WinSync.h"
#include "platform/ui/WindowFunctions.h"
#include "resources/QuibelResources.h"
#include "resources/Resource.h"
#include "shell/MainFrame.h"
#include "shell/PluginManager.h"
#include "shell/PluginPages.h"
#include "shell/link/QuibelFinder.h"
#include "ui/AboutDlg.h"
#include "ui/OptionDlg.h"
#include "ui/PropertyDlg.h"

#include <QApplication>

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const char kNoInstanceLock[]
    = "多重起動を確認するためのロックを作成できないため、Quibel を起動できません。";

} // namespace

CQuibelApp::CQuibelApp(FrameFactory documentFrame)
    : CWinApp("Quibel")
    , m_documentFrame(std::move(documentFrame))
{
    AddCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
}

CQuibelApp::~CQuibelApp()
{
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

BOOL CQuibelApp::InitInstance()
{
    // Every profile value lives below the key Software/Dorvane/Quibel
    // Korvelle of the user's registry.
    SetRegistryKey("Dorvane");
    AfxGetAppProfile().SetProfileName("Quibel Korvelle");
    m_pszProfileName = AfxGetAppProfile().GetProfileName();
    SettingsFileName = "";
    DefaultUserAgent = BuildUserAgent();
    CQuibelConfig& config = CQuibelConfig::Instance();
    LoadSettings(config);

    // Without the temporary folder only dragging entries out as files fails:
    // the shortcut files go only into a folder made here.
    try {
        m_tempDir.SetPath(GetTempFolderPath());
    } catch (const std::exception&) {
    }

    m_hMutex = nullptr;
    if (!config.AllowMultipleInstance) {
        m_hMutex = CreateMutex(nullptr, TRUE, "Quibel");
        // Without the lock a second editor could not be told from the first,
        // and two editors would write one data file.
        if (!m_hMutex) {
            AfxMessageBox(kNoInstanceLock, MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            ActivateRunningEditor();
            CloseHandle(m_hMutex);
            m_hMutex = nullptr;
            m_gaveWay = TRUE;
            return FALSE;
        }
    }

    CPluginManager::Instance().LoadPlugins(GetPluginFolderPath());
    SetPluginPropertyPageMaker(&MakePluginPropertyPages);
    SetPluginOptionPageMaker(&MakePluginOptionPages);
    LoadStdProfileSettings(4);
    AddDocTemplate(new CMultiDocTemplate(
        IDR_QUIBELTYPE, RUNTIME_CLASS(CQuibelDoc), m_documentFrame, RUNTIME_CLASS(CQuibelView)));

    // Every window of the program shows its icon unless it has one of its own.
    QApplication::setWindowIcon(LoadProgramIcon());
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        delete frame;
        return FALSE;
    }
    m_pMainWnd = frame;

    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    const BOOL reopened = commandLine.m_nShellCommand == CCommandLineInfo::FileNew
        && config.InitialFileType == 1 && ReopenLastDocuments();
    if (!reopened && !ProcessShellCommand(commandLine))
        return FALSE;
    frame->ShowWindow(ChooseShowCommand(config, m_nCmdShow));
    return TRUE;
}

void CQuibelApp::LoadSettings(CQuibelConfig& config)
{
    // Before the main window has its log, what the settings store has to say
    // (settings another user could have planted are not used) is shown: the
    // user starts on defaults and should know why.
    std::mutex mutex;
    std::vector<CString> notices;
    RegistryNoticeHook previous = SetRegistryNoticeHook([&](const CString& text) {
        std::lock_guard<std::mutex> lock(mutex);
        notices.push_back(text);
    });
    config.Load();
    SetRegistryNoticeHook(std::move(previous));
    std::lock_guard<std::mutex> lock(mutex);
    for (const CString& text : notices)
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void CQuibelApp::ActivateRunningEditor()
{
    // Silent when the running editor does not answer: this start ends all
    // the same.
    HWND running = CQuibelFinder().FindRunningEditor();
    if (!running)
        return;
    SetForegroundWindow(running);
    if (IsIconic(running))
        ShowWindow(running, SW_RESTORE);
}

BOOL CQuibelApp::ReopenLastDocuments()
{
    const CQuibelConfig& config = CQuibelConfig::Instance();
    // A copy: opening a document may change the configuration.
    CStringVector paths = config.RecentFiles;
    paths.push_back(config.DefaultFile);
    CDocument* last = nullptr;
    bool attempted = false;
    for (const CString& path : paths) {
        if (path.IsEmpty() || !FileExists(path))
            continue;
        attempted = true;
        last = OpenDocumentFile(path.GetString());
    }
    return attempted && last ? TRUE : FALSE;
}

int CQuibelApp::ChooseShowCommand(const CQuibelConfig& config, int systemShowCommand)
{
    if (config.MainWindowState == 1)
        return SW_MAXIMIZE;
    if ((config.ShowTaskTray & 0xA) == 0xA)
        return SW_SHOWMINIMIZED;
    return systemShowCommand;
}

int CQuibelApp::ExitInstance()
{
    // A record never loaded is never written (a start-up that failed
    // early must not put defaults over the user's settings).
    CQuibelConfig::Instance().Save();
    RemoveAllCommandManagers();
    // The main window and its dialogs are gone: no page of a plug-in is left.
    SetPluginPropertyPageMaker(nullptr);
    SetPluginOptionPageMaker(nullptr);
    CPluginManager::Instance().UnloadPlugins();
    if (m_hMutex) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    m_tempDir.Clear();
    return CWinApp::ExitInstance();
}

int CQuibelApp::Run()
{
    const int result = CWinApp::Run();
    return m_gaveWay ? 0 : result;
}

void CQuibelApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (!m_pDocManager)
        m_pDocManager = new CQuibelDocManager;
    CWinApp::AddDocTemplate(docTemplate);
}

void CQuibelApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.DoModal();
}
