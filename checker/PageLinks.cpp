// The page's list of link records (PageLinks.h).
#include "checker/PageLinks.h"

#include "foundation/UrlUtils.h"

#include <utility>

void CPageLinks::Add(LinkRecord record)
{
    // The key is the kind, a space and the absolute URL, so a repeat of both is dropped and the
    // first record stays.
    if (!m_recorded.insert(std::to_string(record.kind) + ' ' + record.absoluteUrl.Str()).second)
        return;
    // A later "a.html#x" after a fetching "a.html" is kept, but without fetch.
    if (record.fetch && !m_fetched.insert(RemoveUrlFragment(record.absoluteUrl).Str()).second)
        record.fetch = FALSE;
    m_records.push_back(std::move(record));
}

std::vector<LinkRecord> CPageLinks::Take()
{
    // Both sets are cleared with the list, so the next page's records start fresh.
    m_recorded.clear();
    m_fetched.clear();
    return std::exchange(m_records, std::vector<LinkRecord>());
}
