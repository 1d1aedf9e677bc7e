#include "model/HtmlClipboard.h"

#include "foundation/ClipboardAccess.h"
#include "foundation/StringUtils.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "platform/text/Numbers.h"

#include <cstring>
#include <stdexcept>
#include <string>

BOOL ReadHtmlClipboard(CString& url, CString& html)
{
    url.Empty();
    html.Empty();
    CClipboardAccess clipboard;
    try {
        clipboard.Open(FALSE);
    } catch (const std::runtime_error&) {
        return FALSE;
    }
    // Read up to the first zero byte and never past the block, which
    // another program may have put there without a terminator.
    CString text = clipboard.GetText(RegisterClipboardFormatA("HTML Format"));
    clipboard.Close();
    url = GetHtmlSourceURL(text);
    html = GetHtmlFromStartHTML(text);
    return !url.IsEmpty() && !html.IsEmpty() ? TRUE : FALSE;
}

namespace {

// The trimmed value after the first occurrence of the key, up to the end of
// its line. The block is UTF-8, which the code page 932 text functions
// misread: a UTF-8 byte followed by CR reads as one double-byte character,
// and the value would keep its line break.
CString HeaderValue(const CString& text, const char* key)
{
    const std::string& bytes = text.Str();
    std::size_t start = bytes.find(key);
    if (start == std::string::npos)
        return CString();
    start += std::strlen(key);
    std::size_t end = bytes.find_first_of("\r\n", start);
    std::string value = bytes.substr(start, end == std::string::npos ? end : end - start);
    TrimSpacesAndTabs(value);
    return CString(value);
}

} // namespace

CString GetHtmlSourceURL(const CString& text)
{
    return HeaderValue(text, "SourceURL:");
}

CString GetHtmlFromStartHTML(const CString& text)
{
    CString value = HeaderValue(text, "StartHTML:");
    if (value.IsEmpty())
        return CString();
    std::int32_t offset = WinAtoi(value);
    if (offset < 0 || offset >= text.GetLength())
        return CString();
    return text.Mid(offset);
}
