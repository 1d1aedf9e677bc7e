#include "Tranvek/BookmarkParser.h"

#include "Tranvek/ConvertListener.h"
#include "foundation/TextEncoding.h"
#include "platform/CFile.h"
#include "platform/CodePage.h"
#include "platform/Mbcs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kDialect4 = 0;

// How a file's text becomes code page 932.
enum class FileCoding
{
    Cp932, // as it is: Shift_JIS declared, or our own version 4 export
    Utf8,
    // UTF-8 where the whole text is, else as Utf8OrGuessLines: judged in
    // the conversion's own pass.
    Utf8IfValid,
    Utf16LE,
    Utf16BE,
    EucJP,
    Charset, // a declared set the C library decodes
    GuessLines, // each line from its own detected encoding
    Utf8OrGuessLines // UTF-8, except lines that are not valid UTF-8: guessed
};

// The listeners hear of each line as a step while a file has no more lines
// than this, and of as many steps of equal bytes when it has more: a step
// for each line of a large file cost more than reading the file, and a
// progress bar shows no more steps than it has pixels.
constexpr std::size_t kProgressSteps = 256;

// The progress dialog shows this many characters of the line being read,
// at most: a file on one line would otherwise put all of it in the label.
constexpr std::size_t kProgressCharacters = 200;

// The second line of our own version 4 export's header, in code page 932.
constexpr std::string_view kOwnVersion4Mark = "<!-- これは自動生成されたファイルです。";

// What the tag reader stops at, one bit for each kind of byte: a table
// look-up a byte instead of a comparison for each byte it stops at.
enum ByteClass : std::uint8_t
{
    kBlank = 1,
    kTagEnd = 2, // '>'
    kTagStart = 4, // '<'
    kSlash = 8,
    kEquals = 16,
    kBreakOrTab = 32, // CR, LF and tab
    kLineBreak = 64, // CR and LF
};

struct ByteClasses
{
    constexpr ByteClasses()
    {
        for (char c : {' ', '\t', '\r', '\n', '\f', '\v'})
            of[static_cast<unsigned char>(c)] |= kBlank;
        of[static_cast<unsigned char>('>')] |= kTagEnd;
        of[static_cast<unsigned char>('<')] |= kTagStart;
        of[static_cast<unsigned char>('/')] |= kSlash;
        of[static_cast<unsigned char>('=')] |= kEquals;
        for (char c : {'\r', '\n', '\t'})
            of[static_cast<unsigned char>(c)] |= kBreakOrTab;
        for (char c : {'\r', '\n'})
            of[static_cast<unsigned char>(c)] |= kLineBreak;
    }
    std::uint8_t of[256] {};
};

constexpr ByteClasses kByteClasses;

bool IsOf(char c, std::uint8_t classes)
{
    return (kByteClasses.of[static_cast<unsigned char>(c)] & classes) != 0;
}

bool IsBlank(char c)
{
    return IsOf(c, kBlank);
}

bool IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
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

// The first place of `upper` in the text without regard to ASCII case; the
// pattern starts with a letter or '='. Only for short texts (a tag's value).
std::size_t FindNoCase(std::string_view text, std::string_view upper)
{
    for (std::size_t pos = 0; pos + upper.size() <= text.size(); ++pos) {
        if (EqualsNoCase(text.substr(pos, upper.size()), upper))
            return pos;
    }
    return std::string_view::npos;
}

// A '<' that starts markup: a tag, a closing tag, a comment or a
// declaration. Any other '<' ("< 5", "<注意>") is text, as a browser reads it.
bool IsTagStart(std::string_view text, std::size_t pos)
{
    if (pos + 1 >= text.size())
        return false;
    const char next = text[pos + 1];
    return (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '/'
        || next == '!' || next == '?';
}

// The tags the reader acts on.
enum class TagKind
{
    Other,
    Comment,
    Declaration, // "<!DOCTYPE ...>" and the like
    H1,
    DT,
    H3,
    A,
    HR,
    DL,
    CloseDL,
    DD,
    CloseDD,
    BR
};

// The kind of the tag whose '<' is at `pos`; only its first bytes are
// looked at, so a long name costs nothing.
TagKind KindAt(std::string_view text, std::size_t pos)
{
    const std::string_view rest = text.substr(pos + 1, 8);
    if (rest.substr(0, 3) == "!--")
        return TagKind::Comment;
    if (!rest.empty() && (rest[0] == '!' || rest[0] == '?'))
        return TagKind::Declaration;
    std::size_t length = 0;
    while (length < rest.size() && !IsBlank(rest[length]) && rest[length] != '>'
        && rest[length] != '<' && !(rest[length] == '/' && length > 0))
        ++length;
    if (length == 0 || length == rest.size())
        return TagKind::Other;
    // A, H1, H3, HR, DT, DL, DD, BR, /DL and /DD, by their letters.
    const char first = UpperAscii(rest[0]);
    if (length == 1)
        return first == 'A' ? TagKind::A : TagKind::Other;
    const char second = UpperAscii(rest[1]);
    if (length == 2) {
        switch (first) {
        case 'H':
            return second == '1' ? TagKind::H1
                : second == '3'  ? TagKind::H3
                : second == 'R'  ? TagKind::HR
                                 : TagKind::Other;
        case 'D':
            return second == 'T' ? TagKind::DT
                : second == 'L'  ? TagKind::DL
                : second == 'D'  ? TagKind::DD
                                 : TagKind::Other;
        case 'B':
            return second == 'R' ? TagKind::BR : TagKind::Other;
        default:
            return TagKind::Other;
        }
    }
    if (length == 3 && first == '/' && second == 'D') {
        const char third = UpperAscii(rest[2]);
        return third == 'L' ? TagKind::CloseDL : third == 'D' ? TagKind::CloseDD : TagKind::Other;
    }
    return TagKind::Other;
}

// Tags that end a title: the next item or a change of list.
bool EndsTitle(TagKind kind)
{
    switch (kind) {
    case TagKind::H1:
    case TagKind::DT:
    case TagKind::H3:
    case TagKind::A:
    case TagKind::HR:
    case TagKind::DL:
    case TagKind::CloseDL:
    case TagKind::DD:
        return true;
    default:
        return false;
    }
}

// Tags that end a description; any other markup in it (a link, a "<b>", a
// line that starts with "<") is its text.
bool EndsDescription(TagKind kind)
{
    return kind != TagKind::A && (EndsTitle(kind) || kind == TagKind::CloseDD);
}

std::string_view TrimSpacesAndTabsView(std::string_view text)
{
    while (!text.empty() && IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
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

// Appends UTF-8 text converted to code page 932, with the offsets of the
// characters it could not keep.
void AppendFromUtf8(std::string& out, std::string_view utf8, std::vector<std::size_t>& changedAt)
{
    std::vector<std::size_t> changed;
    const std::string converted = WideToShiftJIS(Utf8ToUtf16(utf8), &changed);
    for (std::size_t offset : changed)
        changedAt.push_back(out.size() + offset);
    out += converted;
}

// Appends EUC-JP text converted to code page 932. The shared converter
// knows JIS X 0208 and half-width katakana; a JIS X 0212 character (0x8F and
// two bytes) it would write as two wrong ones, so each goes through Unicode
// to the code page's form where there is one (some are among its IBM kanji)
// and is otherwise a space counted as lost.
void AppendFromEucJP(std::string& out, std::string_view euc, std::vector<std::size_t>& changedAt)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t ss3 = euc.find('\x8F', start);
        std::string run(euc.substr(start, ss3 - start));
        ConvertEncoding(run, ENCODING_SHIFTJIS, ENCODING_EUCJP);
        if (out.empty())
            out.swap(run);
        else
            out += run;
        if (ss3 == std::string_view::npos)
            return;
        const std::string_view character = euc.substr(ss3, 3);
        std::u16string wide;
        std::vector<std::size_t> changed;
        const std::string converted
            = character.size() == 3 && DecodeCharset("EUC-JP", character, wide)
            ? WideToShiftJIS(wide, &changed)
            : std::string(" ");
        if (converted == " ")
            changed = {0};
        for (std::size_t offset : changed)
            changedAt.push_back(out.size() + offset);
        out += converted;
        start = ss3 + character.size();
    }
}

// Appends one line of a file whose lines are guessed one by one. Only the
// part that holds its bytes outside ASCII is converted: ASCII reads the same
// in every encoding met here and weighs nothing when one is detected. The
// part starts one byte early, since a combining mark composes with the
// character before it, and ends three bytes late, since a Shift_JIS trail
// byte may be ASCII and the detection looks up to three bytes ahead.
void AppendGuessedLine(
    std::string& out, std::string_view raw, bool utf8First, std::vector<std::size_t>& changedAt)
{
    const std::size_t first = FindHighByte(raw);
    // The escape of JIS, whose text is all ASCII: such a line goes whole.
    if (raw.find('\x1B') != std::string_view::npos) {
        out += ToShiftJIS(std::string(raw));
        return;
    }
    if (first == std::string_view::npos) {
        out += raw;
        return;
    }
    std::size_t last = raw.size() - 1;
    while (static_cast<unsigned char>(raw[last]) < 0x80)
        --last;
    const std::size_t begin = first > 0 ? first - 1 : 0;
    const std::size_t end = std::min(raw.size(), last + 3);
    const std::string_view part = raw.substr(begin, end - begin);
    out += raw.substr(0, begin);
    const bool utf8 = utf8First && FormOfUtf8(raw.substr(first, last + 1 - first)) != Utf8Form::No;
    std::string text(part);
    const int kind = utf8 ? ENCODING_UTF8 : DetectEncodingKind(text);
    if (kind == ENCODING_UTF8) {
        AppendFromUtf8(out, part, changedAt);
    } else if (kind == ENCODING_EUCJP) {
        AppendFromEucJP(out, part, changedAt);
    } else {
        ConvertEncoding(text, ENCODING_SHIFTJIS, kind);
        out += text;
    }
    out += raw.substr(end);
}

// A file's bytes, in memory that is not cleared before they are read into it.
struct FileBytes
{
    struct Free
    {
        void operator()(char* block) const noexcept { std::free(block); }
    };
    // From the C library's allocator, so that a text converted in place can
    // give back the bytes it no longer needs without being copied.
    std::unique_ptr<char, Free> data;
    std::size_t size = 0;

    std::string_view View() const { return std::string_view(data.get(), size); }
    void Release()
    {
        data.reset();
        size = 0;
    }
    // Keeps the first `kept` bytes only: a UTF-8 file of Japanese titles
    // shrinks by a third of their bytes, which the tree being built can use.
    void Shrink(std::size_t kept)
    {
        if (kept >= size)
            return;
        if (char* smaller
            = static_cast<char*>(std::realloc(data.get(), std::max<std::size_t>(kept, 1)))) {
            data.release();
            data.reset(smaller);
        }
        size = kept;
    }
};

// The file's bytes; FALSE when it cannot be opened or read.
BOOL ReadFileBytes(const CString& path, FileBytes& bytes)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    try {
        const auto length = static_cast<std::size_t>(file.GetLength());
        bytes.data.reset(static_cast<char*>(std::malloc(std::max<std::size_t>(length, 1))));
        if (!bytes.data)
            throw std::bad_alloc();
        std::size_t done = 0;
        while (done < length) {
            const UINT count = file.Read(bytes.data.get() + done,
                static_cast<UINT>(std::min<std::size_t>(length - done, 1u << 30)));
            if (count == 0)
                break;
            done += count;
        }
        bytes.size = done;
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

// The tag that starts at `pos` (a '<'): its name (a closing tag's with its
// '/'), then each attribute as (name, value; empty for an attribute without
// one). Values may be quoted with '"' or '\'', or not at all. A quoted value
// may run over a line break, but not past the start of a later line's tag:
// then the quote never closed, and the value ends with its line. Returns
// the position after the tag's '>'; for a tag that never closes, that of
// the next tag's '<' or the text's end. Every step consumes input.
template <typename Find, typename OnAttribute>
std::size_t ReadTag(std::string_view text, std::size_t pos, Find find, std::string_view& name,
    OnAttribute onAttribute)
{
    const std::size_t n = text.size();
    std::size_t p = pos + 1;
    const std::size_t nameStart = p;
    if (p < n && text[p] == '/')
        ++p;
    while (p < n && !IsOf(text[p], kBlank | kTagEnd | kTagStart | kSlash))
        ++p;
    name = text.substr(nameStart, p - nameStart);
    for (;;) {
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p >= n)
            return n;
        if (text[p] == '>')
            return p + 1;
        if (text[p] == '<')
            return p;
        if (text[p] == '/') {
            ++p;
            continue;
        }
        const std::size_t attributeStart = p;
        while (p < n && !IsOf(text[p], kBlank | kEquals | kTagEnd | kTagStart))
            ++p;
        const std::string_view attribute = text.substr(attributeStart, p - attributeStart);
        std::size_t afterName = p;
        while (afterName < n && IsBlank(text[afterName]))
            ++afterName;
        std::string_view value;
        if (afterName < n && text[afterName] == '=') {
            p = afterName + 1;
            while (p < n && IsBlank(text[p]))
                ++p;
            if (p < n && (text[p] == '"' || text[p] == '\'')) {
                const char quote = text[p];
                const std::size_t valueStart = p + 1;
                const std::size_t close = find(quote, valueStart);
                const std::size_t lineEnd = find('\n', valueStart);
                const bool closed = close != std::string_view::npos
                    && (lineEnd > close || find('<', lineEnd) > close);
                const std::size_t valueEnd = closed ? close : std::min(lineEnd, n);
                value = text.substr(valueStart, valueEnd - valueStart);
                p = closed ? close + 1 : valueEnd;
            } else {
                const std::size_t valueStart = p;
                while (p < n && !IsOf(text[p], kBlank | kTagEnd | kTagStart))
                    ++p;
                value = text.substr(valueStart, p - valueStart);
            }
        }
        onAttribute(attribute, value);
    }
}

// The character set that a META tag of the file's head names, and whether
// the head is that of our own version 4 export. The head ends where the
// list begins.
struct FileHead
{
    std::string charset;
    bool ownVersion4Export = false;
};

FileHead ReadHead(std::string_view bytes)
{
    // Browsers look for the declaration in the first kilobyte; a longer
    // head still finds it here, and no file is searched whole for it.
    const std::string_view text = bytes.substr(0, 8192);
    FileHead head;
    head.ownVersion4Export = text.substr(0, 256).find(kOwnVersion4Mark) != std::string_view::npos;
    const auto find = [text](char c, std::size_t from) { return text.find(c, from); };
    std::size_t pos = 0;
    while (head.charset.empty()) {
        pos = text.find('<', pos);
        if (pos == std::string_view::npos)
            break;
        if (!IsTagStart(text, pos)) {
            ++pos;
            continue;
        }
        const TagKind kind = KindAt(text, pos);
        if (kind == TagKind::Comment) {
            const std::size_t end = text.find("-->", pos + 4);
            if (end == std::string_view::npos)
                break;
            pos = end + 3;
            continue;
        }
        if (kind != TagKind::Other && kind != TagKind::Declaration)
            break;
        std::string_view name;
        std::string_view declared;
        pos = ReadTag(
            text, pos, find, name, [&](std::string_view attribute, std::string_view value) {
                if (EqualsNoCase(attribute, "CHARSET")) {
                    declared = value;
                } else if (EqualsNoCase(attribute, "CONTENT")) {
                    const std::size_t at = FindNoCase(value, "CHARSET");
                    if (at == std::string_view::npos)
                        return;
                    std::size_t p = at + 7;
                    while (p < value.size() && IsBlank(value[p]))
                        ++p;
                    if (p < value.size() && value[p] == '=')
                        declared = value.substr(p + 1);
                }
            });
        if (!EqualsNoCase(name, "META") || declared.empty())
            continue;
        std::size_t begin = 0;
        while (begin < declared.size()
            && (IsBlank(declared[begin]) || declared[begin] == '"' || declared[begin] == '\''))
            ++begin;
        std::size_t end = begin;
        while (end < declared.size()
            && (std::isalnum(static_cast<unsigned char>(declared[end])) || declared[end] == '-'
                || declared[end] == '_' || declared[end] == '.' || declared[end] == ':'))
            ++end;
        head.charset = std::string(declared.substr(begin, end - begin));
    }
    return head;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::any_of(names.begin(), names.end(),
        [name](std::string_view upper) { return EqualsNoCase(name, upper); });
}

struct CodingChoice
{
    FileCoding coding = FileCoding::GuessLines;
    std::string charset;
    // Our own version 4 export that escapes its texts as entities.
    bool escapedVersion4 = false;
    // Our own version 4 export from before that.
    bool unescapedVersion4 = false;
    std::size_t byteOrderMark = 0;
};

bool HasHighByte(std::string_view text)
{
    return FindHighByte(text) != std::string_view::npos;
}

// The whole file's coding where the file says what it is: its byte-order
// mark, the header of our own version 4 export, a declared character set,
// or text that is all valid UTF-8. Only a file that says nothing is guessed
// a line at a time.
CodingChoice ChooseCoding(std::string_view bytes, int dialect)
{
    CodingChoice choice;
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        choice.coding = FileCoding::Utf16LE;
        choice.byteOrderMark = 2;
        return choice;
    }
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        choice.coding = FileCoding::Utf16BE;
        choice.byteOrderMark = 2;
        return choice;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        choice.coding = FileCoding::Utf8;
        choice.byteOrderMark = 3;
        return choice;
    }
    const FileHead head = ReadHead(bytes);
    const std::string_view charset = head.charset;
    const bool shiftJis = IsOneOf(charset,
        {"SHIFT_JIS", "SHIFT-JIS", "X-SJIS", "SJIS", "WINDOWS-31J", "CP932", "MS932", "MS_KANJI",
            "CSSHIFTJIS", "CSWINDOWS31J"});
    if (head.ownVersion4Export) {
        choice.coding = FileCoding::Cp932;
        // Our writer declares its set since it escapes its texts; an older
        // export, with neither, is read as it was written.
        choice.escapedVersion4 = shiftJis;
        choice.unescapedVersion4 = !shiftJis;
    } else if (charset.empty()) {
        if (HasHighByte(bytes) && bytes.find('\x1B') == std::string_view::npos
            && FormOfUtf8(bytes) != Utf8Form::No)
            choice.coding = FileCoding::Utf8;
        else
            choice.coding
                = dialect == kDialect4 ? FileCoding::GuessLines : FileCoding::Utf8OrGuessLines;
    } else if (IsOneOf(charset,
                   {"UTF-8", "UTF8", "UNICODE-1-1-UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE"})) {
        // A page in an 8-bit form that names UTF-16 is UTF-8, as browsers
        // take it; one that names UTF-8 but is none has its lines guessed.
        choice.coding = FileCoding::Utf8IfValid;
    } else if (shiftJis) {
        choice.coding = FileCoding::Cp932;
    } else if (IsOneOf(charset, {"EUC-JP", "X-EUC-JP", "EUCJP", "CSEUCPKDFMTJAPANESE"})) {
        choice.coding = FileCoding::EucJP;
    } else if (IsOneOf(charset, {"ISO-2022-JP", "CSISO2022JP", "JIS"})) {
        choice.coding = FileCoding::GuessLines;
    } else {
        choice.coding = FileCoding::Charset;
        choice.charset = head.charset;
    }
    return choice;
}

// The lines of `text`, each guessed on its own, joined by line feeds.
std::string GuessLines(std::string_view text, bool utf8First, std::vector<std::size_t>& changedAt)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool lineFeed = end != std::string_view::npos;
        if (!lineFeed)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        AppendGuessedLine(out, line, utf8First, changedAt);
        if (lineFeed)
            out += '\n';
        start = end + 1;
    }
    return out;
}

void AppendCodePoint(std::string& out, std::uint32_t codePoint, bool* changed)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
        return;
    }
    std::u16string wide;
    if (codePoint >= 0x10000) {
        const std::uint32_t high = codePoint - 0x10000;
        wide = {static_cast<char16_t>(0xD800 + (high >> 10)),
            static_cast<char16_t>(0xDC00 + (high & 0x3FF))};
    } else {
        wide = std::u16string(1, static_cast<char16_t>(codePoint));
    }
    std::vector<std::size_t> changedAt;
    out += WideToShiftJIS(wide, &changedAt);
    if (changed && !changedAt.empty())
        *changed = true;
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

namespace {

// DecodeHtmlEntities, appending to `out`.
void AppendDecodedHtml(std::string& out, std::string_view text, bool* changed)
{
    struct NamedEntity
    {
        std::string_view name;
        char character;
    };
    static constexpr NamedEntity kNamed[]
        = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    out.reserve(out.size() + text.size());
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
                AppendCodePoint(out, codePoint, changed);
                length = referenceLength;
            }
        }
        if (length == 0) {
            out.push_back('&');
            length = 1;
        }
        pos += length;
    }
}

} // namespace

std::string DecodeHtmlEntities(std::string_view text, bool* changed)
{
    std::string out;
    AppendDecodedHtml(out, text, changed);
    return out;
}

std::int32_t ParseBookmarkDate(std::string_view value)
{
    // Seconds as every browser writes them: ten digits at most, nothing
    // else, never to be scaled down.
    if (!value.empty() && value.size() <= 10) {
        std::uint64_t number = 0;
        std::size_t i = 0;
        for (; i < value.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(value[i]) - unsigned('0');
            if (digit > 9)
                break;
            number = number * 10 + digit;
        }
        if (i == value.size())
            return number > static_cast<std::uint64_t>(INT32_MAX)
                ? INT32_MAX
                : static_cast<std::int32_t>(number);
    }
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back()))
        value.remove_suffix(1);
    const bool negative = !value.empty() && value.front() == '-';
    if (negative)
        value.remove_prefix(1);
    // A fraction of a second is no part of the date.
    const std::size_t point = value.find('.');
    const std::string_view fraction
        = point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
    value = value.substr(0, point);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (value.empty() || !std::all_of(value.begin(), value.end(), isDigit)
        || !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return 0;
    while (value.size() > 1 && value.front() == '0')
        value.remove_prefix(1);
    // Seconds stay below 10^11 until the year 5138; above it a date is in
    // milliseconds, microseconds or nanoseconds, each three digits longer,
    // and a number of any length comes down exactly.
    constexpr std::string_view kLargestSeconds = "100000000000";
    while (value.size() > kLargestSeconds.size()
        || (value.size() == kLargestSeconds.size() && value > kLargestSeconds))
        value.remove_suffix(3);
    std::uint64_t number = 0;
    for (char c : value)
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (negative)
        return number > static_cast<std::uint64_t>(INT32_MAX) + 1
            ? INT32_MIN
            : static_cast<std::int32_t>(-static_cast<std::int64_t>(number));
    // A date past what the data file holds is kept as the latest it holds.
    return number > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX
                                                          : static_cast<std::int32_t>(number);
}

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

std::size_t CBookmarkParser::CReader::Find(char c, std::size_t from)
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

std::size_t CBookmarkParser::CReader::FindTagStart(std::size_t from)
{
    for (;;) {
        const std::size_t at = Find('<', from);
        if (at == std::string_view::npos || IsTagStart(m_text, at))
            return at;
        from = at + 1;
    }
}

std::size_t CBookmarkParser::CReader::FindCommentEnd(std::size_t from)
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
    return ReadTag(
        m_text, pos, [this](char c, std::size_t from) { return Find(c, from); }, name, onAttribute);
}

std::size_t CBookmarkParser::CReader::SkipTag(std::size_t pos)
{
    std::string_view name;
    return ReadTagAt(pos, name, [](std::string_view, std::string_view) {});
}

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
        TextInto(m_url, WithoutLineBreaksAndTabs(href), hrefBegin, hrefBegin + href.size(),
            urlLost);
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
        if (c == '\r')
            continue;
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
            Describe(line, first, end, true);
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
void CBookmarkBuilder::End() { }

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
    FileBytes bytes;
    if (!ReadFileBytes(path, bytes))
        return FALSE;
    CodingChoice choice = ChooseCoding(bytes.View(), dialect);
    m_decodeEntities = dialect != kDialect4 || choice.escapedVersion4;
    m_unescapedOwnExport = choice.unescapedVersion4;
    std::vector<std::size_t> changedAt;
    std::string_view text = bytes.View().substr(choice.byteOrderMark);
    std::string converted;
    if (choice.coding == FileCoding::Charset) {
        std::u16string wide;
        if (DecodeCharset(choice.charset, text, wide))
            converted = WideToShiftJIS(wide, &changedAt);
        else
            choice.coding
                = dialect == kDialect4 ? FileCoding::GuessLines : FileCoding::Utf8OrGuessLines;
    }
    switch (choice.coding) {
    case FileCoding::Cp932:
    case FileCoding::Charset:
        break;
    case FileCoding::Utf8: {
        // Written over the file's bytes: a large file is held once.
        const std::size_t length = Utf8ToCp932InPlace(bytes.data.get() + choice.byteOrderMark,
            text.size(), kOutsideTextFlags, ' ', &changedAt);
        bytes.Shrink(choice.byteOrderMark + length);
        text = std::string_view(bytes.data.get() + choice.byteOrderMark, length);
        break;
    }
    case FileCoding::Utf8IfValid: {
        // Converted as it is judged, so that the file is gone through once.
        std::size_t length = 0;
        if (StrictUtf8ToCp932InPlace(bytes.data.get() + choice.byteOrderMark, text.size(),
                kOutsideTextFlags, ' ', &changedAt, length)) {
            bytes.Shrink(choice.byteOrderMark + length);
            text = std::string_view(bytes.data.get() + choice.byteOrderMark, length);
            choice.coding = FileCoding::Utf8;
            break;
        }
        // The text before the first bytes that are no UTF-8 is written
        // over: the lines are guessed from the file as it is.
        changedAt.clear();
        bytes.Release();
        if (!ReadFileBytes(path, bytes))
            return FALSE;
        text = bytes.View().substr(choice.byteOrderMark);
        choice.coding = FileCoding::Utf8OrGuessLines;
        converted = GuessLines(text, true, changedAt);
        break;
    }
    case FileCoding::Utf16LE:
    case FileCoding::Utf16BE: {
        std::u16string wide(text.size() / 2, u'\0');
        const bool little = choice.coding == FileCoding::Utf16LE;
        for (std::size_t i = 0; i < wide.size(); ++i) {
            const auto first = static_cast<unsigned char>(text[2 * i]);
            const auto second = static_cast<unsigned char>(text[2 * i + 1]);
            wide[i] = static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
        }
        bytes.Release();
        converted = WideToShiftJIS(wide, &changedAt);
        break;
    }
    case FileCoding::EucJP:
        AppendFromEucJP(converted, text, changedAt);
        break;
    case FileCoding::GuessLines:
    case FileCoding::Utf8OrGuessLines:
        converted = GuessLines(text, choice.coding == FileCoding::Utf8OrGuessLines, changedAt);
        break;
    }
    if (choice.coding != FileCoding::Cp932 && choice.coding != FileCoding::Utf8) {
        bytes.Release();
        text = converted;
    }
    ParseText(text, changedAt);
    return TRUE;
}

BOOL CBookmarkParser::Parse(const StdStringVector& lines, BOOL decodeEntities)
{
    m_decodeEntities = decodeEntities != FALSE;
    m_unescapedOwnExport = false;
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    ParseText(text, {});
    return TRUE;
}

void CBookmarkParser::ParseText(std::string_view text, const std::vector<std::size_t>& changedAt)
{
    m_summary = CBookmarkReadSummary();
    CReader(*this, text, changedAt).Run();
    m_builder->End();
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
