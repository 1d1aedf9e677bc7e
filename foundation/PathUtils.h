// Paths taken apart and put together as texts, without touching the file
// system. The separator of file paths is '/'; the functions keep their
// historical names ("Backslash"). Linux has no drive letters: the drive part
// is always empty and the only drive root is "/".
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <vector>

// The characters that a file name made from a title never contains.
extern const char InvalidFileNameChars[];
// The same characters and the control bytes 0x01 to 0x1F, which the system
// refuses in a file name as well: the set for the names of files that the
// system reads, Favorites and the shortcuts of entries dragged out.
extern const char InvalidShellFileNameChars[];

constexpr char kPathSeparator = '/';

void AddTrailingChar(CString& text, char ch);
void RemoveTrailingBackslash(CString& path);
void RemoveLeadingBackslash(CString& path);
BOOL EndsWithBackslash(const CString& path);
BOOL IsDriveRoot(const CString& path);

void SplitPath(const CString& path, CString& drive, CString& folder, CString& name, CString& extension);
void SplitDirAndFile(const CString& path, CString& directory, CString& fileName);
CString GetFileNamePart(const CString& path);
CString GetDirectoryPart(const CString& path);
CString GetParentFolder(const CString& path);
std::vector<CString> ListPathAndParents(const CString& path);

CString SanitizeFileName(const CString& text, const CString& invalidChars);
// The name cut at a character boundary until "<name><suffix>" fits on disk,
// where a Japanese character takes three bytes.
CString FitFileName(const CString& name, const char* suffix);

// "" on failure, with errno EINVAL (a path or base that must begin with the
// separator does not) or ERANGE (a result of 260 bytes or more).
CString MakeRelativePath(const CString& path, const CString& base, char separator);
CString MakeAbsolutePath(const CString& relative, const CString& base, char separator);
