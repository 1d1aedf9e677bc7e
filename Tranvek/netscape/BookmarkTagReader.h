// Internal to the bookmark reader: the walk over a file's text, one object
// for one read, whose work is shared by the files of its jobs: the tag
// stream and titles (BookmarkTagReader.cpp), folders and bookmarks handed to
// the builder (BookmarkItems.cpp), descriptions (BookmarkDescriptions.cpp).
// The searches it makes for every tag are defined here, so that each of
// them can be inlined where it is used.
#pragma once

#include "Tranvek/netscape/BookmarkParser.h"
#include "Tranvek/netscape/BookmarkTags.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

// One walk over a file's text, in code page 932, as a stream of tags.
class CBookmarkParser::CReader
{
public:
    CReader(
        CBookmarkParser& parser, std::string_view text, const std::vector<std::size_t>& changedAt)
        : m_parser(parser)
        , m_builder(*parser.m_builder)
        , m_text(text)
        , m_changedAt(changedAt)
        , m_summary(parser.m_summary)
    {
    }

    void Run();

private:
    enum class Mode
    {
        None,
        AfterFolder,
        AfterBookmark
    };

    // A search for one byte that remembers its last answer: the walk looks
    // for the same bytes again and again from places that only move on, and
    // a text with a quote or a comment that never closes must not be
    // searched to its end for each tag.
    struct CachedFind
    {
        std::size_t from = 1;
        std::size_t at = 0;
    };

    std::size_t Find(char c, std::size_t from);
    std::size_t FindTagStart(std::size_t from);
    std::size_t FindCommentEnd(std::size_t from);
    std::size_t LineEnd(std::size_t from) { return std::min(Find('\n', from), m_text.size()); }
    // Reads the tag at `pos` through its attributes; the position after it.
    template <typename OnAttribute>
    std::size_t ReadTagAt(std::size_t pos, std::string_view& name, OnAttribute onAttribute);
    std::size_t SkipTag(std::size_t pos);

    std::size_t HandleTag(std::size_t pos);
    // Description lines in text between tags; where the walk goes on.
    std::size_t HandleText(std::size_t from, std::size_t to);
    std::size_t HandleFolder(std::size_t pos);
    std::size_t HandleAnchor(std::size_t pos);
    std::size_t HandleDescription(std::size_t afterTag);
    // The text of a title from `from` to its closing tag: `end` is where the
    // text ends, the result where the walk goes on. A title whose closing
    // tag is missing ends with its line, or at the next item's tag.
    std::size_t ReadTitle(std::size_t from, std::string_view closing, std::size_t& end);
    // The first tag from `from` to `to` that ends a description; `to` when
    // there is none.
    std::size_t DescriptionEnd(std::size_t from, std::size_t to);

    // The program's text of a piece of the file, entities decoded where the
    // dialect has them; `lost` is set when it lost characters on the way.
    CString TextOf(std::string_view text, std::size_t begin, std::size_t end, bool& lost) const;
    // The same into `out`, replacing what it held.
    void TextInto(
        CString& out, std::string_view text, std::size_t begin, std::size_t end, bool& lost) const;
    bool LostIn(std::size_t begin, std::size_t end) const;
    void Describe(std::string_view text, std::size_t begin, std::size_t end, bool continued);
    // A title's text from `from` to `end`, on one line.
    CString TitleOf(std::size_t from, std::size_t end, bool& lost) const;
    void TitleInto(CString& out, std::size_t from, std::size_t end, bool& lost) const;
    void NewItem(Mode mode);

    // Tells the listeners of the steps the walk has passed on reaching `pos`.
    void ReportProgressAt(std::size_t pos);
    // One step, with `line` as its text (the last step's when it is null).
    void ReportStep(std::string_view line);

    CBookmarkParser& m_parser;
    CBookmarkBuilder& m_builder;
    const std::string_view m_text;
    const std::vector<std::size_t>& m_changedAt;
    CBookmarkReadSummary& m_summary;
    Mode m_mode = Mode::None;
    // A "<DT>" was the last tag: an H3 or A tag now is an item.
    bool m_afterItemTag = false;
    // The last item has description text; its lost characters are counted.
    bool m_described = false;
    bool m_commentLost = false;
    CachedFind m_finds[5];
    CachedFind m_commentEnd;

    int m_stepCount = 0;
    int m_step = 0;
    // 0 while each line is a step; else the bytes of a step.
    std::size_t m_stepBytes = 0;
    std::size_t m_nextLine = 0;
    CString m_progressText;
    // A bookmark's address and title.
    CString m_url;
    CString m_title;
};

inline std::size_t CBookmarkParser::CReader::Find(char c, std::size_t from)
{
    static constexpr char kSearched[] = {'<', '\n', '"', '\'', '>'};
    CachedFind& cache
        = m_finds[std::find(std::begin(kSearched), std::end(kSearched), c) - std::begin(kSearched)];
    if (cache.from <= from && from <= cache.at)
        return cache.at;
    cache.from = from;
    cache.at = from >= m_text.size() ? std::string_view::npos : m_text.find(c, from);
    return cache.at;
}

inline std::size_t CBookmarkParser::CReader::FindTagStart(std::size_t from)
{
    for (;;) {
        const std::size_t at = Find('<', from);
        if (at == std::string_view::npos || bookmark_reading::IsTagStart(m_text, at))
            return at;
        from = at + 1;
    }
}

inline std::size_t CBookmarkParser::CReader::FindCommentEnd(std::size_t from)
{
    if (!(m_commentEnd.from <= from && from <= m_commentEnd.at)) {
        m_commentEnd.from = from;
        m_commentEnd.at = m_text.find("-->", from);
    }
    return m_commentEnd.at;
}

template <typename OnAttribute>
std::size_t CBookmarkParser::CReader::ReadTagAt(
    std::size_t pos, std::string_view& name, OnAttribute onAttribute)
{
    return bookmark_reading::ReadTag(
        m_text, pos, [this](char c, std::size_t from) { return Find(c, from); }, name, onAttribute);
}

inline std::size_t CBookmarkParser::CReader::SkipTag(std::size_t pos)
{
    std::string_view name;
    return ReadTagAt(pos, name, [](std::string_view, std::string_view) {});
}
