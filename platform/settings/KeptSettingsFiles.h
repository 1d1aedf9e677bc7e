// Settings files of the user's own that are refused because another user
// could have written them: each is moved aside, for the user alone, under a
// name the user is told, before anything takes its place. Nothing the user
// had is lost to a refusal.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>

// Moves the file `name`, open as `fd` with the status `judged`, in the
// folder held open as `folder` (a file-system path `folderPath`, for the
// notice) aside: mode 0600, then renamed to a free name after it
// ("registry.refused", "registry.refused.2", ...) without replacing
// anything. The user is told where it went. The errno of a failure, 0 when
// kept, or when what stood under the name was no longer that file (another
// process kept it first).
int KeepRefusedFile(int folder, const std::string& folderPath, const std::string& name, int fd,
    const struct stat& judged);

// Keeps aside every regular file in the folder (names that start with a dot
// are the program's own locks and temporaries) whose status `refused` says
// it may not be read. False when one could not be kept (the user is told).
bool KeepRefusedFiles(int folder, const std::string& folderPath,
    const std::function<bool(const struct stat& status)>& refused);
