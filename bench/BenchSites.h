// The sites the network benchmarks measure against, shared by the site
// server (which serves them, in a process of its own) and the benchmarks
// (which know their addresses and what a run must ask of them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace benchsite {

// The link-check site: addresses with the mix of a real collection. Of every
// ten, seven answer 200, one 404, one 500 and one 301 to a page answering
// 200.
constexpr int kLinkAddresses = 2000;

enum class LinkKind
{
    Ok,
    Missing,
    Broken,
    Moved,
};

inline LinkKind KindOfLink(int index)
{
    switch (index % 10) {
    case 7:
        return LinkKind::Missing;
    case 8:
        return LinkKind::Broken;
    case 9:
        return LinkKind::Moved;
    default:
        return LinkKind::Ok;
    }
}

inline std::string LinkPath(int index)
{
    return "/page/" + std::to_string(index);
}

// Where the moved pages went.
constexpr char kMovedTarget[] = "/moved-here";

// The requests a link check of an address makes with the favorites' default
// check flags (HEAD and GET allowed, judged by date or size): a HEAD that
// settles the check, or a HEAD and then a GET where the HEAD failed, or the
// HEAD of the redirect and the HEAD of its target.
inline int RequestsOfLink(int index)
{
    return KindOfLink(index) == LinkKind::Ok ? 1 : 2;
}

// The page-save site: 200 pages at save level 2 (the start page, its ten
// section pages and every page they link). Every page has its own image and
// shares a style sheet (which imports another and names a background image),
// a script and a logo with the others; every page links back to the start
// page and to its neighbours, so most page links are met again and again.
constexpr int kSections = 10;
constexpr int kLeaves = 189; // with the start page and the sections: 200 pages

inline std::string SectionPath(int section)
{
    return "/s" + std::to_string(section) + "/index.html";
}

inline std::string LeafPath(int leaf)
{
    return "/s" + std::to_string(leaf % kSections) + "/p" + std::to_string(leaf) + ".html";
}

constexpr char kStartPath[] = "/index.html";

// Every page of the site, the start page first.
inline std::vector<std::string> SitePages()
{
    std::vector<std::string> pages = {kStartPath};
    for (int s = 0; s < kSections; ++s)
        pages.push_back(SectionPath(s));
    for (int leaf = 0; leaf < kLeaves; ++leaf)
        pages.push_back(LeafPath(leaf));
    return pages;
}

// The large-page site: pages of about 60 MB of UTF-8, each with a link to
// rewrite: Japanese text, Latin text with accented letters (which Shift_JIS
// lacks), plain ASCII text, and characters that Shift_JIS lacks alone
// (U+0101), whose converted form would be far over the per-file cap. Two
// start pages frame three of them (inline frames): the first the three that
// are saved, the second the first two and the one that must be refused.
constexpr int kLargePages = 4;
constexpr std::size_t kLargePageBytes = 60'000'000;

inline std::string LargePagePath(int page)
{
    return "/large/p" + std::to_string(page) + ".html";
}

constexpr char kLargeSavedFramesPath[] = "/large/saved.html";
constexpr char kLargeRefusedFramePath[] = "/large/refused.html";

// Three more of about 60 MB framed by one start page each: UTF-8 pages made
// of one image link written again and again (every link the same image),
// and Shift_JIS pages, which are saved without a conversion.
constexpr int kLargeFramedPages = 3;

inline std::string LinkDensePagePath(int page)
{
    return "/large/links" + std::to_string(page) + ".html";
}

inline std::string ShiftJisPagePath(int page)
{
    return "/large/sjis" + std::to_string(page) + ".html";
}

constexpr char kLinkDenseFramesPath[] = "/large/links.html";
constexpr char kShiftJisFramesPath[] = "/large/sjis.html";

// Answers how many requests and connections the server has had so far, as
// "<requests> <connections>", itself not counted.
constexpr char kStatsPath[] = "/stats";

} // namespace benchsite
