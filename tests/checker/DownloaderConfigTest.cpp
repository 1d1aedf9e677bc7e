// The sites of a page-save run: which start page's credentials a URL is
// fetched with, whatever order the workers added the sites in.
#include "checker/DownloaderConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DownloaderConfig, TheDeepestStartFolderGivesTheCredentials)
{
    const SiteEntry outer {"http://site.test/a/", "", ""};
    const SiteEntry inner {"http://site.test/a/private/", "me", "secret"};
    const SiteEntry sibling {"http://site.test/b/", "other", "pw"};
    // Each order a run's workers may add the start pages in.
    const std::vector<std::vector<SiteEntry>> orders = {
        {outer, inner, sibling},
        {inner, outer, sibling},
        {sibling, outer, inner},
    };
    const struct
    {
        const char* url;
        const char* user;
        const char* password;
    } cases[] = {
        {"http://site.test/a/private/page.html", "me", "secret"},
        {"http://site.test/a/private/deeper/img.gif", "me", "secret"},
        {"http://site.test/a/page.html", "", ""},
        {"http://site.test/a/privateer.html", "", ""},
        {"http://site.test/b/x.html", "other", "pw"},
        {"http://elsewhere.test/a/private/page.html", "", ""},
    };
    for (const std::vector<SiteEntry>& order : orders) {
        CDownloaderConfig settings;
        for (const SiteEntry& site : order)
            settings.AddSite(site);
        for (const auto& c : cases) {
            CString user = "stale";
            CString password = "stale";
            settings.GetSiteCredentials(c.url, user, password);
            EXPECT_EQ(user.Str(), c.user) << c.url << " first " << order[0].prefix.Str();
            EXPECT_EQ(password.Str(), c.password) << c.url << " first " << order[0].prefix.Str();
        }
    }
}

} // namespace
