// Internet-shortcut (".url") files: the INI form "[InternetShortcut]" with
// the address under "URL=". The editor writes them when nodes are dragged
// out and reads them when files are dropped; the Favorites folder holds
// them. A URL is written in code page 932 (in UTF-8 where its code page
// 932 bytes would read as UTF-8); a file written elsewhere in UTF-8 reads as
// well.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <string>

// The bytes of a shortcut file to `url`; FALSE when the URL holds a line
// break, which would write other keys.
BOOL FormatInternetShortcut(const CString& url, std::string& text);
// Replaces the file at `path` with a shortcut to `url` in one step; FALSE
// when the file could not be written (the old one then stays) or the URL
// holds a line break, which would write other keys.
BOOL WriteInternetShortcut(const CString& path, const CString& url);
// TRUE with the URL of the file's "[InternetShortcut]" section; FALSE for a
// file that is missing, larger than any shortcut, or without a URL there.
BOOL ReadInternetShortcutUrl(const CString& path, CString& url);
// ReadInternetShortcutUrl, and the title: the file name without its ".url"
// (in any case). FALSE when the name does not end in ".url", though the URL
// has been read.
BOOL ReadInternetShortcut(const CString& path, CString& url, CString& title);
// ReadInternetShortcut, then the file's creation and last-write times
// (seconds since 1970, cut to 32 bits).
BOOL ReadInternetShortcutWithTimes(const CString& path, CString& url, CString& title,
    std::int32_t& creationTime, std::int32_t& modificationTime);
