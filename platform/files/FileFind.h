// The class library's file finder. The last component of the searched path
// may hold the Windows wildcards '*' and '?' ("*.*" is every name), matched
// without regard to the case of ASCII letters; "." and ".." come first, then
// the names in ascending byte order. Entries are described as they are: a
// symbolic link is not followed and carries FILE_ATTRIBUTE_REPARSE_POINT.
#pragma once

#include "platform/WinTypes.h"
#include "platform/files/FileApi.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <vector>

// TRUE when `name` matches the Windows wildcard pattern, stepping over
// double-byte characters ('?' is one character).
BOOL MatchesWildcard(const char* name, const char* pattern);

class CFileFind
{
public:
    CFileFind() = default;
    virtual ~CFileFind() = default;

    // nullptr searches "*.*" in the current folder. A relative path is taken
    // from the current folder and the results are absolute.
    BOOL FindFile(LPCSTR name = nullptr, DWORD unused = 0);
    // Moves to the next entry; FALSE when the entry it moved to is the last.
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    // The searched folder, without a trailing '/' (except for "/").
    CString GetRoot() const;
    ULONGLONG GetLength() const;

    BOOL IsDots() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL MatchesMask(DWORD mask) const;

private:
    struct Entry
    {
        CString name;
        DWORD attributes = 0;
        ULONGLONG length = 0;
    };

    const Entry* Current() const;

    CString m_root;
    std::vector<Entry> m_entries;
    std::size_t m_next = 0; // entries handed out so far
};
