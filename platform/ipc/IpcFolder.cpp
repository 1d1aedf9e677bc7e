#include "platform/ipc/WindowEndpoints.h"

#include "platform/settings/SettingsFileIo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder, made when missing, if only this user can enter it. A folder
// planted by someone else, or a link to one, is never used.
bool EnsurePrivateFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status;
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

// In the user's own cache folder, which other users cannot enter; named per
// machine, since a home folder may be shared by several.
std::string FallbackFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (cache && cache[0] == '/')
        base = cache;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return std::string();
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return std::string();
    const std::string parent = base + "/Dorvane";
    if (MakeSettingsFolders(parent) != 0)
        return std::string();
    return parent + "/ipc-" + host;
}

} // namespace

std::string GetIpcFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? std::string(runtime) + "/Dorvane"
                                             : "/tmp/Dorvane-" + std::to_string(getuid());
    if (EnsurePrivateFolder(folder))
        return folder;
    // Another user took the shared name first: every process of this user
    // meets in the fallback instead, so the single-instance lock and the
    // windows' endpoints still work.
    folder = FallbackFolder();
    return !folder.empty() && EnsurePrivateFolder(folder) ? folder : std::string();
}
