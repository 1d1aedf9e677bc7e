#include "Tranvek/BookmarkParser.h"

#include "Tranvek/ConvertListener.h"
#include "foundation/TextEncoding.h"
#include "platform/CFile.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

// How the lines of one file become code page 932.
enum class LineCoding
{
    AsIs, // Shift_JIS named in the file
    Utf8, // UTF-8 named in the file, or a byte-order mark
    EucJP, // EUC-JP named in the file
    Detect, // each line from its own detected encoding
    Utf8OrDetect // UTF-8, except lines that are not valid UTF-8: detected
};

constexpr int kDialect4 = 0;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (UpperAscii(text[i]) != upper[i])
            return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view upper)
{
    return text.size() >= upper.size() && EqualsNoCase(text.substr(0, upper.size()), upper);
}

// The first (or last) place of `upper` in the text without regard to ASCII
// case. The patterns start with '<' or a letter, bytes that a search may
// jump to: '<' is never part of a double-byte character.
std::size_t FindNoCase(std::string_view text, std::string_view upper, bool last = false)
{
    const char lead = upper[0];
    const bool letter = lead >= 'A' && lead <= 'Z';
    std::size_t found = std::string_view::npos;
    for (std::size_t pos = 0; pos + upper.size() <= text.size(); ++pos) {
        if (!letter) {
            pos = text.find(lead, pos);
            if (pos == std::string_view::npos || pos + upper.size() > text.size())
                break;
        }
        if (EqualsNoCase(text.substr(pos, upper.size()), upper)) {
            found = pos;
            if (!last)
                break;
        }
    }
    return found;
}

std::string_view TrimSpacesAndTabsView(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The tag that starts at `pos` (a '<'): its name (a closing tag's with its
// '/'), then each attribute as (name, value; empty for an attribute without
// one). Values may be quoted with '"' or '\'', or not at all; a quote that
// never closes runs to the end of the line. Returns the position after the
// tag's '>', the line's end when it has none. Every step consumes input, so
// no line can keep it going.
template <typename OnAttribute>
std::size_t ReadTag(
    std::string_view line, std::size_t pos, std::string_view& name, OnAttribute onAttribute)
{
    const std::size_t n = line.size();
    std::size_t p = pos + 1;
    const std::size_t nameStart = p;
    while (p < n && !IsBlank(line[p]) && line[p] != '>' && !(line[p] == '/' && p > nameStart))
        ++p;
    name = line.substr(nameStart, p - nameStart);
    for (;;) {
        while (p < n && IsBlank(line[p]))
            ++p;
        if (p >= n)
            return n;
        if (line[p] == '>')
            return p + 1;
        if (line[p] == '/') {
            ++p;
            continue;
        }
        const std::size_t attributeStart = p;
        while (p < n && !IsBlank(line[p]) && line[p] != '=' && line[p] != '>')
            ++p;
        const std::string_view attribute = line.substr(attributeStart, p - attributeStart);
        std::size_t afterName = p;
        while (afterName < n && IsBlank(line[afterName]))
            ++afterName;
        std::string_view value;
        if (afterName < n && line[afterName] == '=') {
            p = afterName + 1;
            while (p < n && IsBlank(line[p]))
                ++p;
            if (p < n && (line[p] == '"' || line[p] == '\'')) {
                const char quote = line[p];
                const std::size_t valueStart = p + 1;
                const std::size_t close = line.find(quote, valueStart);
                const std::size_t valueEnd = close == std::string_view::npos ? n : close;
                value = line.substr(valueStart, valueEnd - valueStart);
                p = close == std::string_view::npos ? n : close + 1;
            } else {
                const std::size_t valueStart = p;
                while (p < n && !IsBlank(line[p]) && line[p] != '>')
                    ++p;
                value = line.substr(valueStart, p - valueStart);
            }
        }
        onAttribute(attribute, value);
    }
}

// A date attribute: decimal digits that fit a 32-bit signed number; 0 for
// anything else (absent, signed, in other units beyond that range).
std::int32_t ParseDate(std::string_view value)
{
    if (value.empty())
        return 0;
    std::int64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
        if (number > INT32_MAX)
            return 0;
    }
    return static_cast<std::int32_t>(number);
}

// The text after a tag up to its closing tag; the rest of the line when the
// closing tag is missing.
std::string_view ContentUntil(std::string_view line, std::size_t start, std::string_view closing)
{
    const std::string_view rest = line.substr(std::min(start, line.size()));
    return rest.substr(0, FindNoCase(rest, closing));
}

bool IsValidUtf8(std::string_view text)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
               static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)), nullptr, 0)
        > 0;
}

// The first byte outside ASCII, npos when there is none. Lines are mostly
// ASCII: they are looked at eight bytes at a time.
std::size_t FindHighByte(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return i;
    }
    return std::string_view::npos;
}

// A line with only the part that holds its bytes outside ASCII converted:
// ASCII reads the same in every encoding met here, needs no conversion and
// weighs nothing when an encoding is detected. The part starts one byte
// early, since a combining mark composes with the character before it, and
// ends three bytes late, since a Shift_JIS trail byte may be ASCII and the
// detection looks up to three bytes ahead.
std::string_view ConvertPart(std::string_view raw, std::size_t first, std::size_t last,
    std::string (*convert)(const std::string&), std::string& scratch)
{
    const std::size_t begin = first > 0 ? first - 1 : 0;
    const std::size_t end = std::min(raw.size(), last + 3);
    scratch.assign(raw.substr(0, begin));
    scratch += convert(std::string(raw.substr(begin, end - begin)));
    scratch.append(raw.substr(end));
    return scratch;
}

std::string_view ConvertLine(std::string_view raw, LineCoding coding, std::string& scratch)
{
    if (coding == LineCoding::AsIs)
        return raw;
    const std::size_t first = FindHighByte(raw);
    const bool high = first != std::string_view::npos;
    // The last byte outside ASCII; the search stops at `first` at the latest.
    std::size_t last = high ? raw.size() - 1 : 0;
    while (high && static_cast<unsigned char>(raw[last]) < 0x80)
        --last;
    // The escape of JIS, whose text is all ASCII: such a line goes whole.
    const bool escape = coding != LineCoding::Utf8 && raw.find('\x1B') != std::string_view::npos;
    switch (coding) {
    case LineCoding::Utf8:
        return high ? ConvertPart(raw, first, last, Utf8ToShiftJIS, scratch) : raw;
    case LineCoding::EucJP:
        if (!high)
            return raw;
        scratch.assign(raw);
        ConvertEncoding(scratch, ENCODING_SHIFTJIS, ENCODING_EUCJP);
        return scratch;
    case LineCoding::Utf8OrDetect:
        if (high && !escape && IsValidUtf8(raw.substr(first, last + 1 - first)))
            return ConvertPart(raw, first, last, Utf8ToShiftJIS, scratch);
        break;
    default:
        break;
    }
    if (escape) {
        scratch = ToShiftJIS(std::string(raw));
        return scratch;
    }
    return high ? ConvertPart(raw, first, last, ToShiftJIS, scratch) : raw;
}

// The character set that a META line of the file's head names.
LineCoding CodingOfHead(const std::vector<std::string_view>& lines, int dialect)
{
    const LineCoding fallback
        = dialect == kDialect4 ? LineCoding::Detect : LineCoding::Utf8OrDetect;
    for (std::string_view raw : lines) {
        const std::string_view line = TrimSpacesAndTabsView(raw);
        // The head ends where the list begins.
        if (StartsWithNoCase(line, "<DL") || StartsWithNoCase(line, "<DT"))
            break;
        const std::size_t found = FindNoCase(line, "CHARSET");
        if (found == std::string_view::npos)
            continue;
        std::size_t p = found + 7;
        while (p < line.size() && IsBlank(line[p]))
            ++p;
        if (p >= line.size() || line[p] != '=')
            continue;
        ++p;
        while (p < line.size() && (IsBlank(line[p]) || line[p] == '"' || line[p] == '\''))
            ++p;
        std::size_t end = p;
        while (end < line.size()
            && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-'
                || line[end] == '_'))
            ++end;
        const std::string_view name = line.substr(p, end - p);
        for (std::string_view utf8 : {"UTF-8", "UTF8"}) {
            if (EqualsNoCase(name, utf8))
                return LineCoding::Utf8;
        }
        for (std::string_view sjis :
            {"SHIFT_JIS", "SHIFT-JIS", "X-SJIS", "SJIS", "WINDOWS-31J", "CP932", "MS932"}) {
            if (EqualsNoCase(name, sjis))
                return LineCoding::AsIs;
        }
        for (std::string_view euc : {"EUC-JP", "X-EUC-JP", "EUCJP"}) {
            if (EqualsNoCase(name, euc))
                return LineCoding::EucJP;
        }
        return fallback;
    }
    return fallback;
}

// The file's bytes; FALSE when it cannot be opened or read.
BOOL ReadFileBytes(const CString& path, std::string& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    try {
        bytes.resize(static_cast<std::size_t>(file.GetLength()));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const UINT count = file.Read(&bytes[done],
                static_cast<UINT>(std::min<std::size_t>(bytes.size() - done, 1u << 30)));
            if (count == 0)
                break;
            done += count;
        }
        bytes.resize(done);
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

// Lines end at line feeds; the carriage returns before a line's end go, as
// a text-mode read leaves them.
std::vector<std::string_view> SplitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

void AppendCodePoint(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
        return;
    }
    unsigned char bytes[2];
    const int length
        = codePoint <= 0xFFFF ? Cp932FromUnicode(static_cast<char16_t>(codePoint), bytes) : 0;
    if (length == 0)
        out.push_back(' ');
    else
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// The length of the numeric reference at `pos` ("&#...;") and its code
// point; 0 when there is none there.
std::size_t ReadNumericReference(std::string_view text, std::size_t pos, std::uint32_t& codePoint)
{
    std::size_t p = pos + 2;
    const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex)
        ++p;
    const std::size_t digitsStart = p;
    std::uint32_t value = 0;
    while (p < text.size() && p - digitsStart < 8) {
        const char c = text[p];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        ++p;
    }
    if (p == digitsStart || p >= text.size() || text[p] != ';')
        return 0;
    codePoint = value;
    return p + 1 - pos;
}

} // namespace

std::string DecodeHtmlEntities(std::string_view text)
{
    struct NamedEntity
    {
        std::string_view name;
        char character;
    };
    static constexpr NamedEntity kNamed[]
        = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        pos = amp;
        std::size_t length = 0;
        for (const NamedEntity& entity : kNamed) {
            if (text.substr(pos, entity.name.size()) == entity.name) {
                out.push_back(entity.character);
                length = entity.name.size();
                break;
            }
        }
        std::uint32_t codePoint = 0;
        if (length == 0 && text.substr(pos, 2) == "&#") {
            const std::size_t referenceLength = ReadNumericReference(text, pos, codePoint);
            const bool printable = codePoint >= 0x20 && codePoint != 0x7F
                && !(codePoint >= 0x80 && codePoint < 0xA0)
                && !(codePoint >= 0xD800 && codePoint <= 0xDFFF) && codePoint <= 0x10FFFF;
            if (referenceLength > 0 && printable) {
                AppendCodePoint(out, codePoint);
                length = referenceLength;
            }
        }
        if (length == 0) {
            out.push_back('&');
            length = 1;
        }
        pos += length;
    }
    return out;
}

CBookmarkBuilder::~CBookmarkBuilder() = default;
void CBookmarkBuilder::Title(const CString&) { }
void CBookmarkBuilder::OpenFoldedFolder(std::int32_t, const CString&) { }
void CBookmarkBuilder::OpenFolder(std::int32_t, const CString&) { }
void CBookmarkBuilder::AddURL(
    const CString&, std::int32_t, std::int32_t, std::int32_t, const CString&)
{
}
void CBookmarkBuilder::CloseFolder() { }
void CBookmarkBuilder::Separator() { }
void CBookmarkBuilder::Description(const CString&) { }
void CBookmarkBuilder::DescriptionContinued(const CString&) { }

CBookmarkParser::CBookmarkParser(CBookmarkBuilder* builder)
    : m_builder(builder)
{
}

BOOL CBookmarkParser::ParseVersion4File(const CString& path)
{
    return ParseFile(path, 0);
}

BOOL CBookmarkParser::ParseVersion6File(const CString& path)
{
    return ParseFile(path, 1);
}

BOOL CBookmarkParser::ParseFile(const CString& path, int dialect)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return FALSE;
    std::string_view text(bytes);
    bool byteOrderMark = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (byteOrderMark)
        text.remove_prefix(3);
    const std::vector<std::string_view> lines = SplitLines(text);
    const LineCoding coding = byteOrderMark ? LineCoding::Utf8 : CodingOfHead(lines, dialect);
    m_decodeEntities = dialect != kDialect4;
    ParseLines(lines.size(), [&](std::size_t i, std::string& scratch) {
        return ConvertLine(lines[i], coding, scratch);
    });
    return TRUE;
}

BOOL CBookmarkParser::Parse(const StdStringVector& lines, BOOL decodeEntities)
{
    m_decodeEntities = decodeEntities != FALSE;
    ParseLines(
        lines.size(), [&](std::size_t i, std::string&) { return std::string_view(lines[i]); });
    return TRUE;
}

void CBookmarkParser::AddListener(CConvertListener* listener)
{
    m_listeners.push_back(listener);
}

void CBookmarkParser::RemoveListener(CConvertListener* listener)
{
    m_listeners.erase(
        std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template <typename LineAt> void CBookmarkParser::ParseLines(std::size_t count, LineAt lineAt)
{
    const int lineCount = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
    for (CConvertListener* listener : m_listeners)
        listener->OnStart(lineCount);
    Mode mode = Mode::None;
    std::string scratch;
    for (int index = 0; index < lineCount; ++index) {
        const std::string_view line = lineAt(static_cast<std::size_t>(index), scratch);
        if (!m_listeners.empty()) {
            const CString text {std::string(line)};
            for (CConvertListener* listener : m_listeners)
                listener->OnProgress(text, index);
        }
        ClassifyLine(TrimSpacesAndTabsView(line), mode);
    }
    for (CConvertListener* listener : m_listeners)
        listener->OnEnd();
}

CString CBookmarkParser::TextOf(std::string_view text) const
{
    return m_decodeEntities ? CString(DecodeHtmlEntities(text)) : CString(std::string(text));
}

void CBookmarkParser::ClassifyLine(std::string_view line, Mode& mode)
{
    if (line.empty())
        return;
    if (line.front() != '<') {
        if (mode != Mode::None) {
            std::string text(line);
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            m_builder->DescriptionContinued(TextOf(text));
        }
        return;
    }
    const auto ignore = [](std::string_view, std::string_view) {};
    std::string_view name;
    const std::size_t afterTag = ReadTag(line, 0, name, ignore);
    if (EqualsNoCase(name, "H1")) {
        m_builder->Title(TextOf(ContentUntil(line, afterTag, "</H1>")));
        mode = Mode::None;
    } else if (EqualsNoCase(name, "DT")) {
        std::size_t pos = afterTag;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != '<')
            return;
        std::string_view item;
        bool folded = false;
        std::string_view href, addDate, lastVisit, lastModified;
        const std::size_t afterItem
            = ReadTag(line, pos, item, [&](std::string_view attribute, std::string_view value) {
                  if (EqualsNoCase(attribute, "FOLDED"))
                      folded = true;
                  else if (EqualsNoCase(attribute, "HREF"))
                      href = value;
                  else if (EqualsNoCase(attribute, "ADD_DATE"))
                      addDate = value;
                  else if (EqualsNoCase(attribute, "LAST_VISIT"))
                      lastVisit = value;
                  else if (EqualsNoCase(attribute, "LAST_MODIFIED"))
                      lastModified = value;
              });
        if (EqualsNoCase(item, "H3")) {
            const CString title = TextOf(ContentUntil(line, afterItem, "</H3>"));
            if (folded)
                m_builder->OpenFoldedFolder(ParseDate(addDate), title);
            else
                m_builder->OpenFolder(ParseDate(addDate), title);
            mode = Mode::AfterFolder;
        } else if (EqualsNoCase(item, "A") && !href.empty()) {
            m_builder->AddURL(TextOf(href), ParseDate(addDate), ParseDate(lastVisit),
                ParseDate(lastModified), TextOf(ContentUntil(line, afterItem, "</A>")));
            mode = Mode::AfterBookmark;
        }
    } else if (EqualsNoCase(name, "HR")) {
        m_builder->Separator();
        mode = Mode::None;
    } else if (EqualsNoCase(name, "/DL")) {
        m_builder->CloseFolder();
        mode = Mode::None;
    } else if (EqualsNoCase(name, "DD") && mode != Mode::None) {
        std::string_view text = line.substr(afterTag);
        const std::size_t lineBreak = FindNoCase(text, "<BR>", true);
        if (lineBreak != std::string_view::npos)
            text = text.substr(0, lineBreak);
        std::string description(text);
        description.erase(
            std::remove(description.begin(), description.end(), '\r'), description.end());
        m_builder->Description(TextOf(description));
    }
}
