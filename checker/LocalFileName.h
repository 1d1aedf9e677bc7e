// Where a saved page or resource lies below the save folder, derived from its
// URL alone, so that two pages linking the same URL agree on its place and
// relative links between saved files can be made before either exists. A
// name in URL form ("http://" and the relative path with "/") serves the link
// rewriting; the path form serves writing the file.
//
// A name never leaves the save folder: every "/"-segment that is "." or ".."
// gets a leading "_", whatever escapes or backslashes the URL used to spell it.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

// The longest name, with the save folder's path, that a saved file may have.
constexpr int kMaxSavedPathLength = 259;

// The scheme, "://", the server folder (the host, with "_" and the port when
// it is not 80), the URL's path (with "index.html" after a final "/" when
// indexName is on), the suffix, then the query with "?" made "_"; characters
// that a file name cannot hold become "_". The name is cut to maxLength less
// the folder's length without splitting a double-byte character. Empty when
// the URL does not crack, is not http, https or ftp, leaves no host or path,
// or no room is left.
CString MakeLocalFileName(const CString& url, const CString& folder, const CString& suffix,
    int maxLength, BOOL indexName);

// The path below the save folder where the page of the URL is saved; a page
// whose content was captured gets the local time as "_%Y%m%d%H%M%S" after
// its path, so each capture keeps a file of its own. Empty when no name can
// be made or the clock gives no usable time.
CString MakePageFileName(const CString& url, const CString& folder, BOOL hasContent);

// A URL-form name as a path below the save folder: without "http://",
// "https://" or "ftp://" and without its fragment.
CString LocalNameToPath(const CString& name);
