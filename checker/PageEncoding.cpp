#include "checker/PageEncoding.h"

#include "checker/MimeType.h"
#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"
#include "platform/text/Ascii.h"
#include "platform/text/CharsetLabels.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <vector>

namespace {

// What a browser reads of a page to find its declared encoding.
constexpr std::size_t kDeclarationWindow = 1024;

// The bytes of a page read at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;

// The encoding kind of a set browsers name; ENCODING_UNKNOWN for a set read
// by its name (PageCharset::charset).
int KindOf(const NamedCharset& named)
{
    switch (named.kind) {
    case CharsetKind::Utf8:
        return ENCODING_UTF8;
    case CharsetKind::Utf16Le:
        return ENCODING_UTF16LE;
    case CharsetKind::Utf16Be:
        return ENCODING_UTF16BE;
    case CharsetKind::ShiftJis:
        return ENCODING_SHIFTJIS;
    case CharsetKind::EucJp:
        return ENCODING_EUCJP;
    case CharsetKind::Iso2022Jp:
        return ENCODING_JIS;
    case CharsetKind::UserDefined:
    case CharsetKind::SingleByte:
    case CharsetKind::Big5:
    case CharsetKind::EucKr:
    case CharsetKind::Gb18030:
    case CharsetKind::Replacement:
        break;
    }
    return ENCODING_UNKNOWN;
}

// Whether `prefix` stands at `at`, in either case.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    return at <= text.size() && text.size() - at >= prefix.size()
        && AsciiEqualNoCase(text.substr(at, prefix.size()), prefix);
}

// A name of a set as browsers take it: without blanks at its ends, in lower
// case; empty when it holds a byte no label holds (a blank, a zero byte).
std::string CleanName(std::string_view name)
{
    while (!name.empty() && IsMarkupBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsMarkupBlank(name.back()))
        name.remove_suffix(1);
    if (!std::all_of(name.begin(), name.end(), IsCharsetNameByte))
        return std::string();
    std::string clean(name);
    LowerStdString(clean);
    return clean;
}

// The name after the first "charset" that an "=" follows, in the "content"
// of a meta element ("text/html; charset=utf-8"): quoted, or up to a blank
// or ";". Empty for none.
std::string CharsetInContentType(std::string_view value)
{
    std::size_t at = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = at; i + 7 <= value.size() && found == std::string_view::npos; ++i) {
            if (StartsWithNoCase(value, i, "charset"))
                found = i;
        }
        if (found == std::string_view::npos)
            return std::string();
        at = found + 7;
        while (at < value.size() && IsMarkupBlank(value[at]))
            ++at;
        if (at < value.size() && value[at] == '=')
            break;
    }
    ++at;
    while (at < value.size() && IsMarkupBlank(value[at]))
        ++at;
    if (at >= value.size())
        return std::string();
    if (value[at] == '"' || value[at] == '\'') {
        const std::size_t end = value.find(value[at], at + 1);
        return end == std::string_view::npos ? std::string()
                                             : CleanName(value.substr(at + 1, end - at - 1));
    }
    std::size_t end = at;
    while (end < value.size() && !IsMarkupBlank(value[end]) && value[end] != ';')
        ++end;
    return CleanName(value.substr(at, end - at));
}

struct MarkupAttribute
{
    std::string name;
    std::string value;
};

// Reads the next attribute of a tag as a browser's first look at a page
// reads it, names and values in lower case, from `at` on; false at the
// tag's end (`at` then on its ">") and when the text ends first (`at` then
// at the end).
bool NextAttribute(std::string_view text, std::size_t& at, MarkupAttribute& attribute)
{
    attribute = MarkupAttribute();
    while (at < text.size() && (IsMarkupBlank(text[at]) || text[at] == '/'))
        ++at;
    if (at >= text.size() || text[at] == '>')
        return false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '=' && !attribute.name.empty())
            break;
        if (IsMarkupBlank(c)) {
            while (at < text.size() && IsMarkupBlank(text[at]))
                ++at;
            if (at >= text.size())
                return false;
            if (text[at] != '=')
                return true;
            break;
        }
        if (c == '/' || c == '>')
            return true;
        attribute.name += AsciiLower(c);
    }
    if (at >= text.size())
        return false;
    ++at; // the "="
    while (at < text.size() && IsMarkupBlank(text[at]))
        ++at;
    if (at >= text.size())
        return false;
    if (text[at] == '"' || text[at] == '\'') {
        const char quote = text[at];
        const std::size_t end = text.find(quote, at + 1);
        if (end == std::string_view::npos) {
            at = text.size();
            return false;
        }
        for (std::size_t i = at + 1; i < end; ++i)
            attribute.value += AsciiLower(text[i]);
        at = end + 1;
        return true;
    }
    if (text[at] == '>')
        return true;
    for (; at < text.size() && !IsMarkupBlank(text[at]) && text[at] != '>'; ++at)
        attribute.value += AsciiLower(text[at]);
    return at < text.size();
}

bool IsUtf16(const NamedCharset& set)
{
    return set.kind == CharsetKind::Utf16Le || set.kind == CharsetKind::Utf16Be;
}

// The set a meta element names, from `at` just after "<meta" and its blank
// or slash; `at` ends on the element's ">" (or at the end of the text).
// Null when it names none `reader` knows: its "charset", or the charset of
// its "content" when it also says http-equiv="content-type".
const NamedCharset* SetOfMeta(std::string_view text, std::size_t& at, CharsetReader reader)
{
    std::vector<std::string> seen;
    bool pragma = false;
    bool needsPragma = false;
    bool named = false;
    const NamedCharset* set = nullptr;
    MarkupAttribute attribute;
    while (NextAttribute(text, at, attribute)) {
        // The first of two attributes of one name counts.
        if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end())
            continue;
        seen.push_back(attribute.name);
        if (attribute.name == "http-equiv") {
            pragma = pragma || attribute.value == "content-type";
        } else if (attribute.name == "content" && !named) {
            if (const NamedCharset* inContent
                = CharsetNamed(CharsetInContentType(attribute.value), reader)) {
                set = inContent;
                named = true;
                needsPragma = true;
            }
        } else if (attribute.name == "charset") {
            set = CharsetNamed(CleanName(attribute.value), reader);
            named = true;
            needsPragma = false;
        }
    }
    if (at >= text.size() || !named || (needsPragma && !pragma) || !set)
        return nullptr;
    // A page whose markup reads as ASCII is not in UTF-16, and the
    // user-defined set is a script's trick.
    if (IsUtf16(*set))
        return CharsetOfName("UTF-8");
    if (set->kind == CharsetKind::UserDefined)
        return CharsetOfName("windows-1252");
    return set;
}

// The set an XML declaration at the very start names, as browsers read it
// in a page too: `<?xml` then `encoding`, "=" and a quoted name before the
// declaration's ">". Null for none.
const NamedCharset* SetOfXmlDeclaration(std::string_view text, CharsetReader reader)
{
    if (text.compare(0, 5, "<?xml") != 0)
        return nullptr;
    const std::size_t end = text.find('>');
    std::size_t at = text.find("encoding");
    if (end == std::string_view::npos || at == std::string_view::npos || at > end)
        return nullptr;
    at += 8;
    const auto skipControls = [&] {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= 0x20)
            ++at;
    };
    skipControls();
    if (at >= text.size() || text[at] != '=')
        return nullptr;
    ++at;
    skipControls();
    if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
        return nullptr;
    const std::size_t close = text.find(text[at], at + 1);
    if (close == std::string_view::npos)
        return nullptr;
    const std::string_view name = text.substr(at + 1, close - at - 1);
    if (std::any_of(
            name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return nullptr;
    const NamedCharset* set = CharsetNamed(name, reader);
    return set && IsUtf16(*set) ? CharsetOfName("UTF-8") : set;
}

// The set the markup names where a browser looks for it before it reads the
// page, by the names `reader` knows: UTF-16 for a page that begins with
// "<?x" in UTF-16, else a meta element in the text's first 1024 bytes,
// passing over comments and the attributes of other elements (a script's or
// a link's "charset" names the set of another file), else an XML
// declaration at the start. Null for none.
const NamedCharset* SetInMarkup(std::string_view text, CharsetReader reader)
{
    text = text.substr(0, kDeclarationWindow);
    if (text.compare(0, 6, std::string_view("<\0?\0x\0", 6)) == 0)
        return CharsetOfName("UTF-16LE");
    if (text.compare(0, 6, std::string_view("\0<\0?\0x", 6)) == 0)
        return CharsetOfName("UTF-16BE");
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 4, "<!--") == 0) {
            // "<!-->" and "<!--->" are whole comments to a browser: the end
            // may share the start's dashes.
            at = text.find("-->", at + 2);
            if (at == std::string_view::npos)
                break;
            at += 2;
        } else if (StartsWithNoCase(text, at, "<meta") && at + 5 < text.size()
            && (IsMarkupBlank(text[at + 5]) || text[at + 5] == '/')) {
            at += 6;
            if (const NamedCharset* set = SetOfMeta(text, at, reader))
                return set;
        } else if (text[at] == '<' && at + 1 < text.size()
            && (IsAsciiAlpha(text[at + 1])
                || (text[at + 1] == '/' && at + 2 < text.size() && IsAsciiAlpha(text[at + 2])))) {
            while (at < text.size() && !IsMarkupBlank(text[at]) && text[at] != '>')
                ++at;
            MarkupAttribute attribute;
            while (NextAttribute(text, at, attribute)) { }
        } else if (text.compare(at, 2, "<!") == 0 || text.compare(at, 2, "</") == 0
            || text.compare(at, 2, "<?") == 0) {
            at = text.find('>', at + 2);
            if (at == std::string_view::npos)
                break;
        }
    }
    // A look that ran out of bytes without a meta element's name.
    return SetOfXmlDeclaration(text, reader);
}

// The set a style sheet names in the rule "@charset" that begins it,
// written exactly as `@charset "name";`. Null for none.
const NamedCharset* SetInStyleSheet(std::string_view text, CharsetReader reader)
{
    text = text.substr(0, kDeclarationWindow);
    const std::string_view rule = "@charset \"";
    if (text.compare(0, rule.size(), rule) != 0)
        return nullptr;
    const std::size_t end = text.find('"', rule.size());
    if (end == std::string_view::npos || text.compare(end, 2, "\";") != 0)
        return nullptr;
    const NamedCharset* set
        = CharsetNamed(CleanName(text.substr(rule.size(), end - rule.size())), reader);
    return set && IsUtf16(*set) ? CharsetOfName("UTF-8") : set;
}

const NamedCharset* SetInText(std::string_view text, PageForm form, CharsetReader reader)
{
    return form == PageForm::StyleSheet ? SetInStyleSheet(text, reader) : SetInMarkup(text, reader);
}

enum class Where
{
    Headers,
    Page,
};

// What the set makes of the text; unknown (nothing set) when it does not
// hold: no set, the set browsers refuse to decode (read as if the page
// named nothing), or UTF-8 named for bytes that are not.
PageCharset Declared(const NamedCharset* named, Where where, Utf8Form utf8)
{
    PageCharset charset;
    if (!named || named->kind == CharsetKind::Replacement)
        return charset;
    // The user-defined set is a script's trick: browsers read a page naming
    // it as windows-1252.
    if (named->kind == CharsetKind::UserDefined && where == Where::Headers)
        return charset;
    charset.kind = KindOf(*named);
    if (charset.kind == ENCODING_UNKNOWN)
        charset.charset = named->name;
    if (charset.kind == ENCODING_UTF8 && utf8 == Utf8Form::No)
        return PageCharset();
    return charset;
}

PageCharset ByteOrderMark(std::string_view text)
{
    PageCharset charset;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        charset.kind = ENCODING_UTF8;
        charset.byteOrderMark = 3;
    } else if (text.substr(0, 2) == "\xFF\xFE") {
        charset.kind = ENCODING_UTF16LE;
        charset.byteOrderMark = 2;
    } else if (text.substr(0, 2) == "\xFE\xFF") {
        charset.kind = ENCODING_UTF16BE;
        charset.byteOrderMark = 2;
    }
    return charset;
}

} // namespace

PageCharset FindPageCharset(std::string_view text, const CString& headers, PageForm form)
{
    // A byte-order mark outweighs any name, as in browsers.
    PageCharset charset = ByteOrderMark(text);
    if (charset.IsKnown())
        return charset;
    // The detector alone weighs UTF-8 hiragana as Shift_JIS pairs, EUC-JP
    // half-width katakana as Shift_JIS kanji and the reverse, and gives up
    // on a UTF-8 character beyond U+FFFF. A page that names UTF-8 is taken
    // at its word whenever its bytes are UTF-8, even with two-byte
    // characters alone (accented letters, signs), which would not tell an
    // undeclared page from Shift_JIS katakana.
    const Utf8Form utf8 = FormOfUtf8(text);
    charset = Declared(
        CharsetNamed(CleanName(CharsetOfContentType(ContentTypeOfHeaders(headers.Str()))),
            CharsetReader::Page),
        Where::Headers, utf8);
    if (charset.IsKnown())
        return charset;
    charset = Declared(SetInText(text, form, CharsetReader::Page), Where::Page, utf8);
    if (charset.IsKnown())
        return charset;
    // Japanese text in Shift_JIS or EUC-JP practically never reads as
    // strict UTF-8 with a character of three bytes or more; two-byte
    // sequences alone prove little, since a pair of Shift_JIS half-width
    // katakana can form one.
    if (utf8 == Utf8Form::WithWideCharacters) {
        charset.kind = ENCODING_UTF8;
        return charset;
    }
    charset.kind = EncodingKindFromCode(DetectTextEncoding(text.size(), text.data()));
    return charset;
}

const NamedCharset* FindBrowsersDeclaration(std::string_view text, PageForm form)
{
    return SetInText(text, form, CharsetReader::Browser);
}

PageCharset FindDeclaredCharset(std::string_view text, PageForm form)
{
    // A byte-order mark is the first thing a browser reads.
    const PageCharset mark = ByteOrderMark(text);
    if (mark.IsKnown())
        return mark;
    const NamedCharset* named = FindBrowsersDeclaration(text, form);
    // Whether the bytes are UTF-8 matters only to a name of Unicode.
    const bool unicode = named && (named->kind == CharsetKind::Utf8 || IsUtf16(*named));
    return Declared(named, Where::Page, unicode ? FormOfUtf8(text) : Utf8Form::No);
}

bool PageCharset::IsReadAsUnicode() const
{
    return kind == ENCODING_UTF8 || kind == ENCODING_UTF16LE || kind == ENCODING_UTF16BE
        || kind == ENCODING_EUCJP || kind == ENCODING_JIS || !charset.empty();
}

CPageTextReader::CPageTextReader(std::string_view page, const PageCharset& charset)
    : m_rest(page.substr(std::min(charset.byteOrderMark, page.size())))
{
    std::string_view name = charset.charset;
    if (charset.kind == ENCODING_UTF8)
        name = "UTF-8";
    else if (charset.kind == ENCODING_UTF16LE)
        name = "UTF-16LE";
    else if (charset.kind == ENCODING_UTF16BE)
        name = "UTF-16BE";
    else if (charset.kind == ENCODING_EUCJP)
        name = "EUC-JP";
    else if (charset.kind == ENCODING_JIS)
        name = "ISO-2022-JP";
    if (const NamedCharset* set = CharsetOfName(name))
        m_decoder = std::make_unique<CCharsetDecoder>(*set);
    if (!m_decoder || !m_decoder->IsOpen()) {
        m_readable = false;
        m_rest = std::string_view();
        m_ended = true;
    }
}

CPageTextReader::~CPageTextReader() = default;

bool CPageTextReader::Next(std::u16string& piece)
{
    piece.clear();
    while (piece.empty() && !m_ended) {
        const std::size_t length = std::min(kPieceBytes, m_rest.size());
        const std::string_view bytes = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        m_ended = m_rest.empty();
        m_decoder->Decode(bytes, m_ended, piece);
    }
    return !piece.empty();
}
