// The folders and bookmarks of a bookmark file, from their tags' attributes
// and titles into the builder, with the texts' characters that were lost
// counted. Where a title ends is the tag stream's to say; the dates and
// entities are read by BookmarkDates.cpp and BookmarkEntities.cpp.
#include "Tranvek/netscape/BookmarkTagReader.h"

#include "Tranvek/netscape/BookmarkEntities.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace bookmark_reading;

namespace {

// A title as one line: each line break, with the blanks around it, one space.
std::string JoinedLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        while (!out.empty() && IsSpaceOrTab(out.back()))
            out.pop_back();
        while (i + 1 < text.size() && IsBlank(text[i + 1]))
            ++i;
        out.push_back(' ');
    }
    return out;
}

// An address as browsers take it: line breaks and tabs inside it are no
// part of it.
std::string WithoutLineBreaksAndTabs(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n' && c != '\t')
            out.push_back(c);
    }
    return out;
}

// A byte below 0x0E, where tab, LF and CR lie, eight bytes at a time: the
// addresses and titles looked at hold none.
bool HasControlByte(std::string_view text)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word - kOnes * 0x0E) & ~word & kHighs)
            return true;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x0E)
            return true;
    }
    return false;
}

// Byte loops: find_first_of searches its set once for each byte of the text.
bool HasLineBreak(std::string_view text)
{
    return HasControlByte(text)
        && std::any_of(text.begin(), text.end(), [](char c) { return IsOf(c, kLineBreak); });
}

bool HasLineBreakOrTab(std::string_view text)
{
    return HasControlByte(text)
        && std::any_of(text.begin(), text.end(), [](char c) { return IsOf(c, kBreakOrTab); });
}

} // namespace

void CBookmarkParser::CReader::NewItem(Mode mode)
{
    m_mode = mode;
    m_described = false;
    m_commentLost = false;
}

std::size_t CBookmarkParser::CReader::HandleFolder(std::size_t pos)
{
    bool folded = false;
    std::string_view addDate;
    std::string_view name;
    const std::size_t from
        = ReadTagAt(pos, name, [&](std::string_view attribute, std::string_view value) {
              if (EqualsNoCase(attribute, "FOLDED"))
                  folded = true;
              else if (EqualsNoCase(attribute, "ADD_DATE"))
                  addDate = value;
          });
    std::size_t end = from;
    const std::size_t next = ReadTitle(from, "/H3", end);
    bool lost = false;
    const CString title = TitleOf(from, end, lost);
    if (folded)
        m_builder.OpenFoldedFolder(ParseBookmarkDate(addDate), title);
    else
        m_builder.OpenFolder(ParseBookmarkDate(addDate), title);
    ++m_summary.folders;
    if (lost)
        ++m_summary.lostTitles;
    NewItem(Mode::AfterFolder);
    return next;
}

std::size_t CBookmarkParser::CReader::HandleAnchor(std::size_t pos)
{
    bool hasHref = false;
    std::string_view href, addDate, lastVisit, lastModified;
    std::string_view name;
    const std::size_t from
        = ReadTagAt(pos, name, [&](std::string_view attribute, std::string_view value) {
              if (EqualsNoCase(attribute, "HREF")) {
                  // The first of a repeated attribute counts, as in HTML.
                  if (!hasHref)
                      href = value;
                  hasHref = true;
              } else if (EqualsNoCase(attribute, "ADD_DATE")) {
                  addDate = value;
              } else if (EqualsNoCase(attribute, "LAST_VISIT")) {
                  lastVisit = value;
              } else if (EqualsNoCase(attribute, "LAST_MODIFIED")) {
                  lastModified = value;
              }
          });
    // An anchor without an address (a named place) is no bookmark; one
    // whose address is empty is, and keeps its empty address.
    if (!hasHref)
        return from;
    ++m_summary.anchors;
    const std::size_t hrefBegin = static_cast<std::size_t>(href.data() - m_text.data());
    bool urlLost = false;
    // Into texts kept from bookmark to bookmark: their memory is taken once.
    if (!HasLineBreakOrTab(href))
        TextInto(m_url, href, hrefBegin, hrefBegin + href.size(), urlLost);
    else
        TextInto(
            m_url, WithoutLineBreaksAndTabs(href), hrefBegin, hrefBegin + href.size(), urlLost);
    std::size_t end = from;
    const std::size_t next = ReadTitle(from, "/A", end);
    bool titleLost = false;
    TitleInto(m_title, from, end, titleLost);
    m_builder.AddURL(m_url, ParseBookmarkDate(addDate), ParseBookmarkDate(lastVisit),
        ParseBookmarkDate(lastModified), m_title);
    ++m_summary.bookmarks;
    if (urlLost)
        ++m_summary.lostUrls;
    if (titleLost)
        ++m_summary.lostTitles;
    NewItem(Mode::AfterBookmark);
    return next;
}

bool CBookmarkParser::CReader::LostIn(std::size_t begin, std::size_t end) const
{
    if (m_changedAt.empty())
        return false;
    const auto found = std::lower_bound(m_changedAt.begin(), m_changedAt.end(), begin);
    return found != m_changedAt.end() && *found < end;
}

CString CBookmarkParser::CReader::TitleOf(std::size_t from, std::size_t end, bool& lost) const
{
    CString out;
    TitleInto(out, from, end, lost);
    return out;
}

void CBookmarkParser::CReader::TitleInto(
    CString& out, std::size_t from, std::size_t end, bool& lost) const
{
    const std::string_view title = m_text.substr(from, end - from);
    if (HasLineBreak(title))
        TextInto(out, JoinedLine(title), from, end, lost);
    else
        TextInto(out, title, from, end, lost);
}

CString CBookmarkParser::CReader::TextOf(
    std::string_view text, std::size_t begin, std::size_t end, bool& lost) const
{
    CString out;
    TextInto(out, text, begin, end, lost);
    return out;
}

void CBookmarkParser::CReader::TextInto(
    CString& out, std::string_view text, std::size_t begin, std::size_t end, bool& lost) const
{
    lost = LostIn(begin, end);
    std::string& bytes = out.Str();
    bytes.clear();
    if (!m_parser.m_decodeEntities || text.find('&') == std::string_view::npos)
        bytes.assign(text);
    else
        AppendDecodedHtml(bytes, text, &lost);
}
