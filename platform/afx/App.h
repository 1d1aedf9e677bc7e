// The class library's application object: one per program. It starts the
// program (InitInstance), runs the Qt event loop with an idle pass that
// brings the command states of menus and toolbars up to date, and ends it
// (ExitInstance, which always runs, also when InitInstance failed). It owns
// the document manager and the recent-file list and reads and writes the
// program's profile.
#pragma once

#include "platform/afx/AfxRes.h"
#include "platform/afx/CmdTarget.h"
#include "platform/settings/AppProfile.h"
#include "platform/text/CString.h"

#include <memory>
#include <vector>

class CDocManager;
class CDocTemplate;
class CDocument;
class CRecentFileList;
class CWnd;

// The class library's command-line parse.
class CCommandLineInfo
{
public:
    enum
    {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };

    virtual ~CCommandLineInfo() = default;
    // Called for every argument: `flag` when it started with '-' (without
    // it). The first argument that is no flag names the file to open.
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
    BOOL m_bShowSplash = TRUE;
};

class CWinApp : public CCmdTarget
{
public:
    // There is one application object; it becomes AfxGetApp.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    // Saves the recent-file list; the result is the program's exit code.
    virtual int ExitInstance();
    // InitInstance, the event loop while the main window lives, ExitInstance.
    virtual int Run();
    // Called when the event loop has handled what arrived; FALSE when no
    // more idle work is wanted.
    virtual BOOL OnIdle(LONG count);
    // Ends Run's event loop, as the main window does when it goes. Outside
    // Run nothing is ended: a request made before a loop runs would end every
    // later one at once, a modal dialog's or a menu's among them.
    void EndRun();

    // The profile (platform/settings/AppProfile.h): values below
    // HKEY_CURRENT_USER\Software\<key>\<profile name>.
    void SetRegistryKey(LPCSTR registryKey);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
    BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);
    // Loads the recent-file list with `count` entries.
    void LoadStdProfileSettings(UINT count = 4);
    void SaveStdProfileSettings();

    // Creates the document manager on the first call.
    virtual void AddDocTemplate(CDocTemplate* docTemplate);
    virtual CDocument* OpenDocumentFile(LPCSTR pathName);
    virtual void AddToRecentFileList(LPCSTR pathName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);
    int GetOpenDocumentCount() const;

    void ParseCommandLine(CCommandLineInfo& info);
    // Runs the parsed command: a new document or the named file. FALSE when
    // that fails or no main window exists afterwards.
    BOOL ProcessShellCommand(CCommandLineInfo& info);

    // The handlers of the standard commands.
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();

    // The program's arguments (UTF-8 converted to code page 932 and file
    // names to the program's form).
    void SetArguments(int argc, char** argv);

    CString m_pszAppName;
    CString m_pszProfileName;
    CWnd* m_pMainWnd = nullptr;
    CDocManager* m_pDocManager = nullptr;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    int m_nCmdShow = SW_SHOWNORMAL;

protected:
    // A recent file chosen in the menu; one that fails to open leaves the list.
    BOOL OnOpenRecentFile(UINT id);

private:
    std::vector<CString> m_arguments;
    bool m_running = false;
};

CWinApp* AfxGetApp();
// The application's main window on the user-interface thread; null on any
// other thread and while there is none.
CWnd* AfxGetMainWnd();
// Asks for an idle pass soon: after input, focus, selection and document
// changes the command states of toolbars are brought up to date once,
// however many changes came together.
void AfxRequestIdleUpdate();
// Copies the string `id` with "%1" replaced by `arg`.
void AfxFormatString1(CString& text, UINT id, LPCSTR arg);
// The class library's message box of a string resource.
int AfxMessageBox(UINT promptId, UINT type = 0, UINT helpId = static_cast<UINT>(-1));

// The program's entry after QApplication exists: the arguments, then Run.
int AfxWinMain(int argc, char** argv);
