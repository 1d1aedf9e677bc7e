#include "platform/settings/FileOwners.h"

#include <cerrno>
#include <fstream>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether a user other than `user` has the group as their primary group:
// such a user is in the group without being named among its members.
bool IsAnotherUsersPrimaryGroup(gid_t group, uid_t user)
{
    // The walk through the user database has one position in the process.
    static std::mutex walk;
    std::lock_guard<std::mutex> hold(walk);
    std::vector<char> buffer(65536);
    struct passwd entry;
    struct passwd* found = nullptr;
    bool shared = false;
    setpwent();
    for (;;) {
        const int error = getpwent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ENOENT)
            break;
        // An entry that could not be read may be anyone's.
        if (error != 0 || !found) {
            shared = true;
            break;
        }
        if (found->pw_gid == group && found->pw_uid != user) {
            shared = true;
            break;
        }
    }
    endpwent();
    return shared;
}

// The user's own group where each user has a group of their own, named
// after them, that no other user is in, as a member or as their primary
// group.
bool JudgeUsersOwnGroup(gid_t group)
{
    std::vector<char> buffer(16384);
    struct passwd user;
    struct passwd* foundUser = nullptr;
    if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size(), &foundUser) != 0 || !foundUser
        || user.pw_gid != group || !user.pw_name)
        return false;
    const std::string name = user.pw_name;
    const uid_t uid = user.pw_uid;
    struct group entry;
    struct group* foundGroup = nullptr;
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &foundGroup) != 0 || !foundGroup
        || !entry.gr_name || name != entry.gr_name)
        return false;
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (name != *member)
            return false;
    }
    return !IsAnotherUsersPrimaryGroup(group, uid);
}

// Judged once a group for the run: a start reads hundreds of settings, and
// the judgement walks the whole user database, which may be a network's.
bool IsUsersOwnGroup(gid_t group)
{
    static std::mutex guard;
    static std::map<gid_t, bool> judged;
    std::lock_guard<std::mutex> hold(guard);
    const auto known = judged.find(group);
    if (known != judged.end())
        return known->second;
    return judged[group] = JudgeUsersOwnGroup(group);
}

std::string ProcFdPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether the file has an access list beyond its mode: its group bits are
// then the most that any user or group the list names may do.
bool HasAccessList(int fd)
{
    if (getxattr(ProcFdPath(fd).c_str(), "system.posix_acl_access", nullptr, 0) >= 0)
        return true;
    // Where the list cannot be looked at, it may be there.
    return errno != ENODATA && errno != ENOTSUP;
}

// The options of the file system (the mount's "super options") that holds
// the file open as `fd`; false when they cannot be found.
bool FindFileSystemOptions(int fd, std::string& options)
{
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string line;
    std::string mount;
    while (std::getline(info, line)) {
        if (line.compare(0, 7, "mnt_id:") == 0) {
            std::istringstream(line.substr(7)) >> mount;
            break;
        }
    }
    if (mount.empty())
        return false;
    std::ifstream mounts("/proc/self/mountinfo");
    while (std::getline(mounts, line)) {
        if (line.compare(0, mount.size() + 1, mount + " ") != 0)
            continue;
        // "<id> <parent> ... <mount options> [optional fields] - <type>
        // <source> <super options>"
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            return false;
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        std::string source;
        return static_cast<bool>(rest >> type >> source >> options);
    }
    return false;
}

// A FUSE file system answers every access as its server decides: the user
// who runs the server can write anything there, and where the mount is open
// to every user without the kernel checking modes (allow_other without
// default_permissions, as fusefat mounts by default), so can every user.
bool FuseLetsOthersWrite(int fd)
{
    constexpr long kFuseMagic = 0x65735546;
    struct statfs system;
    if (fstatfs(fd, &system) != 0 || system.f_type != kFuseMagic)
        return false;
    std::string options;
    if (!FindFileSystemOptions(fd, options))
        return true;
    bool everyone = false;
    bool modesChecked = false;
    std::istringstream list(options);
    for (std::string option; std::getline(list, option, ',');) {
        if (option == "allow_other")
            everyone = true;
        else if (option == "default_permissions")
            modesChecked = true;
        else if (option.compare(0, 8, "user_id=") == 0
            && option.substr(8) != std::to_string(geteuid()) && option.substr(8) != "0")
            return true;
    }
    return everyone && !modesChecked;
}

} // namespace

bool IsUserOrRoot(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

bool ModeLetsOthersWrite(const struct stat& status)
{
    if (status.st_mode & S_IWOTH)
        return true;
    return (status.st_mode & S_IWGRP) && !IsUsersOwnGroup(status.st_gid);
}

bool OthersCanWrite(int fd, const struct stat& status)
{
    if (ModeLetsOthersWrite(status))
        return true;
    if ((status.st_mode & S_IWGRP) && HasAccessList(fd))
        return true;
    return FuseLetsOthersWrite(fd);
}

bool IsPrivateFolder(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && IsUserOrRoot(status.st_uid)
        && !OthersCanWrite(fd, status);
}
