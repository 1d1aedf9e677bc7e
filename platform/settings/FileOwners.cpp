#include "platform/settings/FileOwners.h"

#include <cerrno>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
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

} // namespace

bool IsUserOrRoot(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

bool OthersCanWrite(const struct stat& status)
{
    if (status.st_mode & S_IWOTH)
        return true;
    return (status.st_mode & S_IWGRP) && !IsUsersOwnGroup(status.st_gid);
}

bool IsPrivateFolder(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && IsUserOrRoot(status.st_uid) && !OthersCanWrite(status);
}
