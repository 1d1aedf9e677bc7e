/*
 * Asks DDE services in turn for the active browser window and splits the answer into URL, title
 * and window name. CopyField and SkipSeparators walk one byte string with a shared position: a
 * field is copied up to a double quote, then the quotes and commas after it are skipped.
 * ParseWindowInfo lets the title lookup replace the browser's title. CBrowserDDE keeps the service
 * list, the lookup and the timeout, and GetActiveWindowInfo returns the first reply it gets.
 */
#include "shell/BrowserDDE.h"

#include "platform/text/Mbcs.h"
#include "shell/DdeRequest.h"

#include <cstring>
#include <string>

namespace {

// Copies one field from `pos` up to the next double quote or the end.
CString CopyField(const std::string& text, std::size_t& pos)
{
    std::string field;
    while (pos < text.size() && text[pos] != '"') {
        // The byte after a backslash skips the quote test and is copied below even when it is a
        // quote, so \" puts a quote in the field.
        if (text[pos] == '\\') {
            // The protected character is copied as it stands.
            ++pos;
            if (pos >= text.size())
                break;
        }
        const unsigned char ch = static_cast<unsigned char>(text[pos]);
        // A two-byte character is copied as a pair, so a second byte equal to a backslash is never
        // taken as an escape.
        if (IsCp932LeadByte(ch)) {
            // A lead byte without its second byte ends the field.
            if (pos + 1 >= text.size()) {
                pos = text.size();
                break;
            }
            field.append(text, pos, 2);
            pos += 2;
        } else {
            field.push_back(text[pos]);
            ++pos;
        }
    }
    return CString(field);
}

// Stops at the first byte that is neither a quote nor a comma, which is the start of the next
// field.
void SkipSeparators(const std::string& text, std::size_t& pos)
{
    while (pos < text.size() && (text[pos] == '"' || text[pos] == ','))
        ++pos;
}

} // namespace

void SplitWindowInfoReply(const CString& reply, CString& field1, CString& field2, CString& field3)
{
    const std::string text = reply.Str();
    std::size_t pos = 0;
    // Only one leading quote is stepped over; for "a","b","c" field1 starts at byte 1, CopyField
    // stops at the quote at byte 2, and SkipSeparators moves to b at byte 5.
    if (pos < text.size() && text[pos] == '"')
        ++pos;
    field1 = CopyField(text, pos);
    SkipSeparators(text, pos);
    field2 = CopyField(text, pos);
    SkipSeparators(text, pos);
    field3 = CopyField(text, pos);
}

BrowserWindowInfo ParseWindowInfo(const CString& reply, const BrowserTitleLookup& titleLookup)
{
    BrowserWindowInfo info;
    SplitWindowInfoReply(reply, info.url, info.title, info.windowName);
    if (titleLookup) {
        const CString title = titleLookup(info.url);
        if (!title.IsEmpty())
            info.title = title;
    }
    return info;
}

const char* const CBrowserDDE::kTopic = "WWW_GetWindowInfo";
const char* const CBrowserDDE::kItem = "0xFFFFFFFF";

CBrowserDDE::CBrowserDDE(CStringVector services, BrowserTitleLookup titleLookup, DWORD timeout)
    : m_services(std::move(services))
    , m_titleLookup(std::move(titleLookup))
    , m_timeout(timeout)
{
}

BOOL CBrowserDDE::GetActiveWindowInfo(BrowserWindowInfo& info) const
{
    for (const CString& service : m_services) {
        // Reset before each service, so a failed service leaves nothing behind from the one
        // before.
        info = BrowserWindowInfo();
        std::string reply;
        if (!DdeRequest(service, kTopic, kItem, reply, m_timeout))
            continue;
        // The reply is a text up to its first zero byte.
        const CString text(reply.data(), static_cast<int>(strnlen(reply.data(), reply.size())));
        info = ParseWindowInfo(text, m_titleLookup);
        return TRUE;
    }
    return FALSE;
}

BOOL QueryBrowserWindowInfoByDde(const CStringVector& services, CString& url, CString& title)
{
    BrowserWindowInfo info;
    // A temporary object with the default title lookup and timeout.
    if (!CBrowserDDE(services).GetActiveWindowInfo(info))
        return FALSE;
    url = info.url;
    title = info.title;
    return TRUE;
}
