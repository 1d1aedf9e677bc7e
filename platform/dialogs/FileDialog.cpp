/*
 * Turns the program's dialog requests into QFileDialog runs. CFileDialog::DoModal and
 * BrowseForFolderDialog fill a FileDialogRequest. Show hands the request to the hook when one is
 * set, and otherwise runs ShowOnThisThread on the GUI thread. The class library's '|' filter text
 * is first rewritten into Qt name filters. Paths cross between CString and QString through their
 * file-system byte form.
 */
#include "platform/dialogs/FileDialog.h"

#include "platform/dialogs/GuiThread.h"
#include "platform/process/HookSlot.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"
#include "platform/text/QtText.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

CHookSlot<FileDialogHook> g_hook;

QString ToQtPath(const CString& path)
{
    // Goes through the file system's byte form so that a name round-trips with FromQtPath.
    return QFile::decodeName(QByteArray::fromStdString(ToFileSystemPath(path.Str())));
}

CString FromQtPath(const QString& path)
{
    return FromFileSystemPath(QFile::encodeName(path).toStdString());
}

bool PathExists(const CString& path)
{
    struct stat st;
    // Any entry stat reaches counts, a folder as well as a file; a stat failing for any reason
    // reads as missing.
    return stat(ToFileSystemPath(path.Str()).c_str(), &st) == 0;
}

// Splits at a separator byte that is not the second byte of a double-byte
// character ('|' can be one).
std::vector<std::string> SplitFilter(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string current;
    // A separator counts only as a one-byte character. The last piece is always pushed, so "a|b|"
    // gives "a", "b" and "", and an empty text gives one empty piece.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = Cp932CharLength(text.data() + i, text.size() - i);
        if (n == 1 && text[i] == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current.append(text, i, n);
        }
        i += n;
    }
    parts.push_back(current);
    return parts;
}

std::string Trim(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

CString LastComponent(const CString& path)
{
    int slash = path.ReverseFind('/');
    // With no '/' the whole path is returned; a trailing '/' gives an empty name.
    return slash < 0 ? path : path.Mid(slash + 1);
}

// Runs the dialog modally on the calling thread, so that thread must be the GUI thread; an answer
// left unaccepted means cancel.
FileDialogAnswer ShowOnThisThread(const FileDialogRequest& request)
{
    FileDialogAnswer answer;
    QFileDialog dialog(QApplication::activeWindow(), ToQString(request.title));
    if (!request.initialFolder.IsEmpty())
        dialog.setDirectory(ToQtPath(request.initialFolder));
    // A folder request uses only the title and initial folder; filters, the proposed name and the
    // extension are ignored.
    if (request.kind == FileDialogRequest::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        QStringList filters;
        for (const CString& filter : request.nameFilters)
            filters << ToQString(filter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!request.defaultExtension.IsEmpty())
            dialog.setDefaultSuffix(ToQString(request.defaultExtension));
        if (request.kind == FileDialogRequest::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // The overwrite confirmation appears only when OFN_OVERWRITEPROMPT is set.
            dialog.setOption(
                QFileDialog::DontConfirmOverwrite, !(request.flags & OFN_OVERWRITEPROMPT));
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode((request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                   : QFileDialog::AnyFile);
        }
        if (!request.fileName.IsEmpty())
            dialog.selectFile(ToQtPath(request.fileName));
    }
    // Only the first selected file is returned; a rejected dialog or an empty selection leaves
    // accepted FALSE.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        answer.accepted = TRUE;
        answer.path = FromQtPath(dialog.selectedFiles().first());
    }
    return answer;
}

FileDialogAnswer Show(const FileDialogRequest& request)
{
    // The hook is copied into a local once, so this call uses that copy even if the slot changes
    // meanwhile.
    const FileDialogHook hook = g_hook.Get();
    if (hook)
        return hook(request);
    FileDialogAnswer answer;
    // Without a widget application the lambda is not run, and the default answer reads as a
    // cancel.
    RunOnGuiThread([&] { answer = ShowOnThisThread(request); });
    return answer;
}

} // namespace

std::vector<CString> ConvertFileDialogFilter(const char* filter)
{
    std::vector<CString> result;
    std::vector<std::string> parts = SplitFilter(filter ? filter : "", '|');
    // Walks description and pattern pairs, and an odd trailing piece is dropped. For "Text
    // (*.txt;*.csv)|*.txt;*.csv||" the first pair gives "Text (*.txt *.csv)", and the empty pair
    // after it stops the walk.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = Trim(parts[i]);
        if (description.empty() && parts[i + 1].empty())
            break; // the "||" that ends the list
        // A description that shows its own pattern list loses it: Qt shows the
        // patterns it filters by.
        if (!description.empty() && description.back() == ')') {
            // Cuts at the last '(', so "All (*.*)" keeps "All"; a ')' with no '(' leaves the
            // description unchanged.
            std::size_t open = description.rfind('(');
            if (open != std::string::npos)
                description = Trim(description.substr(0, open));
        }
        std::string patterns;
        for (const std::string& raw : SplitFilter(parts[i + 1], ';')) {
            std::string pattern = Trim(raw);
            if (pattern.empty())
                continue;
            if (pattern == "*.*")
                pattern = "*";
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern;
        }
        if (patterns.empty())
            continue;
        // An empty description gives only the list, e.g. "(*)".
        result.push_back(
            CString(description + (description.empty() ? "(" : " (") + patterns + ")"));
    }
    return result;
}

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
    return g_hook.Set(std::move(hook));
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
    LPCSTR filter, CWnd* /*parent*/, DWORD /*size*/, BOOL /*vistaStyle*/)
    : m_open(openFileDialog)
    , m_defaultExtension(defaultExtension ? defaultExtension : "")
    , m_fileName(fileName ? fileName : "")
    , m_filter(filter ? filter : "")
{
    // OFN_EXPLORER is always added to the caller's flags, and only one leading dot is stripped
    // from the extension.
    m_ofn.Flags = flags | OFN_EXPLORER;
    if (!m_defaultExtension.IsEmpty() && m_defaultExtension[0] == '.')
        m_defaultExtension = m_defaultExtension.Mid(1);
}

INT_PTR CFileDialog::DoModal()
{
    FileDialogRequest request;
    request.kind = m_open ? FileDialogRequest::Open : FileDialogRequest::Save;
    // m_ofn is read here rather than in the constructor, so fields set after construction take
    // effect.
    request.title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle)
                                     : CString(m_open ? "開く" : "名前を付けて保存");
    request.initialFolder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    request.fileName = m_fileName;
    request.defaultExtension = m_defaultExtension;
    request.nameFilters = ConvertFileDialogFilter(m_filter);
    request.flags = m_ofn.Flags;

    FileDialogAnswer answer = Show(request);
    if (!answer.accepted || answer.path.IsEmpty())
        return IDCANCEL;
    CString path = answer.path;
    // Applies only when the last component has no dot. A save always gets the extension. An open
    // gets it only when the bare name is missing and the extended one exists: "notes" with "txt"
    // becomes "notes.txt" if only notes.txt is there.
    if (!m_defaultExtension.IsEmpty() && LastComponent(path).Find('.') < 0) {
        CString withExtension = path + "." + m_defaultExtension;
        if (!m_open || (!PathExists(path) && PathExists(withExtension)))
            path = withExtension;
    }
    // m_pathName changes only on IDOK; a cancel keeps the previous choice.
    m_pathName = path;
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    return LastComponent(m_pathName);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    // The last dot wins: "a.tar.gz" gives "gz", and ".rc" gives "rc".
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // "a.tar.gz" gives "a.tar"; a name without a dot is returned whole.
    return dot < 0 ? name : name.Left(dot);
}

BOOL BrowseForFolderDialog(const char* title, const char* initialFolder, CString& folder)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Folder;
    request.title = title ? title : "";
    request.initialFolder = initialFolder ? initialFolder : "";
    FileDialogAnswer answer = Show(request);
    if (!answer.accepted || answer.path.IsEmpty())
        return FALSE;
    folder = answer.path;
    // Trailing slashes are dropped, but a lone "/" is kept: "/home/a//" becomes "/home/a".
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '/')
        folder = folder.Left(folder.GetLength() - 1);
    return TRUE;
}
