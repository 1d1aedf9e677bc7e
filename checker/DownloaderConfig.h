// The settings of one page-save run: where pages are saved, how far links are
// followed, what becomes of the links that are not followed, and the sites
// whose pages the run may follow and send credentials to. The run's workers
// read the folder, the level, the off-site flag and the site list, and add
// to the site list, while the run goes on: those go through the lock of the
// run settings, each access on its own. The other fields are set before the
// run starts and only read after.
#pragma once

#include "checker/CheckerConfig.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

class CWebPage;

// What becomes of a link that is not downloaded.
enum LinkConversion : std::int32_t
{
    LINKCONVERSION_NONE = 0,
    LINKCONVERSION_ABSOLUTE = 1,
    // To where the target would be saved.
    LINKCONVERSION_RELATIVE = 2,
};

// A start page's folder: page links below it may be followed, and every page
// below it is fetched with the start page's user and password.
struct SiteEntry
{
    CString prefix;
    CString user;
    CString password;
};

// The URLs of a run's jobs, so that a linked page already queued is found
// at once however long the run. It is kept beside the run's queue and used
// only under the queue's lock: before it answers it takes in the jobs
// queued since it last looked, start pages included.
class CQueuedUrls
{
public:
    BOOL IsQueued(const std::vector<CWebPage*>& jobs, const CString& url);

private:
    std::unordered_set<std::string> m_urls;
    std::size_t m_seen = 0;
};

// What a run stops at.
enum class RunBound
{
    Jobs,
    Bytes,
};

class CDownloaderConfig : public CCheckerConfig
{
public:
    // No page or resource is saved whole beyond this size, whatever the
    // settings allow: every worker holds a whole file in memory.
    static constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;
    // The bounds of a run unless the settings give others.
    static constexpr std::int32_t kDefaultJobLimit = 10000;
    static constexpr std::uint64_t kDefaultByteLimit = 1024ull * 1024 * 1024;

    CDownloaderConfig() = default;
    ~CDownloaderConfig() override;

    // The save folder, ending in the path separator; empty when none is set.
    CString GetFolder();
    void SetFolder(const CString& folder);
    // How many steps of page links are followed; 0 saves the given pages
    // (with their resources) only.
    std::int32_t GetLevel();
    void SetLevel(std::int32_t level);
    BOOL IsFollowOffsiteLinks();
    void SetFollowOffsiteLinks(BOOL follow);

    void AddSite(const SiteEntry& site);
    std::vector<SiteEntry> GetSites();
    // TRUE when the URL begins with the prefix of some site.
    BOOL IsOnSite(const CString& url);
    // The user and password of the site with the longest prefix that begins
    // the URL (the first of those when two are as long); two empty texts
    // when none does.
    void GetSiteCredentials(const CString& url, CString& user, CString& password);

    // The largest page or resource saved: the configured size, at most
    // kMaxFileSize.
    std::size_t GetFileSizeLimit() const;

    // What the run may still write to disk (0 once byteLimit is reached).
    std::uint64_t GetBytesLeft();
    // Counts bytes about to be written against byteLimit; FALSE, with
    // nothing counted, when they do not fit in what is left.
    BOOL TakeBytes(std::uint64_t bytes);
    // TRUE only the first time a bound is reached in the run, so that the
    // log tells it once.
    BOOL NoteBoundReached(RunBound bound);

    // Used under the queue's lock, not this settings lock.
    CQueuedUrls queuedUrls;

    // Set before the run.
    std::int32_t linkConversion = LINKCONVERSION_ABSOLUTE;
    BOOL useBrowserCache = TRUE;
    // Bytes; 0x7FFFFFFF by default, so kMaxFileSize rules.
    std::int32_t fileSizeLimit = 0x7FFFFFFF;
    // The most jobs the run holds, start pages included, and the most bytes
    // it writes in all: a page that links to new pages on every level
    // would otherwise fill the queue, the memory and the disk.
    std::int32_t jobLimit = kDefaultJobLimit;
    std::uint64_t byteLimit = kDefaultByteLimit;

private:
    // Under the lock of the run settings.
    CString m_folder;
    std::int32_t m_level = 0;
    BOOL m_followOffsiteLinks = FALSE;
    std::vector<SiteEntry> m_sites;
    std::uint64_t m_bytesTaken = 0;
    BOOL m_jobBoundReached = FALSE;
    BOOL m_byteBoundReached = FALSE;
};
