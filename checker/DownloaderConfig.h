// The settings of one page-save run: where pages are saved, how far links are
// followed, what becomes of the links that are not followed, and the sites
// whose pages the run may follow and send credentials to. The run's workers
// read the folder, the level, the off-site flag and the site list, and add
// to the site list, while the run goes on: those go through the lock of the
// run settings, each access on its own. The other fields are set before the
// run starts and only read after.
#pragma once

#include "checker/CheckerConfig.h"
#include "platform/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

class CDownloaderConfig : public CCheckerConfig
{
public:
    // No page or resource is saved whole beyond this size, whatever the
    // settings allow: every worker holds a whole file in memory.
    static constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;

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

    // Set before the run.
    std::int32_t linkConversion = LINKCONVERSION_ABSOLUTE;
    BOOL useBrowserCache = TRUE;
    // Bytes; 0x7FFFFFFF by default, so kMaxFileSize rules.
    std::int32_t fileSizeLimit = 0x7FFFFFFF;

private:
    // Under the lock of the run settings.
    CString m_folder;
    std::int32_t m_level = 0;
    BOOL m_followOffsiteLinks = FALSE;
    std::vector<SiteEntry> m_sites;
};
