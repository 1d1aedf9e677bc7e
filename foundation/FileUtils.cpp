/*
 * Path tests, folder creation and removal, listings, module and temporary paths, and text-file
 * reading and writing. The tests rest on GetPathStatus: a drive root is judged by drive
 * availability and any other path by a stat. The folder builders share CreateMissingFolders and
 * differ only in how each folder is made. The line writers feed SafeSaveFile, and the path
 * functions split module paths with the PathUtils helpers.
 */
#include "foundation/FileUtils.h"

#include "foundation/FileDialogs.h"
#include "foundation/PathUtils.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileFind.h"
#include "platform/files/ShellFileOperation.h"
#include "platform/process/Module.h"
#include "platform/streams/TextFileStream.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

// The shell's file operation takes a list of paths in a 512-byte buffer, each
// ended by a zero and the list by a second one.
constexpr int kDeleteListBuffer = 512;

// Makes the folders of the path that are missing, from the root down, with
// `make`.
template <typename MakeFolder> BOOL CreateMissingFolders(const CString& folder, MakeFolder make)
{
    // An existing folder also passes this test, so it gives FALSE here. EnsureDirectory checks
    // DirectoryExists first to avoid this.
    if (FileExists(folder))
        return FALSE;
    CString path = folder;
    AddTrailingChar(path, kPathSeparator);
    std::vector<CString> chain = ListPathAndParents(path);
    // A chain shorter than two has nothing below the drive root to create.
    if (chain.size() < 2)
        return FALSE;
    if (!IsDriveAvailable(chain.back()))
        return FALSE;
    // The loop starts at size() - 2, skipping the root at the back. It then walks toward the full
    // path, so "/a/b/" makes "/a/" before "/a/b/".
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        if (DirectoryExists(chain[i]))
            continue;
        if (!make(chain[i]))
            return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL GetPathStatus(const CString& path, BOOL& isDriveRoot, WinStatRecord& status)
{
    isDriveRoot = FALSE;
    status = WinStatRecord();
    // For a drive root, the status stays zeroed and only the drive's availability counts.
    if (IsDriveRoot(path)) {
        BOOL available = IsDriveAvailable(path);
        if (available)
            isDriveRoot = TRUE;
        return available;
    }
    CString copy = path;
    // The trailing separator is removed before the stat, so a folder given as "dir/" is still
    // found.
    RemoveTrailingBackslash(copy);
    return WinStatPath(copy, &status) == 0 ? TRUE : FALSE;
}

BOOL FileExists(const CString& path)
{
    BOOL isDriveRoot;
    WinStatRecord status;
    return GetPathStatus(path, isDriveRoot, status);
}

BOOL DirectoryExists(const CString& path)
{
    BOOL isDriveRoot;
    WinStatRecord status;
    if (!GetPathStatus(path, isDriveRoot, status))
        return FALSE;
    // A drive root counts as a folder even though its status is zeroed.
    return isDriveRoot || (status.st_mode & WIN_S_IFMT) == WIN_S_IFDIR;
}

BOOL IsDriveAvailable(const CString& path)
{
    UINT type = GetDriveTypeA(path);
    return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
}

BOOL IsFolderEmpty(const CString& folder)
{
    CString search = folder;
    AddTrailingChar(search, kPathSeparator);
    search += "*.*";
    CFileFind finder;
    BOOL working = finder.FindFile(search);
    // A folder that cannot be searched, including a missing one, is reported as not empty.
    if (!working)
        return FALSE;
    while (working) {
        // CFileFind must be advanced before each entry is read. The last entry is still examined
        // after FindNextFile returns FALSE.
        working = finder.FindNextFile();
        if (!finder.IsDots())
            return FALSE;
    }
    return TRUE;
}

BOOL TextFilesEqual(const CString& path1, const CString& path2)
{
    StdStringVector lines1, lines2;
    if (!ReadTextLines(path1, lines1) || !ReadTextLines(path2, lines2))
        return FALSE;
    // The comparison is line by line on the text read, so FALSE also covers a file that cannot be
    // read.
    return lines1 == lines2;
}

BOOL EnsureDirectory(const CString& folder)
{
    if (DirectoryExists(folder))
        return TRUE;
    return CreateDirectoryTree(folder);
}

BOOL CreateDirectoryTree(const CString& folder)
{
    return CreateMissingFolders(
        folder, [](const CString& path) { return CreateDirectoryA(path, nullptr); });
}

BOOL CreatePrivateDirectoryTree(const CString& folder)
{
    return CreateMissingFolders(
        folder, [](const CString& path) { return EnsurePrivateDirectory(path); });
}

BOOL RemoveFolder(const CString& folder)
{
    // A path with no parent folder, such as a root, is never removed.
    if (GetParentFolder(folder).IsEmpty())
        return FALSE;
    return RemoveDirectoryA(folder);
}

BOOL RemoveFolderIfExists(const CString& folder)
{
    return DirectoryExists(folder) ? RemoveFolder(folder) : TRUE;
}

BOOL DeleteFolderTree(const CString& folder)
{
    if (!DirectoryExists(folder))
        return FALSE;
    CString path = folder;
    RemoveTrailingBackslash(path);
    // A path that does not fit the list is refused rather than cut.
    if (path.GetLength() > kDeleteListBuffer - 2)
        return FALSE;
    char list[kDeleteListBuffer] = {};
    std::memcpy(list, path.GetString(), static_cast<std::size_t>(path.GetLength()));

    SHFILEOPSTRUCTA operation;
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = list;
    operation.pTo = nullptr;
    // The shell deletes without asking the user.
    operation.fFlags = FOF_NOCONFIRMATION;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = "削除中";
    return SHFileOperationA(&operation) == 0 ? TRUE : FALSE;
}

BOOL DeleteFolderIfExists(const CString& folder)
{
    return DirectoryExists(folder) ? DeleteFolderTree(folder) : TRUE;
}

BOOL DeleteFileIfExists(const CString& path)
{
    // The result is TRUE even when DeleteFileA fails.
    if (FileExists(path))
        DeleteFileA(path);
    return TRUE;
}

void DeleteFiles(const CStringVector& paths)
{
    for (const CString& path : paths)
        DeleteFileIfExists(path);
}

BOOL CreateEmptyFile(const CString& path)
{
    if (FileExists(path))
        return FALSE;
    // An existing file is never replaced, so the result is FALSE for it.
    return WriteFileAtomically(path, "", 0);
}

CStringVector ListFiles(const CString& folder, const char* pattern, BOOL recursive)
{
    CStringVector result;
    CString search = folder;
    AddTrailingChar(search, kPathSeparator);
    search += pattern ? pattern : "";
    CFileFind finder;
    BOOL working = finder.FindFile(search);
    while (working) {
        working = finder.FindNextFile();
        // "." and ".." are skipped so that recursion does not revisit the folder or its parent.
        CString name = finder.GetFileName();
        if (name == "." || name == "..")
            continue;
        CString path = finder.GetFilePath();
        result.push_back(path);
        // A link is listed but never followed, so a link loop ends.
        if (recursive && finder.IsDirectory()
            && !finder.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT)) {
            // The subfolder's entries follow the subfolder itself in the result.
            CStringVector inner = ListFiles(path, pattern, TRUE);
            result.insert(result.end(), inner.begin(), inner.end());
        }
    }
    return result;
}

CString GetModuleFilePath(HMODULE module)
{
    char buffer[MAX_PATH] = {};
    if (GetModuleFileNameA(module, buffer, MAX_PATH) == 0)
        return CString();
    return CString(buffer);
}

CString GetProgramFilePath()
{
    return GetModuleFilePath(nullptr);
}

CString GetModuleFolderPath(HMODULE module)
{
    CString path = GetModuleFilePath(module);
    if (path.IsEmpty())
        return CString();
    CString directory, fileName;
    SplitDirAndFile(path, directory, fileName);
    return directory;
}

CString GetModuleIniPath(HMODULE module, const CString& name)
{
    CString drive, folder, baseName, extension;
    SplitPath(GetModuleFilePath(module), drive, folder, baseName, extension);
    // With no name, the ini file sits beside the module and takes its base name, so "prog.exe"
    // gives "prog.ini". Otherwise `name` is placed in the module's folder.
    if (name.IsEmpty())
        return drive + folder + baseName + ".ini";
    return drive + folder + name;
}

CString GetCurrentFolderPath()
{
    char buffer[MAX_PATH] = {};
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    // A length of MAX_PATH or more means the buffer was too small, so the result is empty and not
    // a cut-off path.
    if (length == 0 || length >= MAX_PATH)
        return CString();
    return CString(buffer);
}

CString GetTempDirPath()
{
    char buffer[MAX_PATH] = {};
    DWORD length = GetTempPathA(MAX_PATH, buffer);
    if (length > 0 && length < MAX_PATH && DirectoryExists(buffer)) {
        CString path = buffer;
        AddTrailingChar(path, kPathSeparator);
        return path;
    }
    ShowMessageBox("Cannot get temp dir", "");
    // Callers must catch this. No path is returned on failure.
    throw std::exception();
}

CString GetTempFilePath()
{
    CString folder = GetTempDirPath();
    char buffer[MAX_PATH] = {};
    // With 0 as the number, GetTempFileNameA picks a unique name and creates the file.
    if (GetTempFileNameA(folder, "tmp", 0, buffer) == 0) {
        ShowMessageBox("Cannot get temp file", "");
        throw std::exception();
    }
    return CString(buffer);
}

BOOL ReadTextLines(const char* path, StdStringVector& lines)
{
    lines.clear();
    CTextFileInput file(path);
    if (!file.is_open())
        return FALSE;
    std::string line;
    // getline removes each '\n', so the lines carry no line breaks.
    while (std::getline(file, line))
        lines.push_back(line);
    return TRUE;
}

BOOL ReadTextLines(const char* path, CStringVector& lines)
{
    StdStringVector standard;
    // The conversion runs even on failure, so `lines` ends up cleared and not holding stale
    // entries.
    BOOL result = ReadTextLines(path, standard);
    lines.clear();
    StdStringsToCStrings(standard, lines);
    return result;
}

BOOL ReadTextFile(const CString& path, CString& text)
{
    StdStringVector lines;
    if (!ReadTextLines(path, lines))
        return FALSE;
    // The lines are joined with no break between them and appended to whatever `text` already
    // holds.
    for (const std::string& line : lines)
        text += line;
    return TRUE;
}

BOOL WriteTextLines(const char* path, const StdStringVector& lines)
{
    CTextFileOutput file(path);
    if (!file.is_open())
        return FALSE;
    for (const std::string& line : lines)
        file << line << '\n';
    // The stream is closed before fail() is checked, so an error from the final flush is counted
    // too.
    file.close();
    return file.fail() ? FALSE : TRUE;
}

BOOL WriteTextLines(const char* path, const CStringVector& lines)
{
    StdStringVector standard;
    CStringsToStdStrings(lines, standard);
    return WriteTextLines(path, standard);
}

BOOL WriteTextFile(const CString& path, const CString& text)
{
    CTextFileOutput file(path);
    if (!file.is_open())
        return FALSE;
    file << text.Str();
    file.close();
    return file.fail() ? FALSE : TRUE;
}

BOOL SafeSaveFile(const CString& path, const CStringVector& lines, BOOL keepBackup)
{
    CString temporary = path + ".tmp";
    CString backup = path + ".bak";
    // The new text goes to ".tmp" first, so a failed write leaves the file untouched.
    if (!WriteTextLines(temporary, lines))
        return FALSE;
    // The backup is taken before the file is overwritten, and a failed copy stops the save.
    if (keepBackup && FileExists(path) && !CopyFileA(path, backup, FALSE))
        return FALSE;
    if (!CopyFileA(temporary, path, FALSE))
        return FALSE;
    // ".tmp" is removed only after a successful copy, and a failed delete does not change the
    // result.
    DeleteFileA(temporary);
    return TRUE;
}
