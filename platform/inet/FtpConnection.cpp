// FTP connections and folder searches. A connection logs in when it is made
// and keeps its control connection in its own transfer, so a search reuses
// the login. A search reads the folder's listing only as far as its caller
// asks: the listing stands still once an entry it wants is found, so a
// server that lists without end holds neither memory nor the caller.
#include "platform/errors/WinError.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileFind.h"
#include "platform/inet/CurlTransfer.h"
#include "platform/inet/FtpListing.h"
#include "platform/inet/InternetSession.h"
#include "platform/text/Ascii.h"
#include "platform/text/Mbcs.h"
#include "platform/time/WinTime.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

namespace quibel_inet {

namespace {

// A listing line longer than this is no entry anyone asked for; it is
// skipped rather than held in memory.
constexpr std::size_t kLongestListingLine = 64 * 1024;

// A listing longer than this is given up: a real folder that large is far
// beyond anything a search here is for, and a hostile server could send
// lines that never name the entry sought for as long as it is let.
std::atomic<std::size_t> g_listingLimit {16 * 1024 * 1024};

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

class CFtpConnectionObject;

// A search: the listing it reads belongs to its connection, which reads
// on for it.
class CFtpFindObject : public CInternetObject
{
public:
    CFtpFindObject(InternetSettings settings, std::shared_ptr<CFtpConnectionObject> connection)
        : CInternetObject(InternetKind::FtpFind, std::move(settings))
        , m_connection(std::move(connection))
    {
    }

    CFtpConnectionObject& Connection() const { return *m_connection; }

protected:
    void WakeBlockedCall() override;

private:
    const std::shared_ptr<CFtpConnectionObject> m_connection;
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
    // Starts listing the folder of `searchFile` for `find`; 0 or the error.
    // A listing of another search that is still open refuses it.
    DWORD StartFind(const char* searchFile, const std::shared_ptr<CFtpFindObject>& find);
    // The next entry of `find`'s listing that its name asks for; 0,
    // ERROR_NO_MORE_FILES at the end, or the error that ended the listing.
    DWORD NextEntry(const CFtpFindObject& find, WIN32_FIND_DATAA& data);
    // Wakes a search blocked on the listing, so that it sees its handle
    // closed; the connection stays usable.
    void WakeSearch() { m_transfer.Wake(); }

protected:
    void WakeBlockedCall() override { m_transfer.Cancel(); }

private:
    static size_t OnListing(char* data, size_t size, size_t count, void* self);
    void TakeLine(std::string_view line);
    // Sets up a transfer of the URL path (a listing, or the login alone)
    // and starts it; 0 or the error.
    DWORD Begin(const std::string& urlPath, bool listing);
    // The listing is over, with `error` (0 when it simply ended).
    void EndListing(DWORD error);

    const std::string m_host;
    const INTERNET_PORT m_port;
    const std::string m_userName;
    const std::string m_password;
    CCurlTransfer m_transfer;

    // The search whose listing the transfer reads, if any.
    std::weak_ptr<CFtpFindObject> m_search;
    std::string m_pattern;
    std::string m_line;
    bool m_lineTooLong = false;
    std::int64_t m_now = 0;
    std::size_t m_listedBytes = 0;
    // Entries found and not yet handed out: the transfer pauses while there
    // are any.
    std::deque<WIN32_FIND_DATAA> m_found;
    bool m_paused = false;
    bool m_tooLong = false;
    bool m_ended = false;
    DWORD m_error = 0;
};

void CFtpFindObject::WakeBlockedCall()
{
    m_connection->WakeSearch();
}

size_t CFtpConnectionObject::OnListing(char* data, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<CFtpConnectionObject*>(self);
    const size_t length = size * count;
    connection->m_transfer.NoteActivity();
    // Left unread until the entries found so far are taken: libcurl hands
    // the same bytes again when the transfer goes on.
    if (!connection->m_found.empty()) {
        connection->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (length
        > g_listingLimit.load() - std::min(connection->m_listedBytes, g_listingLimit.load())) {
        connection->m_tooLong = true;
        connection->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    connection->m_listedBytes += length;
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
    if (!ParseFtpListLine(line, m_now, entry))
        return;
    if (m_pattern.empty()) {
        if (entry.name == "." || entry.name == "..")
            return;
    } else if (m_pattern.find_first_of("*?") != std::string::npos
            ? !MatchesWildcard(entry.name.c_str(), m_pattern.c_str())
            : entry.name != m_pattern) {
        return;
    }
    m_found.push_back(FindDataOf(entry));
}

DWORD CFtpConnectionObject::Begin(const std::string& urlPath, bool listing)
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
    m_transfer.LimitTime(settings.transferTimeLimit);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CFtpConnectionObject::OnListing);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    m_transfer.Start();
    return 0;
}

DWORD CFtpConnectionObject::LogIn()
{
    m_search.reset();
    DWORD error = Begin("/", false);
    if (!error)
        error = m_transfer.Drive([] { return false; }, Settings().dataReceiveTimeout);
    if (!error)
        error = m_transfer.ResultError();
    return error;
}

DWORD CFtpConnectionObject::StartFind(
    const char* searchFile, const std::shared_ptr<CFtpFindObject>& find)
{
    // One listing at a time on a connection, as long as its search is open.
    const std::shared_ptr<CFtpFindObject> open = m_search.lock();
    if (open && !open->IsClosed() && !m_ended)
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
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
    m_listedBytes = 0;
    m_found.clear();
    m_paused = false;
    m_tooLong = false;
    m_ended = false;
    m_error = 0;
    m_search = find;
    const DWORD error = Begin(FolderUrlPath(folder), true);
    if (error)
        EndListing(error);
    return error;
}

void CFtpConnectionObject::EndListing(DWORD error)
{
    if (!m_ended) {
        m_ended = true;
        m_error = error;
    }
    // A listing cut short leaves its transfer: libcurl gives up the control
    // connection of a transfer taken away unfinished, and the next search
    // logs in afresh.
    if (!m_transfer.IsFinished())
        m_transfer.Reset();
}

DWORD CFtpConnectionObject::NextEntry(const CFtpFindObject& find, WIN32_FIND_DATAA& data)
{
    if (m_search.lock().get() != &find)
        return ERROR_NO_MORE_FILES;
    const DWORD idleTimeout = Settings().dataReceiveTimeout;
    for (;;) {
        if (!m_found.empty()) {
            data = m_found.front();
            m_found.pop_front();
            return 0;
        }
        if (m_ended)
            return m_error ? m_error : ERROR_NO_MORE_FILES;
        if (m_tooLong) {
            EndListing(ERROR_FTP_LISTING_TOO_LONG);
            continue;
        }
        if (m_transfer.IsFinished()) {
            DWORD error = m_transfer.ResultError();
            if (!error && !m_line.empty() && !m_lineTooLong) {
                TakeLine(m_line); // a last line without a line end
                m_line.clear();
            }
            EndListing(error);
            continue;
        }
        if (m_paused) {
            m_paused = false;
            m_transfer.Resume();
        }
        const DWORD error = m_transfer.Drive(
            [this, &find] { return !m_found.empty() || m_paused || find.IsClosed(); }, idleTimeout);
        if (find.IsClosed())
            return ERROR_INTERNET_OPERATION_CANCELLED;
        if (error)
            EndListing(error);
    }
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
    std::shared_ptr<CFtpFindObject> find;
    try {
        find = std::make_shared<CFtpFindObject>(object->Settings(), object);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    WIN32_FIND_DATAA first;
    DWORD error;
    {
        std::lock_guard<std::mutex> lock(object->CallMutex());
        try {
            error = object->StartFind(searchFile, find);
            if (!error)
                error = object->NextEntry(*find, first);
        } catch (const std::bad_alloc&) {
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (error) {
        SetLastError(error);
        return nullptr;
    }
    HINTERNET handle = InsertInternetObject(find, connection);
    if (!handle) {
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return nullptr;
    }
    if (findData)
        *findData = first;
    return handle;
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
    CFtpConnectionObject& connection = object->Connection();
    DWORD error;
    {
        std::lock_guard<std::mutex> lock(connection.CallMutex());
        try {
            error = connection.NextEntry(*object, *static_cast<LPWIN32_FIND_DATAA>(findData));
        } catch (const std::bad_alloc&) {
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (error) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

void SetFtpListingLimitForTesting(std::size_t bytes)
{
    g_listingLimit.store(bytes);
}
