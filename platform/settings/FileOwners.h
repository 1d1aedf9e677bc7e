// Who may have written a settings file or the folder that holds it, judged
// by the owner and mode the file system shows: what the kernel enforces.
// A file system that keeps no modes (FAT, exFAT) shows the owner and mode
// its mount was given for every file, and is judged by those.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Whether a file, folder or link of this owner counts as the user's own:
// root's are trusted as the system's.
bool IsUserOrRoot(uid_t owner);

// A user other than this one can write it: others may, or a group that is
// not the user's own private group (a umask of 002 gives that group the
// write permission of the user's new files, and lets no one else in).
bool OthersCanWrite(const struct stat& status);

// A folder no one but the user (or root, its owner) can add, remove or
// rename entries in.
bool IsPrivateFolder(const struct stat& status);
