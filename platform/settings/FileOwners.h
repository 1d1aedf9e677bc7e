// Who may have written a settings file or the folder that holds it, judged
// on the open file by what the kernel enforces: the owner and mode the file
// system shows, an access list that names other users, and a FUSE mount
// whose modes the kernel does not check. A file system that keeps no modes
// (FAT, exFAT) shows the owner and mode its mount was given for every file,
// and is judged by those.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Whether a file, folder or link of this owner counts as the user's own:
// root's are trusted as the system's.
bool IsUserOrRoot(uid_t owner);

// By its mode alone, a user other than this one can write it: others may,
// or a group that is not the user's own private group (a umask of 002
// gives that group the write permission of the user's new files, and lets
// no one else in).
bool ModeLetsOthersWrite(const struct stat& status);

// A user other than this one can write the file open as `fd` (any kind of
// descriptor, O_PATH too), whose status is `status`: by its mode, through
// an access list (the group bits are then the most any entry of the list
// may do), or because its file system is a FUSE mount that another user
// serves, or that is open to every user without the kernel checking modes.
bool OthersCanWrite(int fd, const struct stat& status);

// The folder open as `fd` is the user's (or root's), and no one else can
// add, remove or rename entries in it.
bool IsPrivateFolder(int fd);
