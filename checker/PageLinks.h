// The links of one page the save run rewrites: the kind of each link, the
// record the filter makes of it, and the page's list of records, where the
// page's links are told apart. A target the page names again (the same kind
// and absolute URL) keeps its first record, and each address to download
// (without its fragment) is fetched by the first record that leads there,
// however many links do: a page of millions of links to a few targets keeps
// a few records and makes a few jobs. Finding and rewriting the links is the
// filter's (HTMLFilter); making jobs of the records, and keeping each
// address once a run across pages, the worker's and its queue's.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// The kind of a link: which rule found it. It decides what becomes of the
// link and travels with the job made for it.
enum LinkKind : std::int32_t
{
    LINK_NONE = 0,
    LINK_ANCHOR = 1, // a href: a page link
    LINK_AREA = 2,
    LINK_IMAGE = 3,
    LINK_STYLESHEET = 4, // link href
    LINK_SCRIPT = 5,
    LINK_BODY_BACKGROUND = 6,
    LINK_IFRAME = 7,
    LINK_INPUT_IMAGE = 8,
    LINK_TABLE_BACKGROUND = 9,
    LINK_TH_BACKGROUND = 10,
    LINK_TR_BACKGROUND = 11,
    LINK_TD_BACKGROUND = 12,
    LINK_CSS_IMPORT = 13,
    LINK_CSS_BACKGROUND_IMAGE = 14,
};

struct LinkRecord
{
    std::int32_t kind = LINK_NONE;
    // The link resolved against the page, without user name or password.
    CString absoluteUrl;
    // What the saved page holds in place of the link.
    CString newLink;
    // Where the target is saved below the save folder (downloads only).
    CString localName;
    // A job fetches the target for this record: in a page's list, only the
    // first record of each address to download (without its fragment).
    BOOL fetch = FALSE;
};

// The records of one page, in the order their links were first met.
class CPageLinks
{
public:
    // Keeps the record unless one of the same kind and absolute URL is
    // kept; a record to download keeps `fetch` only when no kept record
    // fetches its address yet.
    void Add(LinkRecord record);
    std::size_t Size() const { return m_records.size(); }
    // The records, handed over: the list starts again empty.
    std::vector<LinkRecord> Take();

private:
    std::vector<LinkRecord> m_records;
    // The kind and absolute URL of each record.
    std::unordered_set<std::string> m_recorded;
    // The address without its fragment of each record that fetches.
    std::unordered_set<std::string> m_fetched;
};
