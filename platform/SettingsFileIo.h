// File steps shared by the registry and the INI files: whole-file reads and
// folder creation for the configuration folder.
#pragma once

#include "platform/WinTypes.h"

#include <string>

// Reads the whole file (a file-system path); the errno of a failure, 0 on success.
int ReadSettingsFile(const std::string& path, std::string& out);
// Creates the folder and the missing folders above it with mode 0700; the
// errno of a failure, 0 when the folder exists.
int MakeSettingsFolders(const std::string& path);
