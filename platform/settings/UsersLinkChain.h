// Opening a settings file through the user's own link: every link met on
// the way, in the link's target and in the folders it names, must be the
// user's (or root's), and so must the folder it stands in and the folder
// of the file at the end, which no one else may write (FileOwners.h); the
// judging of the file itself is left to the caller.
#pragma once

#include <string>

// What came of following the chain.
enum class LinkChainEnd
{
    Opened, // `fd` holds the file at its end
    // A link on the way, or a folder that holds one or the file, may be
    // another user's doing; or the links are too many or loop; or one
    // appeared meanwhile.
    Refused,
    Failed, // the open failed with the error returned
};

// Follows the link `name` in the folder `folder` and opens what it leads to
// with `flags` (O_NOFOLLOW and O_CLOEXEC are added). Returns 0 or an errno
// value; `end` says which.
int OpenThroughUsersLinks(
    int folder, const std::string& name, int flags, int& fd, LinkChainEnd& end);
