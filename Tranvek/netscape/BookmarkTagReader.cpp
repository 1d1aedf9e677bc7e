// The walk over a bookmark file's text as a stream of tags: which tag comes
// next, what a tag means where it stands, where a title ends, and the
// progress the listeners are told of. Folders and bookmarks are made in
// BookmarkItems.cpp, descriptions in BookmarkDescriptions.cpp.
#include "Tranvek/netscape/BookmarkTagReader.h"

#include "Tranvek/plugin/ConvertListener.h"
#include "platform/text/Mbcs.h"

using namespace bookmark_reading;

namespace {

// The listeners hear of each line as a step while a file has no more lines
// than this, and of as many steps of equal bytes when it has more: a step
// for each line of a large file cost more than reading the file, and a
// progress bar shows no more steps than it has pixels.
constexpr std::size_t kProgressSteps = 256;

// The progress dialog shows this many characters of the line being read,
// at most: a file on one line would otherwise put all of it in the label.
constexpr std::size_t kProgressCharacters = 200;

} // namespace

void CBookmarkParser::CReader::Run()
{
    const std::size_t n = m_text.size();
    // Lines are counted only as far as a bar shows them one by one.
    std::size_t lines = 0;
    for (std::size_t start = 0; start < n && lines <= kProgressSteps; ++lines)
        start = LineEnd(start) + 1;
    if (lines <= kProgressSteps) {
        m_stepCount = static_cast<int>(lines);
    } else {
        m_stepBytes = (n + kProgressSteps - 1) / kProgressSteps;
        m_stepCount = static_cast<int>((n + m_stepBytes - 1) / m_stepBytes);
    }
    for (CConvertListener* listener : m_parser.m_listeners)
        listener->OnStart(m_stepCount);
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t tag = FindTagStart(pos);
        const std::size_t textEnd = tag == std::string_view::npos ? n : tag;
        if (textEnd > pos) {
            const std::size_t next = HandleText(pos, textEnd);
            if (next != textEnd) {
                pos = next;
                continue;
            }
        }
        if (tag == std::string_view::npos)
            break;
        ReportProgressAt(tag);
        pos = HandleTag(tag);
    }
    ReportProgressAt(n);
    for (CConvertListener* listener : m_parser.m_listeners)
        listener->OnEnd();
}

void CBookmarkParser::CReader::ReportProgressAt(std::size_t pos)
{
    if (m_step >= m_stepCount)
        return;
    if (m_stepBytes == 0) {
        // A step for each line the walk has reached, with the line as read.
        while (m_step < m_stepCount && m_nextLine <= pos) {
            const std::size_t end = LineEnd(m_nextLine);
            if (!m_parser.m_listeners.empty())
                ReportStep(m_text.substr(m_nextLine, end - m_nextLine));
            ++m_step;
            m_nextLine = end + 1;
        }
        return;
    }
    // A step for each share of the bytes the walk has passed, with the text
    // from the place reached to the end of its line; the last steps keep
    // the text before them.
    const int passed = pos >= m_text.size() ? m_stepCount : static_cast<int>(pos / m_stepBytes);
    if (passed <= m_step)
        return;
    if (m_parser.m_listeners.empty()) {
        m_step = passed;
        return;
    }
    std::string_view line;
    if (pos < m_text.size())
        line = m_text.substr(pos, LineEnd(pos) - pos);
    for (; m_step < passed; ++m_step)
        ReportStep(line);
}

void CBookmarkParser::CReader::ReportStep(std::string_view line)
{
    if (line.data()) {
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A line of no more bytes than that has no more characters.
        std::size_t cut = line.size() <= kProgressCharacters ? line.size() : 0;
        for (std::size_t count = 0; cut < line.size() && count < kProgressCharacters; ++count)
            cut += Cp932CharLength(line.data() + cut, line.size() - cut);
        m_progressText.Str().assign(line.substr(0, cut));
    }
    for (CConvertListener* listener : m_parser.m_listeners)
        listener->OnProgress(m_progressText, m_step);
}

std::size_t CBookmarkParser::CReader::HandleTag(std::size_t pos)
{
    const TagKind kind = KindAt(m_text, pos);
    const bool afterItemTag = m_afterItemTag;
    m_afterItemTag = false;
    switch (kind) {
    case TagKind::Comment: {
        // A comment that never closes ends with its line, as a line-wise
        // reader took it, so that one stray "<!--" loses nothing else.
        const std::size_t end = FindCommentEnd(pos + 4);
        return end == std::string_view::npos ? LineEnd(pos) : end + 3;
    }
    case TagKind::Declaration: {
        std::string_view name;
        bool bookmarkFile = false;
        const std::size_t next
            = ReadTagAt(pos, name, [&](std::string_view attribute, std::string_view) {
                  if (StartsWithNoCase(attribute, "NETSCAPE-BOOKMARK-FILE"))
                      bookmarkFile = true;
              });
        if (bookmarkFile)
            m_summary.bookmarkMarkup = true;
        return next;
    }
    case TagKind::DT:
        m_summary.bookmarkMarkup = true;
        m_afterItemTag = true;
        return SkipTag(pos);
    case TagKind::H1: {
        m_summary.bookmarkMarkup = true;
        const std::size_t from = SkipTag(pos);
        std::size_t end = from;
        const std::size_t next = ReadTitle(from, "/H1", end);
        bool lost = false;
        m_builder.Title(TitleOf(from, end, lost));
        if (lost)
            ++m_summary.lostTitles;
        m_mode = Mode::None;
        return next;
    }
    case TagKind::H3:
        m_summary.bookmarkMarkup = true;
        return afterItemTag ? HandleFolder(pos) : SkipTag(pos);
    case TagKind::A:
        if (afterItemTag)
            return HandleAnchor(pos);
        {
            // Counted all the same: a file of anchors that make no bookmark
            // is reported, not read as empty.
            bool href = false;
            std::string_view name;
            const std::size_t next
                = ReadTagAt(pos, name, [&](std::string_view attribute, std::string_view) {
                      if (EqualsNoCase(attribute, "HREF"))
                          href = true;
                  });
            if (href)
                ++m_summary.anchors;
            return next;
        }
    case TagKind::HR:
        m_builder.Separator();
        ++m_summary.separators;
        m_mode = Mode::None;
        return SkipTag(pos);
    case TagKind::DL:
        m_summary.bookmarkMarkup = true;
        return SkipTag(pos);
    case TagKind::CloseDL:
        m_builder.CloseFolder();
        m_mode = Mode::None;
        return SkipTag(pos);
    case TagKind::DD:
        if (m_mode == Mode::None)
            return SkipTag(pos);
        return HandleDescription(SkipTag(pos));
    default:
        return SkipTag(pos);
    }
}

std::size_t CBookmarkParser::CReader::ReadTitle(
    std::size_t from, std::string_view closing, std::size_t& end)
{
    const auto isClosing = [&](std::size_t tag) {
        const std::string_view head = m_text.substr(tag + 1, closing.size() + 1);
        return StartsWithNoCase(head, closing)
            && (head.size() == closing.size() || head[closing.size()] == '>'
                || IsBlank(head[closing.size()]));
    };
    if (m_parser.m_unescapedOwnExport) {
        // A title such as "<a>: The Anchor element" was written as it is.
        const std::size_t lineEnd = LineEnd(from);
        for (std::size_t tag = Find('<', from); tag < lineEnd; tag = Find('<', tag + 1)) {
            if (isClosing(tag)) {
                end = tag;
                return SkipTag(tag);
            }
        }
    }
    std::size_t at = from;
    for (;;) {
        const std::size_t tag = FindTagStart(at);
        if (tag == std::string_view::npos)
            break;
        if (isClosing(tag)) {
            end = tag;
            return SkipTag(tag);
        }
        if (EndsTitle(KindAt(m_text, tag))) {
            end = std::min(LineEnd(from), tag);
            return end;
        }
        at = tag + 1;
    }
    end = LineEnd(from);
    return end;
}
