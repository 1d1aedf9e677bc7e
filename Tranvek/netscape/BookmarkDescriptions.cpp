// The descriptions of folders and bookmarks: a "<DD>" and the text lines
// after an item, with the line breaks they hold, handed to the builder.
// The item they belong to is made in BookmarkItems.cpp, and the walk that
// finds them is the tag stream's (BookmarkTagReader.cpp).
#include "Tranvek/netscape/BookmarkTagReader.h"

#include <string>

using namespace bookmark_reading;

namespace {

// A carriage return without a line feed after it breaks a line as one with
// it does, as browsers read it and as the writer writes one: each becomes
// CR LF, which a comment's lines end in.
std::string WithLoneReturnsAsBreaks(std::string_view line)
{
    std::string out;
    out.reserve(line.size() + 8);
    for (char c : line) {
        out.push_back(c);
        if (c == '\r')
            out.push_back('\n');
    }
    return out;
}

} // namespace

std::size_t CBookmarkParser::CReader::DescriptionEnd(std::size_t from, std::size_t to)
{
    std::size_t at = from;
    while (at < to) {
        const std::size_t tag = FindTagStart(at);
        if (tag == std::string_view::npos || tag >= to)
            return to;
        if (EndsDescription(KindAt(m_text, tag)))
            return tag;
        at = tag + 1;
    }
    return to;
}

std::size_t CBookmarkParser::CReader::HandleDescription(std::size_t afterTag)
{
    const std::size_t end = m_parser.m_unescapedOwnExport ? LineEnd(afterTag)
                                                          : DescriptionEnd(afterTag, m_text.size());
    const std::string_view raw = m_text.substr(afterTag, end - afterTag);
    // Lines, and "<BR>" where the file breaks a line without starting one,
    // become CR LF; the blank lines before the next tag go.
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            // Those before a line feed are part of its line end.
            std::size_t run = i;
            while (run < raw.size() && raw[run] == '\r')
                ++run;
            if (run == raw.size() || raw[run] != '\n') {
                for (; i < run; ++i)
                    text += "\r\n";
            }
            i = run - 1;
            continue;
        }
        if (c == '\n') {
            text += "\r\n";
            continue;
        }
        if (c == '<' && IsTagStart(raw, i) && KindAt(raw, i) == TagKind::BR) {
            const std::size_t close = raw.find('>', i);
            i = close == std::string_view::npos ? raw.size() : close;
            std::size_t next = i + 1;
            while (next < raw.size() && IsSpaceOrTab(raw[next]))
                ++next;
            if (next < raw.size() && raw[next] != '\r' && raw[next] != '\n')
                text += "\r\n";
            continue;
        }
        text.push_back(c);
    }
    text.resize(TrimTrailingBlanks(text).size());
    Describe(text, afterTag, end, false);
    return end;
}

std::size_t CBookmarkParser::CReader::HandleText(std::size_t from, std::size_t to)
{
    if (m_mode == Mode::None)
        return to;
    // Only lines that begin with text are description lines: text after a
    // tag on the tag's own line is not.
    std::size_t lineStart = from;
    if (from > 0) {
        const std::size_t lineFeed = Find('\n', from);
        if (lineFeed >= to)
            return to;
        lineStart = lineFeed + 1;
    }
    while (lineStart < to) {
        std::size_t first = lineStart;
        while (first < to && IsSpaceOrTab(m_text[first]))
            ++first;
        if (first < to && m_text[first] != '\r' && m_text[first] != '\n') {
            ReportProgressAt(first);
            const std::size_t end = DescriptionEnd(first, LineEnd(first));
            const std::string_view line
                = TrimSpacesAndTabsView(TrimTrailingBlanks(m_text.substr(first, end - first)));
            // The line ends at a line feed: a carriage return within it is alone.
            if (line.find('\r') == std::string_view::npos)
                Describe(line, first, end, true);
            else
                Describe(WithLoneReturnsAsBreaks(line), first, end, true);
            return end;
        }
        const std::size_t lineFeed = Find('\n', lineStart);
        if (lineFeed >= to)
            break;
        lineStart = lineFeed + 1;
    }
    return to;
}

void CBookmarkParser::CReader::Describe(
    std::string_view text, std::size_t begin, std::size_t end, bool continued)
{
    bool lost = false;
    CString description = TextOf(text, begin, end, lost);
    if (m_described && !description.IsEmpty())
        description = "\r\n" + description;
    if (!description.IsEmpty())
        m_described = true;
    if (continued)
        m_builder.DescriptionContinued(description);
    else
        m_builder.Description(description);
    if (lost && !m_commentLost) {
        m_commentLost = true;
        ++m_summary.lostComments;
    }
}
