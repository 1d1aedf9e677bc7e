/*
 * Implements the generic WinINet entry points and hands HTTP and FTP work to the
 * connection-specific functions declared in InternetSession.h. InternetOpenA validates the access
 * type and builds a session whose proxy URL and bypass list are normalised once, so ProxyFor only
 * compares strings per request. Handle lookups keep the object alive for the call and set the last
 * error themselves, so failed lookups just return. A process-wide URL cache holds entries only
 * tests put there; each retrieved stream gets its own copy of the bytes, so reads never see later
 * edits to the cache.
 */
#include "platform/inet/WinInet.h"

#include "platform/errors/WinError.h"
#include "platform/files/FileFind.h"
#include "platform/inet/InternetSession.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

using namespace quibel_inet;

namespace {

// Guards g_trustedCertificates, which a test thread may set while request threads read it through
// TrustedCertificatesFile.
std::mutex g_trustMutex;
std::string g_trustedCertificates;

bool IsListSeparator(char c)
{
    return c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<std::string> SplitBypassList(const std::string& list)
{
    std::vector<std::string> entries;
    std::string entry;
    // The appended ';' flushes the last entry without a step after the loop, and the empty check
    // drops runs of separators: "a.com;; <local>" gives {"a.com", "<local>"}.
    for (char c : list + ";") {
        if (!IsListSeparator(c)) {
            entry += c;
        } else if (!entry.empty()) {
            entries.push_back(entry);
            entry.clear();
        }
    }
    return entries;
}

} // namespace

namespace quibel_inet {

CSessionObject::CSessionObject(
    std::string agent, bool useProxy, std::string proxy, std::string bypass)
    : CInternetObject(InternetKind::Session, InternetSettings())
    , m_agent(std::move(agent))
    , m_useProxy(useProxy)
    , m_proxy(std::move(proxy))
    , m_bypass(SplitBypassList(bypass))
{
    // A CERN proxy without a port listens on the HTTP port.
    if (m_useProxy && m_proxy.find("://") == std::string::npos) {
        const std::size_t colon = m_proxy.rfind(':');
        const std::size_t bracket = m_proxy.rfind(']');
        if (colon == std::string::npos || (bracket != std::string::npos && bracket > colon))
            m_proxy += ":80";
        m_proxy = "http://" + m_proxy;
    }
}

// Entries are tried in order and the first match sends the host direct: with "<local>", host
// "intranet" matches but "intranet.example" does not.
std::string CSessionObject::ProxyFor(const std::string& host) const
{
    if (!m_useProxy)
        return std::string();
    for (const std::string& entry : m_bypass) {
        if (entry == "<local>" ? host.find('.') == std::string::npos
                               : MatchesWildcard(host.c_str(), entry.c_str()) != FALSE)
            return std::string();
    }
    return m_proxy;
}

// Returns a copy taken under the lock, so a later test call cannot change the string a request is
// using.
std::string TrustedCertificatesFile()
{
    std::lock_guard<std::mutex> lock(g_trustMutex);
    return g_trustedCertificates;
}

} // namespace quibel_inet

HINTERNET InternetOpenA(
    LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags)
{
    if (flags & INTERNET_FLAG_ASYNC) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The proxy and bypass strings are ignored unless the access type is PROXY; both PRECONFIG
    // types go direct like DIRECT.
    const bool useProxy = accessType == INTERNET_OPEN_TYPE_PROXY;
    if (useProxy && (!proxy || !*proxy)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!useProxy && accessType != INTERNET_OPEN_TYPE_DIRECT
        && accessType != INTERNET_OPEN_TYPE_PRECONFIG
        && accessType != INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Allocation failure in the session or its bypass list becomes ERROR_NOT_ENOUGH_MEMORY rather
    // than an exception escaping this C-style call.
    try {
        auto session = std::make_shared<CSessionObject>(agent ? agent : "", useProxy,
            useProxy ? proxy : "", useProxy && proxyBypass ? proxyBypass : "");
        return InsertInternetObject(std::move(session), nullptr);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

HINTERNET InternetConnectA(HINTERNET session, LPCSTR serverName, INTERNET_PORT port,
    LPCSTR userName, LPCSTR password, DWORD service, DWORD flags, DWORD_PTR /*context*/)
{
    auto sessionObject = LookupInternet<CSessionObject>(session, {InternetKind::Session});
    if (!sessionObject)
        return nullptr;
    if (!serverName || !*serverName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (service) {
    case INTERNET_SERVICE_HTTP:
        // With no port given, INTERNET_FLAG_SECURE alone chooses between the HTTPS and HTTP
        // defaults.
        if (port == INTERNET_INVALID_PORT_NUMBER)
            port = (flags & INTERNET_FLAG_SECURE) ? INTERNET_DEFAULT_HTTPS_PORT
                                                  : INTERNET_DEFAULT_HTTP_PORT;
        return ConnectHttpServer(
            sessionObject, session, serverName, port, userName, password, flags);
    case INTERNET_SERVICE_FTP:
        if (port == INTERNET_INVALID_PORT_NUMBER)
            port = INTERNET_DEFAULT_FTP_PORT;
        return ConnectFtpServer(sessionObject, session, serverName, port, userName, password);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    // Every kind is accepted here; SetOption decides which options the handle's kind takes and
    // sets the last error.
    auto object = LookupInternetObject(handle,
        {InternetKind::Session, InternetKind::HttpConnection, InternetKind::FtpConnection,
            InternetKind::HttpRequest, InternetKind::FtpFind});
    return object ? object->SetOption(option, buffer, bufferLength) : FALSE;
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    // The last error is set here because the table's close only reports whether the handle was
    // open.
    if (!CloseInternetObject(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// No lookup is done here; checking the handle is left entirely to ReadHttpBody.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead)
{
    return ReadHttpBody(file, buffer, bytesToRead, bytesRead);
}

// There is no browser cache on this system: every look-up misses, unless a
// test has put an entry in place.
namespace {

struct CUrlCache
{
    std::mutex mutex;
    std::map<std::string, std::string> entries;
    // Open streams by handle value; each holds its own copy of the entry.
    std::map<std::uintptr_t, std::string> streams;
    // Handle values count up from a nonzero start, so no stream handle equals null, the failure
    // return of RetrieveUrlCacheEntryStreamA.
    std::uintptr_t nextStream = 0x5C000;
};

CUrlCache& UrlCache()
{
    // A function-local static is initialised once and thread-safely on first use.
    static CUrlCache cache;
    return cache;
}

} // namespace

HANDLE_CACHE_STREAM RetrieveUrlCacheEntryStreamA(LPCSTR urlName,
    LPINTERNET_CACHE_ENTRY_INFOA entryInfo, LPDWORD entryInfoSize, BOOL /*randomRead*/,
    DWORD /*reserved*/)
{
    CUrlCache& cache = UrlCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto entry = urlName ? cache.entries.find(urlName) : cache.entries.end();
    // A null size pointer is reported as a missing entry, since no size could be returned.
    if (entry == cache.entries.end() || !entryInfoSize) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // The record is followed by the URL it names, as the system packs it.
    const DWORD needed
        = static_cast<DWORD>(sizeof(INTERNET_CACHE_ENTRY_INFOA) + entry->first.size() + 1);
    // A URL of 10 characters needs sizeof(INTERNET_CACHE_ENTRY_INFOA) + 11 bytes; the caller
    // learns that size here and calls again.
    if (!entryInfo || *entryInfoSize < needed) {
        *entryInfoSize = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    *entryInfo = INTERNET_CACHE_ENTRY_INFOA {};
    entryInfo->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOA);
    // entryInfo + 1 points just past the record, still inside the caller's buffer because it holds
    // at least `needed` bytes.
    char* url = reinterpret_cast<char*>(entryInfo + 1);
    std::memcpy(url, entry->first.c_str(), entry->first.size() + 1);
    entryInfo->lpszSourceUrlName = url;
    const std::uint64_t size = entry->second.size();
    entryInfo->dwSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
    entryInfo->dwSizeHigh = static_cast<DWORD>(size >> 32);
    *entryInfoSize = needed;
    // The stream keeps its own copy of the bytes, so replacing or clearing the entry later does
    // not change what it reads.
    const std::uintptr_t stream = cache.nextStream++;
    cache.streams.emplace(stream, entry->second);
    return reinterpret_cast<HANDLE_CACHE_STREAM>(stream);
}

BOOL ReadUrlCacheEntryStream(
    HANDLE_CACHE_STREAM stream, DWORD location, LPVOID buffer, LPDWORD length, DWORD /*reserved*/)
{
    CUrlCache& cache = UrlCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto open = cache.streams.find(reinterpret_cast<std::uintptr_t>(stream));
    // A null buffer is accepted only with a zero length.
    if (open == cache.streams.end() || !length || (!buffer && *length > 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::string& bytes = open->second;
    // Both values are clamped, so a read past the end succeeds with zero bytes: for a 10-byte
    // entry, location 8 and length 5 give start 8, count 2 and *length 2.
    const std::size_t start = std::min<std::size_t>(location, bytes.size());
    const std::size_t count = std::min<std::size_t>(*length, bytes.size() - start);
    if (count > 0)
        std::memcpy(buffer, bytes.data() + start, count);
    *length = static_cast<DWORD>(count);
    return TRUE;
}

BOOL UnlockUrlCacheEntryStream(HANDLE_CACHE_STREAM stream, DWORD /*reserved*/)
{
    CUrlCache& cache = UrlCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Unlocking frees the stream's copy; a second unlock of the same handle fails.
    if (cache.streams.erase(reinterpret_cast<std::uintptr_t>(stream)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void SetUrlCacheEntryForTesting(const std::string& url, const std::string& bytes)
{
    CUrlCache& cache = UrlCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries[url] = bytes;
}

void ClearUrlCacheForTesting()
{
    CUrlCache& cache = UrlCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Open streams are left as they are and keep reading their copies until unlocked.
    cache.entries.clear();
}

void SetTrustedCertificatesForTesting(const std::string& pemFile)
{
    std::lock_guard<std::mutex> lock(g_trustMutex);
    // An empty name makes TrustedCertificatesFile return empty again, which selects the system's
    // certificates.
    g_trustedCertificates = pemFile;
}
