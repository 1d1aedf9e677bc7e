// Settings files that are refused because another user could have put them
// there or written them (SettingsFileIo.h): each is moved aside as it is,
// its owner and mode untouched, under a name the user is told, before
// anything takes its place. Nothing the user had is lost to a refusal, and
// nothing refused is ever made to look like the user's own settings.
#pragma once

#include "platform/settings/SettingsFileIo.h"

#include <string>
#include <sys/stat.h>

// What became of a refused file.
enum class KeptFile
{
    // It was moved aside, by this process or another, and the user told
    // where.
    Kept,
    // It could not be moved aside: it stays where it is.
    NotKept,
    // What stands under the name is no longer that file.
    Gone,
};

// Moves the file `name`, judged with the status `judged`, in the folder
// held open as `folder` (a file-system path `folderPath`, for the notice)
// aside, under the settings lock (taken unless `locking` says it is held):
// renamed to a free name after it ("registry.refused",
// "registry.refused.2", ...) without replacing anything.
KeptFile KeepRefusedFile(int folder, const std::string& folderPath, const std::string& name,
    const struct stat& judged, SettingsLocking locking);
