// A URL and its parts as WinINet cracks them. The link checker knows the
// same record as CCheckRequest.
#pragma once

#include "platform/WinTypes.h"
#include "platform/inet/WinInetUrl.h"
#include "platform/text/CString.h"

// How the percent escapes of a URL's path are read: decoded, or kept as
// they are, as a browser sends an address a server sent it to.
enum class UrlEscapes
{
    Decoded,
    Kept,
};

// How long a URL may be: as long as WinINet keeps one (2,084 bytes with the
// terminating zero), the rule for every address the program keeps, or any
// length, as a browser follows an address a server sent it to.
enum class UrlLength
{
    WinInet,
    Any,
};

class CUrlParts
{
public:
    // Empty and not valid.
    CUrlParts();
    // Stores the URL and cracks it; `valid` tells whether that succeeded.
    explicit CUrlParts(const CString& url, UrlEscapes escapes = UrlEscapes::Decoded,
        UrlLength length = UrlLength::WinInet);

    // Canonicalises the URL (percent escapes of the path decoded unless they
    // are kept, nothing encoded, "." and ".." kept, the query and fragment
    // left alone) and splits it. FALSE for an empty URL, a URL that cannot
    // be split or is longer than `length` allows, one that holds or decodes
    // to a control character, and an FTP, HTTP or HTTPS URL without a host.
    // The URL text itself stays as given.
    BOOL Crack(UrlEscapes escapes = UrlEscapes::Decoded, UrlLength length = UrlLength::WinInet);
    // The URL of the folder that holds the resource: scheme, user, password,
    // host and port with the path cut after its last "/", without query or
    // fragment; empty when it cannot be composed.
    CString Build() const;
    // What a request line or an FTP listing names: the path and the extra
    // information after it.
    CString GetObjectPath() const { return urlPath + extraInfo; }

    BOOL valid = FALSE;
    CString url;
    CString scheme;
    CString hostName;
    CString userName;
    CString password;
    CString urlPath;
    CString extraInfo; // "?query#fragment"
    INTERNET_PORT port = 0;
    INTERNET_SCHEME schemeNumber = INTERNET_SCHEME_UNKNOWN;
};

using CCheckRequest = CUrlParts;

// Both cracked, with the same scheme, host (ASCII letters in either case)
// and port: what is meant for the one, such as a site's password, may go to
// the other.
BOOL IsSameOrigin(const CUrlParts& a, const CUrlParts& b);
BOOL IsSameOrigin(const CString& a, const CString& b);
