#include "checker/PageEncoding.h"

#include "checker/MimeType.h"
#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <vector>

namespace {

// What a browser reads of a page to find its declared encoding.
constexpr std::size_t kDeclarationWindow = 1024;

// The bytes of a page read at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;

// The encodings browsers know, each with the names they take for it (all
// in lower case, separated by blanks). Sets other than the program's own
// kinds are decoded by the C library under the name given here: GBK and
// GB2312 by its GB18030 tables (their superset, as browsers decode them),
// EUC-KR by windows-949, Big5 with the Hong Kong extensions. The sets that
// browsers refuse to decode (ISO-2022-KR, HZ and the like, which can hide
// markup) are not named: such a page is read as if it named nothing.
struct WebEncoding
{
    const char* labels;
    int kind;
    const char* charset;
};

constexpr WebEncoding kWebEncodings[] = {
    {"unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8", ENCODING_UTF8, ""},
    // "cp932" is no browser's name, but the program has always read it.
    {"csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis cp932",
        ENCODING_SHIFTJIS, ""},
    {"cseucpkdfmtjapanese euc-jp x-euc-jp", ENCODING_EUCJP, ""},
    {"csiso2022jp iso-2022-jp", ENCODING_JIS, ""},
    {"unicodefffe utf-16be", ENCODING_UTF16BE, ""},
    {"csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le", ENCODING_UTF16LE, ""},
    {"866 cp866 csibm866 ibm866", 0, "IBM866"},
    {"csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2", 0,
        "ISO-8859-2"},
    {"csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3", 0,
        "ISO-8859-3"},
    {"csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4", 0,
        "ISO-8859-4"},
    {"csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
     "iso_8859-5:1988",
        0, "ISO-8859-5"},
    {"arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987",
        0, "ISO-8859-6"},
    {"csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek",
        0, "ISO-8859-7"},
    {"csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical",
        0, "ISO-8859-8"},
    {"csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6", 0, "ISO-8859-10"},
    {"iso-8859-13 iso8859-13 iso885913", 0, "ISO-8859-13"},
    {"iso-8859-14 iso8859-14 iso885914", 0, "ISO-8859-14"},
    {"csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9", 0, "ISO-8859-15"},
    {"iso-8859-16", 0, "ISO-8859-16"},
    {"cskoi8r koi koi8 koi8-r koi8_r", 0, "KOI8-R"},
    {"koi8-ru koi8-u", 0, "KOI8-U"},
    {"csmacintosh mac macintosh x-mac-roman", 0, "MACINTOSH"},
    {"dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874", 0, "CP874"},
    {"cp1250 windows-1250 x-cp1250", 0, "WINDOWS-1250"},
    {"cp1251 windows-1251 x-cp1251", 0, "WINDOWS-1251"},
    {"ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
     "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252",
        0, "WINDOWS-1252"},
    {"cp1253 windows-1253 x-cp1253", 0, "WINDOWS-1253"},
    {"cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
     "latin5 windows-1254 x-cp1254",
        0, "WINDOWS-1254"},
    {"cp1255 windows-1255 x-cp1255", 0, "WINDOWS-1255"},
    {"cp1256 windows-1256 x-cp1256", 0, "WINDOWS-1256"},
    {"cp1257 windows-1257 x-cp1257", 0, "WINDOWS-1257"},
    {"cp1258 windows-1258 x-cp1258", 0, "WINDOWS-1258"},
    {"x-mac-cyrillic x-mac-ukrainian", 0, "MAC-CYRILLIC"},
    {"chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk gb18030", 0,
        "GB18030"},
    {"big5 big5-hkscs cn-big5 csbig5 x-x-big5", 0, "BIG5-HKSCS"},
    {"cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
     "ksc_5601 windows-949",
        0, "CP949"},
    // Only a page may name it; read as windows-1252 then (below).
    {"x-user-defined", 0, "x-user-defined"},
};

// Whether `name` is one of the blank-separated labels, compared by length:
// a name read from a page may hold any byte, a zero byte too.
bool HasLabel(std::string_view labels, std::string_view name)
{
    while (!labels.empty()) {
        const std::size_t end = std::min(labels.find(' '), labels.size());
        if (labels.substr(0, end) == name)
            return true;
        labels.remove_prefix(std::min(end + 1, labels.size()));
    }
    return false;
}

// The encoding of a name; null for a name browsers do not know.
const WebEncoding* EncodingNamed(const std::string& name)
{
    if (name.empty())
        return nullptr;
    for (const WebEncoding& encoding : kWebEncodings) {
        if (HasLabel(encoding.labels, name))
            return &encoding;
    }
    return nullptr;
}

// The blanks of markup: tab, line feed, form feed, carriage return, space.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    return at <= text.size() && text.size() - at >= prefix.size()
        && AsciiEqualNoCase(text.substr(at, prefix.size()), prefix);
}

// A byte that may stand in a name of a set: every label is made of these.
bool IsLabelByte(char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == '.' || c == ':';
}

// A name of a set as browsers take it: without blanks at its ends, in lower
// case; empty when it holds a byte no label holds (a blank, a zero byte).
std::string CleanName(std::string_view name)
{
    while (!name.empty() && IsMarkupBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsMarkupBlank(name.back()))
        name.remove_suffix(1);
    if (!std::all_of(name.begin(), name.end(), IsLabelByte))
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
    const WebEncoding* encoding = EncodingNamed(name);
    if (!encoding)
        return charset;
    charset.kind = encoding->kind;
    charset.charset = encoding->charset;
    // A page read as ASCII bytes cannot name UTF-16 for itself, and the
    // user-defined set is a script's trick: browsers read such pages as
    // UTF-8 and windows-1252.
    if (where == Where::Page) {
        if (charset.kind == ENCODING_UTF16LE || charset.kind == ENCODING_UTF16BE)
            charset.kind = ENCODING_UTF8;
        if (charset.charset == "x-user-defined")
            charset.charset = "WINDOWS-1252";
    } else if (charset.charset == "x-user-defined") {
        return PageCharset();
    }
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
    const WebEncoding* encoding = EncodingNamed(name);
    // Whether the bytes are UTF-8 matters only to a name of Unicode.
    const bool unicode = encoding
        && (encoding->kind == ENCODING_UTF8 || encoding->kind == ENCODING_UTF16LE
            || encoding->kind == ENCODING_UTF16BE);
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
