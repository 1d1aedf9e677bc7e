// Tests, folders, listings, module and temporary paths and whole text files,
// on the program's code page 932 paths. Everything reports failure through
// its result and shows nothing, except the two temporary-path functions.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/WinTypes.h"
#include "platform/files/FileApi.h"
#include "platform/text/CString.h"

// Tests.
BOOL GetPathStatus(const CString& path, BOOL& isDriveRoot, WinStatRecord& status);
BOOL FileExists(const CString& path);
BOOL DirectoryExists(const CString& path);
BOOL IsDriveAvailable(const CString& path);
BOOL IsFolderEmpty(const CString& folder);
BOOL TextFilesEqual(const CString& path1, const CString& path2);

// Folders and files.
BOOL EnsureDirectory(const CString& folder);
// Creates the missing folders from the root down; the folders made before a
// failure stay.
BOOL CreateDirectoryTree(const CString& folder);
// The same, each folder made for this user only (mode 0700).
BOOL CreatePrivateDirectoryTree(const CString& folder);
BOOL RemoveFolder(const CString& folder);
BOOL RemoveFolderIfExists(const CString& folder);
// Deletes the folder with everything inside it, never following a symbolic
// link; refuses "", "/" and relative paths.
BOOL DeleteFolderTree(const CString& folder);
BOOL DeleteFolderIfExists(const CString& folder);
BOOL DeleteFileIfExists(const CString& path);
void DeleteFiles(const CStringVector& paths);
BOOL CreateEmptyFile(const CString& path);
// Full paths of the entries that match `pattern` ("*.*" is every name), in
// ascending byte order. Recursion descends into matching folders, never
// through a symbolic link, listing a folder before its contents.
CStringVector ListFiles(const CString& folder, const char* pattern, BOOL recursive);

// Module, current and temporary paths.
CString GetModuleFilePath(HMODULE module = nullptr);
CString GetProgramFilePath();
CString GetModuleFolderPath(HMODULE module = nullptr);
CString GetModuleIniPath(HMODULE module, const CString& name);
CString GetCurrentFolderPath();
// Both show "Cannot get temp dir" / "Cannot get temp file" and then throw a
// std::exception when the system's temporary folder is unusable; every caller
// catches it (a failed start-up ends cleanly, a failed save abandons that save).
CString GetTempDirPath();
// A new empty file of mode 0600 that the caller deletes when done.
CString GetTempFilePath();

// Text files in the Windows text mode. The writers replace their file in one
// step: a failed write leaves the old file as it was and gives FALSE.
BOOL ReadTextLines(const char* path, CStringVector& lines);
BOOL ReadTextLines(const char* path, StdStringVector& lines);
BOOL ReadTextFile(const CString& path, CString& text);
BOOL WriteTextLines(const char* path, const CStringVector& lines);
BOOL WriteTextLines(const char* path, const StdStringVector& lines);
BOOL WriteTextFile(const CString& path, const CString& text);
// Writes path + ".tmp", copies the old file to path + ".bak" when asked, then
// copies the new text over the file and deletes ".tmp". A failure after the
// first step keeps ".tmp" and leaves the file as it was.
BOOL SafeSaveFile(const CString& path, const CStringVector& lines, BOOL keepBackup);
