#include "foundation/InternetShortcut.h"

#include "foundation/PathUtils.h"
#include "foundation/TextEncoding.h"
#include "foundation/UrlUtils.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/settings/PrivateProfile.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Far above any real shortcut: a dropped file of any other kind is not read
// whole just to learn that it is no shortcut.
constexpr std::int64_t kMaxShortcutFileSize = 1 << 20;

const char kSection[] = "InternetShortcut";

bool HasNonAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c >= 0x80)
            return true;
    }
    return false;
}

// The URL as the file holds it: code page 932, unless those bytes would
// read back as UTF-8 (half-width katakana before certain bytes do); such a
// URL is written in UTF-8, which reads back as itself.
std::string FileText(const CString& text)
{
    const std::string& bytes = text.Str();
    if (!HasNonAscii(bytes) || MultiByteToWide(bytes, CP_UTF8, MB_ERR_INVALID_CHARS).empty())
        return bytes;
    std::u16string wide = ShiftJISToWide(bytes);
    return wide.empty() ? bytes : WideToUtf8(wide);
}

} // namespace

BOOL FormatInternetShortcut(const CString& url, std::string& text)
{
    text.clear();
    if (url.Find('\r') >= 0 || url.Find('\n') >= 0)
        return FALSE;
    text = std::string("[") + kSection + "]\r\nURL=" + FileText(url) + "\r\n";
    return TRUE;
}

BOOL WriteInternetShortcut(const CString& path, const CString& url)
{
    std::string text;
    return FormatInternetShortcut(url, text) && WriteFileAtomically(path, text.data(), text.size());
}

BOOL ReadInternetShortcutUrl(const CString& path, CString& url)
{
    url.Empty();
    // The INI reader takes a relative name inside the settings folder.
    if (path.IsEmpty() || path[0] != kPathSeparator)
        return FALSE;
    WinStatRecord status;
    if (WinStatPath(path, &status) != 0 || (status.st_mode & WIN_S_IFMT) != WIN_S_IFREG
        || status.st_size > kMaxShortcutFileSize)
        return FALSE;
    std::vector<char> buffer(static_cast<std::size_t>(status.st_size) + 1);
    DWORD length = GetPrivateProfileStringA(
        kSection, "URL", "", buffer.data(), static_cast<DWORD>(buffer.size()), path);
    // A lone carriage return inside the line is no part of the address, as
    // URL parsers drop it: one kept would be a URL no shortcut can be
    // written with again.
    std::string value(buffer.data(), length);
    value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
    url = ProgramUrl(value, true);
    return url.IsEmpty() ? FALSE : TRUE;
}

BOOL ReadInternetShortcut(const CString& path, CString& url, CString& title)
{
    if (!ReadInternetShortcutUrl(path, url))
        return FALSE;
    CString name = GetFileNamePart(path);
    if (name.GetLength() < 4 || name.Right(4).CompareNoCase(".url") != 0)
        return FALSE;
    title = name.Left(name.GetLength() - 4);
    return TRUE;
}

BOOL ReadInternetShortcutWithTimes(const CString& path, CString& url, CString& title,
    std::int32_t& creationTime, std::int32_t& modificationTime)
{
    if (!ReadInternetShortcut(path, url, title))
        return FALSE;
    WinStatRecord status;
    if (WinStatPath(path, &status) != 0)
        return FALSE;
    creationTime = static_cast<std::int32_t>(status.st_ctim.tv_sec);
    modificationTime = static_cast<std::int32_t>(status.st_mtim.tv_sec);
    return TRUE;
}
