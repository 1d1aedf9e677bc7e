/*
 * Finds the Documents and Favorites folders under HOME, creates them on request, and copies their
 * code-page form into the caller's MAX_PATH buffer. SHGetSpecialFolderPathA picks the path, strips
 * trailing slashes, uses stat to require a folder, and sets a Windows error for each failure.
 */
#include "platform/files/SpecialFolders.h"

#include "platform/errors/ErrorText.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string Home()
{
    const char* home = std::getenv("HOME");
    // A missing or relative HOME counts as none.
    return (home && *home == '/') ? std::string(home) : std::string();
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs: "$HOME/..." or an absolute path.
std::string DocumentsFolder(const std::string& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config
        = (configHome && *configHome == '/') ? std::string(configHome) : home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    // The first matching line with an absolute value wins. A missing file ends the loop at once,
    // and then home + "/Documents" is used.
    while (std::getline(file, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::size_t end = line.rfind('"');
        // Needs a closing quote after the opening one. The line XDG_DOCUMENTS_DIR="$HOME/Docs"
        // gives home + "/Docs", while an empty value is not absolute and is passed over.
        if (end <= start + key.size() - 1)
            continue;
        std::string value = line.substr(start + key.size(), end - start - key.size());
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home + "/Documents";
}

bool MakeFolders(const std::string& path)
{
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            // The mode 0777 is narrowed by the process umask.
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                SetLastErrorFromErrno(errno);
                return false;
            }
        }
    }
    return true;
}

} // namespace

BOOL SHGetSpecialFolderPathA(HWND /*owner*/, LPSTR path, int folder, BOOL create)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Emptied first, so every failure leaves an empty string.
    path[0] = '\0';
    std::string home = Home();
    if (home.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string fsPath;
    if (folder == CSIDL_PERSONAL)
        fsPath = DocumentsFolder(home);
    else if (folder == CSIDL_FAVORITES)
        fsPath = home + "/Favorites";
    else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    while (fsPath.size() > 1 && fsPath.back() == '/')
        fsPath.pop_back();

    struct stat st;
    // stat follows links, so a link to a folder is accepted. After the folders are made, stat runs
    // again to learn the type.
    if (stat(fsPath.c_str(), &st) != 0) {
        if (!create || !MakeFolders(fsPath))
            return FALSE;
        if (stat(fsPath.c_str(), &st) != 0)
            return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    CString text = FromFileSystemPath(fsPath);
    // The text and its terminating zero must fit in MAX_PATH bytes, so a length of exactly
    // MAX_PATH is already too long.
    if (text.GetLength() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::memcpy(path, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
    return TRUE;
}
