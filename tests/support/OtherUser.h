// Another real local user of the machine (nobody), for tests of what such
// a user can do to this user's settings. Only root can act as them: tests
// skip without root.
#pragma once

#include "support/TestEnvironment.h"

#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// Lets the other user pass through every folder above `path` up to the
// system's temporary folder, as through a home folder others may enter.
inline void LetOtherUserReach(const std::string& path)
{
    for (std::string above = path.substr(0, path.rfind('/')); above.size() > 1 && above != "/tmp";
         above = above.substr(0, above.rfind('/'))) {
        struct stat status;
        if (stat(above.c_str(), &status) == 0)
            chmod(above.c_str(), (status.st_mode & 07777) | 0055);
    }
}

// Runs `action` in a process of the other user's and returns what it did.
inline bool AsOtherUser(const std::function<bool()>& action)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0)
            _exit(2);
        _exit(action() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

} // namespace testenv
