// Opening a settings file through the user's own link: every link met on
// the way, in the link's target and in the folders it names, must be the
// user's (or root's); the judging of the file itself is left to the caller.
#pragma once

#include <string>
#include <sys/types.h>

// Whether a file or link of this owner counts as the user's own: root's
// are trusted as the system's.
bool IsUserOrRoot(uid_t owner);

// What came of following the chain.
enum class LinkChainEnd
{
    Opened, // `fd` holds the file at its end
    Refused, // a link on the way belongs to another user, or one appeared meanwhile
    Failed, // the open failed with the error returned
};

// Follows the link `name` in the folder `folder` and opens what it leads to
// with `flags` (O_NOFOLLOW and O_CLOEXEC are added). Returns 0 or an errno
// value; `end` says which.
int OpenThroughUsersLinks(
    int folder, const std::string& name, int flags, int& fd, LinkChainEnd& end);
