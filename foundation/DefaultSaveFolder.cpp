/*
 * Picks the save folder under the documents folder found from HOME. When that fails, it falls back
 * to the folder of the running executable read through /proc/self/exe and shows a message first.
 * Both results pass through FromFileSystemPath.
 */
#include "foundation/DefaultSaveFolder.h"

#include "platform/CodePage.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user's documents folder, created when missing; empty on failure.
std::string DocumentsFolder()
{
    const char* home = std::getenv("HOME");
    // A relative or missing HOME is refused, so the folder is never resolved against the current
    // directory.
    if (!home || home[0] != '/')
        return std::string();
    std::string path = std::string(home) + "/Documents";
    // EEXIST is accepted here, but the stat below still checks that the existing entry is a
    // directory and not a file.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    return path;
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    // readlink does not end the text with a zero, so only the n bytes it reports are used.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string("/");
    std::string path(buffer, static_cast<std::size_t>(n));
    // The slash is kept, so "/opt/app/prog" gives "/opt/app/".
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

CString GetDefaultSaveFolder()
{
    std::string documents = DocumentsFolder();
    if (!documents.empty())
        return FromFileSystemPath(documents + "/Quibel/save/");
    AfxMessageBox("保存データフォルダの取得に失敗しました。", MB_OK);
    return FromFileSystemPath(ProgramFolder() + "save/");
}
