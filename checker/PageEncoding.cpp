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

// The encoding kind of a set browsers name; ENCODING_UNKNOWN for a set the
// C library reads.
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
    case CharsetKind::Library:
        break;
    }
    return ENCODING_UNKNOWN;
}

// The set of a name; null for a name browsers do not know.
const NamedCharset* EncodingNamed(std::string_view name)
{
    return CharsetNamed(name, CharsetReader::Browser);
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

// The set a meta element names, from `at` just after "<meta" and its blank
// or slash; `at` ends on the element's ">" (or at the end of the text).
// Empty when it names none browsers know: its "charset", or the charset of
// its "content" when it also says http-equiv="content-type".
std::string NameOfMeta(std::string_view text, std::size_t& at)
{
    std::vector<std::string> seen;
    bool pragma = false;
    bool needsPragma = false;
    bool named = false;
    std::string name;
    MarkupAttribute attribute;
    while (NextAttribute(text, at, attribute)) {
        // The first of two attributes of one name counts.
        if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end())
            continue;
        seen.push_back(attribute.name);
        if (attribute.name == "http-equiv") {
            pragma = pragma || attribute.value == "content-type";
        } else if (attribute.name == "content" && !named) {
            const std::string inContent = CharsetInContentType(attribute.value);
            if (EncodingNamed(inContent)) {
                name = inContent;
                named = true;
                needsPragma = true;
            }
        } else if (attribute.name == "charset") {
            name = CleanName(attribute.value);
            named = true;
            needsPragma = false;
        }
    }
    if (at >= text.size() || !named || (needsPragma && !pragma) || !EncodingNamed(name))
        return std::string();
    return name;
}

// The set the page names where a browser looks for it before it reads the
// page: a meta element in the text's first 1024 bytes, passing over
// comments and the attributes of other elements (a script's or a link's
// "charset" names the set of another file). Empty for none.
std::string NameInMarkup(std::string_view text)
{
    text = text.substr(0, kDeclarationWindow);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 4, "<!--") == 0) {
            // "<!-->" and "<!--->" are whole comments to a browser: the end
            // may share the start's dashes.
            const std::size_t end = text.find("-->", at + 2);
            if (end == std::string_view::npos)
                return std::string();
            at = end + 2;
        } else if (StartsWithNoCase(text, at, "<meta") && at + 5 < text.size()
            && (IsMarkupBlank(text[at + 5]) || text[at + 5] == '/')) {
            at += 6;
            std::string name = NameOfMeta(text, at);
            if (!name.empty())
                return name;
        } else if (text[at] == '<' && at + 2 < text.size()
            && (IsAsciiAlpha(text[at + 1])
                || (text[at + 1] == '/' && IsAsciiAlpha(text[at + 2])))) {
            while (at < text.size() && !IsMarkupBlank(text[at]) && text[at] != '>')
                ++at;
            MarkupAttribute attribute;
            while (NextAttribute(text, at, attribute)) { }
        } else if (text.compare(at, 2, "<!") == 0 || text.compare(at, 2, "</") == 0
            || text.compare(at, 2, "<?") == 0) {
            at = text.find('>', at + 2);
            if (at == std::string_view::npos)
                return std::string();
        }
    }
    return std::string();
}

// The set a style sheet names in the rule "@charset" that begins it,
// written exactly as `@charset "name";`. Empty for none.
std::string NameInStyleSheet(std::string_view text)
{
    text = text.substr(0, kDeclarationWindow);
    const std::string_view rule = "@charset \"";
    if (text.compare(0, rule.size(), rule) != 0)
        return std::string();
    const std::size_t end = text.find('"', rule.size());
    if (end == std::string_view::npos || text.compare(end, 2, "\";") != 0)
        return std::string();
    return CleanName(text.substr(rule.size(), end - rule.size()));
}

enum class Where
{
    Headers,
    Page,
};

// What the name makes of the text; unknown (nothing set) when it does not
// hold: a name browsers do not know, or UTF-8 named for bytes that are not.
PageCharset Declared(const std::string& name, Where where, Utf8Form utf8)
{
    PageCharset charset;
    const NamedCharset* named = EncodingNamed(name);
    if (!named)
        return charset;
    // The user-defined set is a script's trick, and a page read as ASCII
    // bytes cannot name UTF-16 for itself: browsers read such pages as
    // windows-1252 and UTF-8.
    if (named->kind == CharsetKind::UserDefined && where == Where::Headers)
        return charset;
    charset.kind = KindOf(*named);
    charset.charset = named->libraryName;
    if (where == Where::Page
        && (charset.kind == ENCODING_UTF16LE || charset.kind == ENCODING_UTF16BE))
        charset.kind = ENCODING_UTF8;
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
        CleanName(CharsetOfContentType(ContentTypeOfHeaders(headers.Str()))), Where::Headers, utf8);
    if (charset.IsKnown())
        return charset;
    charset = Declared(form == PageForm::StyleSheet ? NameInStyleSheet(text) : NameInMarkup(text),
        Where::Page, utf8);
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

PageCharset FindDeclaredCharset(std::string_view text, PageForm form)
{
    const std::string name
        = form == PageForm::StyleSheet ? NameInStyleSheet(text) : NameInMarkup(text);
    const NamedCharset* named = EncodingNamed(name);
    // Whether the bytes are UTF-8 matters only to a name of Unicode.
    const bool unicode = named
        && (named->kind == CharsetKind::Utf8 || named->kind == CharsetKind::Utf16Le
            || named->kind == CharsetKind::Utf16Be);
    return Declared(name, Where::Page, unicode ? FormOfUtf8(text) : Utf8Form::No);
}

bool PageCharset::IsReadAsUnicode() const
{
    return kind == ENCODING_UTF8 || kind == ENCODING_UTF16LE || kind == ENCODING_UTF16BE
        || kind == ENCODING_EUCJP || kind == ENCODING_JIS || !charset.empty();
}

CPageTextReader::CPageTextReader(std::string_view page, const PageCharset& charset)
    : m_rest(page.substr(std::min(charset.byteOrderMark, page.size())))
    , m_utf8(charset.kind == ENCODING_UTF8)
{
    if (m_utf8)
        return;
    const char* name = charset.kind == ENCODING_UTF16LE ? "UTF-16LE"
        : charset.kind == ENCODING_UTF16BE              ? "UTF-16BE"
        : charset.kind == ENCODING_EUCJP                ? "EUC-JP"
        : charset.kind == ENCODING_JIS                  ? "ISO-2022-JP"
                                                        : charset.charset.c_str();
    m_decoder = std::make_unique<CCharsetDecoder>(name);
    if (!m_decoder->IsOpen()) {
        m_readable = false;
        m_rest = std::string_view();
    }
}

CPageTextReader::~CPageTextReader() = default;

bool CPageTextReader::Next(std::u16string& piece)
{
    piece.clear();
    while (piece.empty() && !m_ended) {
        std::size_t length = std::min(kPieceBytes, m_rest.size());
        // UTF-8 is cut before the first byte of a character; each piece then
        // decodes as the whole text would.
        if (m_utf8 && length < m_rest.size()) {
            std::size_t cut = length;
            while (cut > length - 4 && (static_cast<unsigned char>(m_rest[cut]) & 0xC0) == 0x80)
                --cut;
            if ((static_cast<unsigned char>(m_rest[cut]) & 0xC0) != 0x80)
                length = cut;
        }
        const std::string_view bytes = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        m_ended = m_rest.empty();
        if (m_utf8)
            piece = Utf8ToUtf16(bytes);
        else
            m_decoder->Decode(bytes, m_ended, piece);
    }
    return !piece.empty();
}
