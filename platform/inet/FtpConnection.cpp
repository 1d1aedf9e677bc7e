// FTP connections and folder searches. A connection logs in when it is made
// and keeps its control connection in its own transfer, so a search reuses
// the login; a search lists the folder and keeps the entries it asked for.
#include "platform/Ascii.h"
#include "platform/FileApi.h"
#include "platform/FileFind.h"
#include "platform/Mbcs.h"
#include "platform/WinError.h"
#include "platform/WinTime.h"
#include "platform/inet/CurlTransfer.h"
#include "platform/inet/FtpListing.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/InternetSession.h"

#include <cstring>
#include <new>
#include <vector>

namespace quibel_inet {

namespace {

// A listing line longer than this is no entry anyone asked for; it is
// skipped rather than held in memory.
constexpr std::size_t kLongestListingLine = 64 * 1024;

bool IsUnreserved(char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The URL path that makes libcurl change to `folder` (ending in '/', or
// empty for the login folder) and list it. libcurl decodes the path before
// it sends it, so every other byte is escaped; a leading "/" becomes "%2F",
// which tells it the folder is absolute on the server.
std::string FolderUrlPath(const std::string& folder)
{
    std::string path = "/";
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const char c = folder[i];
        if (IsUnreserved(c) || (c == '/' && i > 0))
            path += c;
        else
            AppendHexEscape(path, static_cast<unsigned char>(c));
    }
    return path;
}

WIN32_FIND_DATAA FindDataOf(const FtpListingEntry& entry)
{
    WIN32_FIND_DATAA data = {};
    data.dwFileAttributes = entry.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data.ftLastWriteTime = FileTimeFromUnixTime(entry.time);
    data.ftCreationTime = data.ftLastWriteTime;
    data.ftLastAccessTime = data.ftLastWriteTime;
    data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
    CopyWholeCharacters(entry.name, data.cFileName, sizeof data.cFileName);
    return data;
}

class CFtpFindObject : public CInternetObject
{
public:
    CFtpFindObject(InternetSettings settings, std::vector<WIN32_FIND_DATAA> entries)
        : CInternetObject(InternetKind::FtpFind, std::move(settings))
        , m_entries(std::move(entries))
    {
    }

    BOOL Next(WIN32_FIND_DATAA& data)
    {
        if (m_next >= m_entries.size()) {
            SetLastError(ERROR_NO_MORE_FILES);
            return FALSE;
        }
        data = m_entries[m_next++];
        return TRUE;
    }

private:
    std::vector<WIN32_FIND_DATAA> m_entries;
    std::size_t m_next = 0;
};

class CFtpConnectionObject : public CInternetObject
{
public:
    CFtpConnectionObject(InternetSettings settings, std::string host, INTERNET_PORT port,
        std::string userName, std::string password)
        : CInternetObject(InternetKind::FtpConnection, std::move(settings))
        , m_host(std::move(host))
        , m_port(port)
        , m_userName(std::move(userName))
        , m_password(std::move(password))
    {
    }

    // 0 or the error that made the login fail.
    DWORD LogIn();
    // The entries of the listing that `searchFile` names; 0 or the error.
    DWORD Find(const char* searchFile, std::vector<WIN32_FIND_DATAA>& found);

protected:
    void WakeBlockedCall() override { m_transfer.Cancel(); }

private:
    static size_t OnListing(char* data, size_t size, size_t count, void* self);
    void TakeLine(std::string_view line);
    DWORD Run(const std::string& urlPath, bool listing);

    const std::string m_host;
    const INTERNET_PORT m_port;
    const std::string m_userName;
    const std::string m_password;
    CCurlTransfer m_transfer;

    // The search under way.
    std::string m_pattern;
    std::string m_line;
    bool m_lineTooLong = false;
    std::int64_t m_now = 0;
    std::vector<WIN32_FIND_DATAA>* m_found = nullptr;
};

size_t CFtpConnectionObject::OnListing(char* data, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<CFtpConnectionObject*>(self);
    const size_t length = size * count;
    connection->m_transfer.NoteActivity();
    for (size_t i = 0; i < length; ++i) {
        if (data[i] == '\n') {
            if (!connection->m_lineTooLong)
                connection->TakeLine(connection->m_line);
            connection->m_line.clear();
            connection->m_lineTooLong = false;
        } else if (connection->m_line.size() < kLongestListingLine) {
            connection->m_line += data[i];
        } else {
            connection->m_lineTooLong = true;
        }
    }
    return length;
}

void CFtpConnectionObject::TakeLine(std::string_view line)
{
    FtpListingEntry entry;
    if (!m_found || !ParseFtpListLine(line, m_now, entry))
        return;
    if (m_pattern.empty()) {
        if (entry.name == "." || entry.name == "..")
            return;
    } else if (m_pattern.find_first_of("*?") != std::string::npos
            ? !MatchesWildcard(entry.name.c_str(), m_pattern.c_str())
            : entry.name != m_pattern) {
        return;
    }
    m_found->push_back(FindDataOf(entry));
}

DWORD CFtpConnectionObject::Run(const std::string& urlPath, bool listing)
{
    const InternetSettings settings = Settings();
    std::string url;
    if (!CCurlTransfer::MakeUrl("ftp", m_host, m_port, urlPath, url))
        return ERROR_INTERNET_INVALID_URL;
    m_transfer.Reset();
    CURL* easy = m_transfer.Easy();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    // Without a user name libcurl logs in anonymously.
    if (!m_userName.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_userName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_password.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(easy, CURLOPT_NOBODY, listing ? 0L : 1L);
    const DWORD connectTimeout
        = settings.connectTimeout == 0xFFFFFFFF ? 0 : settings.connectTimeout;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout));
    // Each answer on the control connection gets the receive time-out.
    const DWORD receiveTimeout = settings.receiveTimeout;
    if (receiveTimeout != 0 && receiveTimeout != 0xFFFFFFFF)
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
            static_cast<long>((receiveTimeout + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CFtpConnectionObject::OnListing);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    m_transfer.Start();
    const DWORD error = m_transfer.Drive([] { return false; }, settings.dataReceiveTimeout);
    if (error)
        return error;
    return InternetErrorFromCurl(m_transfer.Result(), easy);
}

DWORD CFtpConnectionObject::LogIn()
{
    return Run("/", false);
}

DWORD CFtpConnectionObject::Find(const char* searchFile, std::vector<WIN32_FIND_DATAA>& found)
{
    const std::string path = searchFile ? searchFile : "";
    const std::size_t slash = path.rfind('/');
    const std::string folder
        = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    m_pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (m_pattern == "*.*")
        m_pattern.clear();
    m_line.clear();
    m_lineTooLong = false;
    m_now = Time64();
    m_found = &found;
    DWORD error = Run(FolderUrlPath(folder), true);
    if (!error && !m_line.empty() && !m_lineTooLong)
        TakeLine(m_line); // a last line without a line end
    m_found = nullptr;
    if (!error && found.empty())
        error = ERROR_NO_MORE_FILES;
    return error;
}

} // namespace

HINTERNET ConnectFtpServer(const std::shared_ptr<CSessionObject>& session, HINTERNET sessionHandle,
    const std::string& host, INTERNET_PORT port, const char* userName, const char* password)
{
    std::shared_ptr<CFtpConnectionObject> connection;
    try {
        connection = std::make_shared<CFtpConnectionObject>(session->Settings(), host, port,
            userName ? userName : "", userName && *userName && password ? password : "");
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // In the table before it logs in, so that closing the session cancels
    // the login.
    HINTERNET handle = InsertInternetObject(connection, sessionHandle);
    if (!handle) {
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return nullptr;
    }
    DWORD error;
    {
        std::lock_guard<std::mutex> lock(connection->CallMutex());
        error = connection->LogIn();
    }
    if (error) {
        CloseInternetObject(handle);
        SetLastError(error);
        return nullptr;
    }
    return handle;
}

} // namespace quibel_inet

using namespace quibel_inet;

HINTERNET FtpFindFirstFileA(HINTERNET connection, LPCSTR searchFile, LPWIN32_FIND_DATAA findData,
    DWORD /*flags*/, DWORD_PTR /*context*/)
{
    auto object = LookupInternet<CFtpConnectionObject>(connection, {InternetKind::FtpConnection});
    if (!object)
        return nullptr;
    std::vector<WIN32_FIND_DATAA> found;
    DWORD error;
    {
        std::lock_guard<std::mutex> lock(object->CallMutex());
        try {
            error = object->Find(searchFile, found);
        } catch (const std::bad_alloc&) {
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (error) {
        SetLastError(error);
        return nullptr;
    }
    try {
        auto find = std::make_shared<CFtpFindObject>(object->Settings(), std::move(found));
        WIN32_FIND_DATAA first;
        find->Next(first);
        HINTERNET handle = InsertInternetObject(std::move(find), connection);
        if (!handle) {
            SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
            return nullptr;
        }
        if (findData)
            *findData = first;
        return handle;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL InternetFindNextFileA(HINTERNET find, LPVOID findData)
{
    auto object = LookupInternet<CFtpFindObject>(find, {InternetKind::FtpFind});
    if (!object)
        return FALSE;
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(object->CallMutex());
    return object->Next(*static_cast<LPWIN32_FIND_DATAA>(findData));
}
