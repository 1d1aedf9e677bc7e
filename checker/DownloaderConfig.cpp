/*
 * Holds one page-save run's shared settings behind the settings lock. Each locked method takes the
 * lock for its own access alone, so a read and a later write are not one step. For that reason the
 * byte budget is checked and counted in a single TakeBytes call, and GetBytesLeft is only a hint.
 * Site checks compare URL text with each entry's prefix, and CQueuedUrls fills its own set from
 * the queue vector as it grows.
 */
#include "checker/DownloaderConfig.h"

#include "checker/WebPage.h"

#include <algorithm>

namespace {

bool BeginsWith(const CString& text, const CString& prefix)
{
    return !prefix.IsEmpty() && text.Str().compare(0, prefix.Str().size(), prefix.Str()) == 0;
}

} // namespace

CDownloaderConfig::~CDownloaderConfig() = default;

// A worker whose lock fails (a thread marked terminated) reads empty values
// and changes nothing.

CString CDownloaderConfig::GetFolder()
{
    CSingleLock guard(&lock);
    return guard.Lock() ? m_folder : CString();
}

void CDownloaderConfig::SetFolder(const CString& folder)
{
    CSingleLock guard(&lock);
    if (guard.Lock())
        m_folder = folder;
}

std::int32_t CDownloaderConfig::GetLevel()
{
    CSingleLock guard(&lock);
    return guard.Lock() ? m_level : 0;
}

void CDownloaderConfig::SetLevel(std::int32_t level)
{
    CSingleLock guard(&lock);
    if (guard.Lock())
        m_level = level;
}

BOOL CDownloaderConfig::IsFollowOffsiteLinks()
{
    CSingleLock guard(&lock);
    return guard.Lock() && m_followOffsiteLinks;
}

void CDownloaderConfig::SetFollowOffsiteLinks(BOOL follow)
{
    CSingleLock guard(&lock);
    if (guard.Lock())
        m_followOffsiteLinks = follow;
}

void CDownloaderConfig::AddSite(const SiteEntry& site)
{
    CSingleLock guard(&lock);
    if (guard.Lock())
        m_sites.push_back(site);
}

std::vector<SiteEntry> CDownloaderConfig::GetSites()
{
    CSingleLock guard(&lock);
    return guard.Lock() ? m_sites : std::vector<SiteEntry>();
}

BOOL CDownloaderConfig::IsOnSite(const CString& url)
{
    CSingleLock guard(&lock);
    if (!guard.Lock())
        return FALSE;
    // While no site has been added, the answer is FALSE.
    return std::any_of(m_sites.begin(), m_sites.end(),
        [&url](const SiteEntry& site) { return BeginsWith(url, site.prefix); });
}

void CDownloaderConfig::GetSiteCredentials(const CString& url, CString& user, CString& password)
{
    // Cleared before locking, so a failed lock or no matching site leaves both empty.
    user.Empty();
    password.Empty();
    CSingleLock guard(&lock);
    if (!guard.Lock())
        return;
    // The deepest folder wins: a start page below another's folder brings
    // its own credentials, whichever of the two a worker added first.
    const SiteEntry* best = nullptr;
    for (const SiteEntry& site : m_sites) {
        if (BeginsWith(url, site.prefix)
            && (!best || site.prefix.Str().size() > best->prefix.Str().size()))
            best = &site;
    }
    if (best) {
        user = best->user;
        password = best->password;
    }
}

std::size_t CDownloaderConfig::GetFileSizeLimit() const
{
    if (fileSizeLimit < 0)
        return 0;
    // With the default 0x7FFFFFFF the result is kMaxFileSize.
    return std::min(static_cast<std::size_t>(fileSizeLimit), kMaxFileSize);
}

std::uint64_t CDownloaderConfig::GetBytesLeft()
{
    CSingleLock guard(&lock);
    if (!guard.Lock() || m_bytesTaken >= byteLimit)
        return 0;
    return byteLimit - m_bytesTaken;
}

BOOL CDownloaderConfig::TakeBytes(std::uint64_t bytes)
{
    CSingleLock guard(&lock);
    // Comparing with what is left, instead of adding, keeps the sum from wrapping. With byteLimit
    // 1000 and 900 taken, 100 bytes fit and the next byte does not.
    if (!guard.Lock() || m_bytesTaken > byteLimit || bytes > byteLimit - m_bytesTaken)
        return FALSE;
    m_bytesTaken += bytes;
    return TRUE;
}

BOOL CDownloaderConfig::NoteBoundReached(RunBound bound)
{
    CSingleLock guard(&lock);
    if (!guard.Lock())
        return FALSE;
    BOOL& reached = bound == RunBound::Jobs ? m_jobBoundReached : m_byteBoundReached;
    // The flag stays set, so later calls for the same bound give FALSE, while the other bound
    // keeps its own flag.
    const BOOL first = !reached;
    reached = TRUE;
    return first;
}

BOOL CQueuedUrls::IsQueued(const std::vector<CWebPage*>& jobs, const CString& url)
{
    // Only jobs from m_seen on are read, so the vector must only grow at its end. With 3 seen and
    // 5 queued, indices 3 and 4 are added.
    for (; m_seen < jobs.size(); ++m_seen)
        m_urls.insert(jobs[m_seen]->url.Str());
    return m_urls.count(url.Str()) != 0;
}
