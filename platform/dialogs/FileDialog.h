// The class library's open and save file dialogs and the shell's folder
// browser, shown as Qt dialogs. They can be called from any thread (they are
// shown on the user-interface thread), and a hook lets tests see what would
// have been shown and give the user's choice.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>
#include <vector>

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

class CWnd;

// The fields of the dialog's settings that callers set after construction.
struct OPENFILENAMEA
{
    DWORD Flags = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
};

// The class library's filter ("Text (*.txt;*.csv)|*.txt;*.csv||") as Qt name
// filters ("Text (*.txt *.csv)"): a description's own pattern list is
// replaced by the filter's patterns, and "*.*" becomes "*".
std::vector<CString> ConvertFileDialogFilter(const char* filter);

struct FileDialogRequest
{
    enum Kind
    {
        Open,
        Save,
        Folder
    };
    Kind kind = Open;
    CString title;
    CString initialFolder;
    CString fileName; // the proposed name
    CString defaultExtension; // without the dot
    std::vector<CString> nameFilters;
    DWORD flags = 0;
};

struct FileDialogAnswer
{
    BOOL accepted = FALSE;
    CString path; // what the user chose, before the default extension is added
};

// While a hook is set, every dialog goes to it instead of the screen. An empty
// hook restores real dialogs. Returns the hook it replaces.
using FileDialogHook = std::function<FileDialogAnswer(const FileDialogRequest&)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);

class CFileDialog
{
public:
    // `parent` is accepted for the class library's form; the dialog belongs
    // to the active window.
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
        DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
        CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    virtual ~CFileDialog() = default;

    // IDOK or IDCANCEL. A chosen name without an extension gets the default
    // one (for an open dialog only when that names an existing file).
    INT_PTR DoModal();
    CString GetPathName() const { return m_pathName; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    OPENFILENAMEA m_ofn;

private:
    BOOL m_open;
    CString m_defaultExtension;
    CString m_fileName;
    CString m_filter;
    CString m_pathName;
};

// The shell's folder browser: TRUE and the chosen folder (without a trailing
// '/', except "/") when the user picks one, FALSE when cancelled.
BOOL BrowseForFolderDialog(const char* title, const char* initialFolder, CString& folder);
