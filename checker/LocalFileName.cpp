#include "checker/LocalFileName.h"

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlUtils.h"
#include "platform/time/WinTime.h"

#include <ctime>
#include <string>

namespace {

// What a file name cannot hold; the path keeps its "/" as the separator.
constexpr char kReplacedInName[] = "/\\<>*?\"|:;";
constexpr char kReplacedInPath[] = "\\<>*?\"|:;";

// Decoded escapes ("%2e%2e"), backslashes read as "/" and a host of ".."
// could otherwise climb out of the save folder. Neither "/" nor "." is ever
// the second byte of a double-byte character, so bytes can be compared.
CString GuardDotSegments(const CString& name)
{
    std::string guarded;
    const std::string& text = name.Str();
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = text.find('/', start);
        std::string segment
            = text.substr(start, slash == std::string::npos ? slash : slash - start);
        if (segment == "." || segment == "..")
            guarded += '_';
        guarded += segment;
        if (slash == std::string::npos)
            break;
        guarded += '/';
        start = slash + 1;
    }
    return CString(std::move(guarded));
}

// The escapes decoded, but for an escaped "#": decoded, it would start a
// fragment, and "/tags/c%23" would take the file of "/tags/c". Like the
// other characters that a name cannot hold, it becomes "_" ("#" would end
// the name where a URL-form name becomes a path).
CString DecodeForName(const CString& url)
{
    CString text = url;
    text.Replace("%23", "_");
    return UrlDecode(text);
}

// A name cut short may end in a "." or ".." that the cut made of a longer
// segment: it gets its "_" too, and is cut again to stay within the length.
CString GuardLastSegment(const CString& name, int maxLength)
{
    const int slash = name.ReverseFind('/');
    const CString last = name.Mid(slash + 1);
    if (last != "." && last != "..")
        return name;
    return MbcsLeft(name.Left(slash + 1) + "_" + last, maxLength);
}

} // namespace

CString MakeLocalFileName(
    const CString& url, const CString& folder, const CString& suffix, int maxLength, BOOL indexName)
{
    CUrlParts request(DecodeForName(url));
    if (!request.valid)
        return CString();
    // Only these lose their "scheme://" on the way to a path; any other
    // would put it into the path, beyond the length allowed for.
    if (request.scheme != "http" && request.scheme != "https" && request.scheme != "ftp")
        return CString();

    CString host = SanitizeFileName(request.hostName, kReplacedInName);
    if (host.IsEmpty())
        return CString();
    if (request.port != 80)
        host.AppendFormat("_%d", static_cast<int>(request.port));

    CString path = SanitizeFileName(request.urlPath, kReplacedInPath);
    if (path.IsEmpty())
        return CString();
    // EndsWithBackslash looks for "/", the separator of paths here.
    if (indexName && EndsWithBackslash(path))
        path += "index.html";

    CString query;
    if (!request.extraInfo.IsEmpty() && request.extraInfo[0] == '?') {
        query = request.extraInfo;
        query.Replace("&amp;", "&");
        query = SanitizeFileName(query, kReplacedInName);
    }

    path += suffix;
    // Guarded before the cut, so that the "_"s count against the length.
    const int room = maxLength - folder.GetLength();
    CString name = MbcsLeft(GuardDotSegments(host + path + query), room);
    if (name.IsEmpty())
        return CString();
    name = GuardLastSegment(name, room);
    if (indexName && EndsWithBackslash(name))
        name.Delete(name.GetLength() - 1);
    return request.scheme + "://" + name;
}

CString MakePageFileName(const CString& url, const CString& folder, BOOL hasContent)
{
    if (url.IsEmpty())
        return CString();
    CString suffix;
    if (hasContent) {
        // Without a time the capture would overwrite the page's own file.
        std::tm fields {};
        char buffer[32];
        if (!LocalTime64(Time64(), &fields)
            || StrFTimeC(buffer, sizeof buffer, "_%Y%m%d%H%M%S", &fields) == 0)
            return CString();
        suffix = buffer;
    }
    CString name = MakeLocalFileName(url, folder, suffix, kMaxSavedPathLength, TRUE);
    if (name.IsEmpty())
        return CString();
    return LocalNameToPath(name);
}

CString LocalNameToPath(const CString& name)
{
    // The "/" of the URL form is the path separator as it is.
    CString path = name;
    for (const char* prefix : {"http://", "https://", "ftp://"}) {
        if (ReplacePrefix(path, prefix, ""))
            break;
    }
    return RemoveUrlFragment(path);
}
