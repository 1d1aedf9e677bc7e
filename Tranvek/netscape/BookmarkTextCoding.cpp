// A bookmark file's bytes read and judged (byte-order mark, the head's
// declaration, our own export's header, valid UTF-8) and converted to code
// page 932, the whole file at once or each line on its own guess. The tags of
// the head are read with the tag stream's pieces (BookmarkTags.h); what the
// text holds is the reader's.
#include "Tranvek/netscape/BookmarkTextCoding.h"

#include "Tranvek/netscape/BookmarkTags.h"
#include "foundation/TextEncoding.h"
#include "platform/files/CFile.h"
#include "platform/text/CharsetLabels.h"
#include "platform/text/CodePage.h"
#include "platform/text/EucJpDecoder.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>

namespace bookmark_reading {

namespace {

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

// The second line of our own version 4 export's header, in code page 932.
constexpr std::string_view kOwnVersion4Mark = "<!-- これは自動生成されたファイルです。";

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

// Appends EUC-JP text converted to code page 932, read as browsers read it
// (CEucJpDecoder): a character the code page lacks, a row it leaves empty
// and bytes that are no character are each a space counted as lost, never
// another character. A piece at a time, so that a large file is never held
// whole as UTF-16.
void AppendFromEucJP(std::string& out, std::string_view euc, std::vector<std::size_t>& changedAt)
{
    constexpr std::size_t kPiece = 1 << 16;
    CEucJpDecoder decoder;
    std::u16string wide;
    std::vector<std::size_t> changed;
    for (std::size_t start = 0; start < euc.size(); start += kPiece) {
        wide.clear();
        decoder.Decode(euc.substr(start, kPiece), start + kPiece >= euc.size(), wide);
        changed.clear();
        const std::size_t at = out.size();
        out += WideToShiftJIS(wide, &changed);
        for (std::size_t offset : changed)
            changedAt.push_back(at + offset);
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
        std::string text(raw);
        if (DetectEncodingKind(text) == ENCODING_EUCJP)
            AppendFromEucJP(out, raw, changedAt);
        else
            out += ToShiftJIS(text);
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

// How a file that declares its set is read.
FileCoding CodingOfDeclared(CharsetKind kind)
{
    switch (kind) {
    case CharsetKind::ShiftJis:
        return FileCoding::Cp932;
    // A page in an 8-bit form that names UTF-16 is UTF-8, as browsers take
    // it; one that names UTF-8 but is none has its lines guessed.
    case CharsetKind::Utf8:
    case CharsetKind::Utf16Le:
    case CharsetKind::Utf16Be:
        return FileCoding::Utf8IfValid;
    case CharsetKind::EucJp:
        return FileCoding::EucJP;
    case CharsetKind::Iso2022Jp:
        return FileCoding::GuessLines;
    case CharsetKind::UserDefined:
    case CharsetKind::SingleByte:
    case CharsetKind::Big5:
    case CharsetKind::EucKr:
    case CharsetKind::Gb18030:
    case CharsetKind::Replacement:
        break;
    }
    return FileCoding::Charset;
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
    const NamedCharset* named = CharsetNamed(charset, CharsetReader::BookmarkFile);
    const bool shiftJis = named && named->kind == CharsetKind::ShiftJis;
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
    } else {
        choice.coding = named ? CodingOfDeclared(named->kind) : FileCoding::Charset;
        if (choice.coding == FileCoding::Charset)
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

// The length of the character at `p` when the code page defines it, else 0.
std::size_t WholeCharacterLength(const unsigned char* p, std::size_t remaining)
{
    if (p[0] == 0)
        return 0;
    if (p[0] < 0x80)
        return 1;
    if (IsCp932LeadByte(p[0]))
        return remaining >= 2 && Cp932ToUnicode(p, 2) != 0 ? 2 : 0;
    return Cp932ToUnicode(p, 1) != 0 ? 1 : 0;
}

// Where the first character that is no code page 932 character begins;
// `length` when there is none. Eight bytes at a time over ASCII without
// zero bytes, which is most of a file.
std::size_t FindWhatIsNoCp932(const char* text, std::size_t length)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::size_t i = 0;
    while (i < length) {
        if (i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, text + i, sizeof word);
            if (!(word & kHighs) && !((word - kOnes) & ~word & kHighs)) {
                i += 8;
                continue;
            }
        }
        const auto* p = reinterpret_cast<const unsigned char*>(text + i);
        const std::size_t whole = WholeCharacterLength(p, length - i);
        if (whole == 0)
            return i;
        i += whole;
    }
    return length;
}

} // namespace

std::size_t LoseWhatIsNoCp932(char* text, std::size_t length, std::vector<std::size_t>& changedAt)
{
    std::size_t i = FindWhatIsNoCp932(text, length);
    if (i == length)
        return length;
    const std::vector<std::size_t> before = std::move(changedAt);
    changedAt.clear();
    changedAt.reserve(before.size() + 1);
    const auto add = [&changedAt](std::size_t offset) {
        if (changedAt.empty() || changedAt.back() != offset)
            changedAt.push_back(offset);
    };
    std::size_t next = 0;
    for (; next < before.size() && before[next] < i; ++next)
        add(before[next]);
    std::size_t kept = i;
    while (i < length) {
        const auto* p = reinterpret_cast<const unsigned char*>(text + i);
        const std::size_t whole = WholeCharacterLength(p, length - i);
        std::size_t span = whole;
        if (whole == 0)
            span = IsCp932LeadByte(p[0]) && i + 1 < length && p[1] >= 0x80 ? 2 : 1;
        // A character changed on the way here keeps its mark where it went.
        for (; next < before.size() && before[next] < i + span; ++next)
            add(whole > 0 ? kept + (before[next] - i) : kept);
        if (whole > 0) {
            std::memmove(text + kept, text + i, whole);
            kept += whole;
        } else {
            add(kept);
            text[kept++] = ' ';
        }
        i += span;
    }
    return kept;
}

bool ReadFileText(const CString& path, int dialect, FileText& file)
{
    FileBytes& bytes = file.bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    CodingChoice choice = ChooseCoding(bytes.View(), dialect);
    file.escapedVersion4 = choice.escapedVersion4;
    file.unescapedVersion4 = choice.unescapedVersion4;
    std::vector<std::size_t>& changedAt = file.changedAt;
    std::string_view text = bytes.View().substr(choice.byteOrderMark);
    std::string& converted = file.converted;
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
            return false;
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
    // Whatever the file said it was, the program's text holds whole
    // characters only.
    if (choice.coding == FileCoding::Cp932 || choice.coding == FileCoding::Utf8) {
        const std::size_t length
            = LoseWhatIsNoCp932(bytes.data.get() + choice.byteOrderMark, text.size(), changedAt);
        bytes.Shrink(choice.byteOrderMark + length);
        text = std::string_view(bytes.data.get() + choice.byteOrderMark, length);
    } else {
        bytes.Release();
        converted.resize(LoseWhatIsNoCp932(converted.data(), converted.size(), changedAt));
        text = converted;
    }
    file.text = text;
    return true;
}

} // namespace bookmark_reading
