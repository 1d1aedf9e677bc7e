// The encoding of a fetched page or style sheet, found as a browser finds
// it, for converting the page to the program's Shift_JIS.
#pragma once

#include "foundation/TextEncoding.h"
#include "platform/text/CString.h"
#include "platform/text/CharsetDecoder.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct NamedCharset;

struct PageCharset
{
    // The encoding kind (foundation/TextEncoding.h) of a page in one of the
    // Japanese encodings, UTF-8, UTF-16 or ASCII; ENCODING_UNKNOWN for
    // another set (then named in `charset`) or when nothing tells.
    int kind = ENCODING_UNKNOWN;
    // Browsers' name of any other set ("windows-1252", "EUC-KR", ...).
    std::string charset;
    // The bytes of a byte-order mark at the start, which are no text.
    std::size_t byteOrderMark = 0;

    bool IsKnown() const { return kind != ENCODING_UNKNOWN || !charset.empty(); }
    // Read through UTF-16 (CPageTextReader): every set but Shift_JIS, the
    // program's own. EUC-JP and ISO-2022-JP too, as browsers read them: the
    // JIS X 0212 characters of EUC-JP Shift_JIS mostly lacks, and bytes that
    // are no character of either are lost, never other characters.
    bool IsReadAsUnicode() const;
};

enum class PageForm
{
    Markup,
    StyleSheet,
};

// The encoding a browser reads the text in: a byte-order mark first, then
// the "charset" of the response's Content-Type read as a MIME type, then the
// one the text names where a browser looks for it in its first 1024 bytes
// (a page: a meta element's "charset", or the charset in its "content"
// beside http-equiv="content-type", never the "charset" of another element
// or one in a comment; a style sheet: the "@charset" rule it begins with),
// then UTF-8 when the bytes are UTF-8 through and through with a character
// of three bytes or more, then the detected Japanese encoding. Names are
// read as browsers read them (ISO-8859-1 and ASCII as windows-1252, GB2312
// as GBK, EUC-KR as its windows-949 extension, a page naming UTF-16 without
// a byte-order mark as UTF-8); a name browsers do not know is passed over.
// A declaration of UTF-8 holds only when the bytes are UTF-8.
PageCharset FindPageCharset(
    std::string_view text, const CString& headers = CString(), PageForm form = PageForm::Markup);

// The set the text names where a browser looks for it before it reads the
// page, by exactly the names browsers know: a page's first 1024 bytes as a
// browser's prescan reads them (UTF-16 for a page beginning with "<?x" in
// UTF-16; else the first meta element's "charset", or the charset in its
// "content" beside http-equiv="content-type", never the "charset" of another
// element or one in a comment; else an XML declaration's "encoding" at the
// very start); a style sheet: the "@charset" rule it begins with. Null for
// none.
const NamedCharset* FindBrowsersDeclaration(
    std::string_view text, PageForm form = PageForm::Markup);

// What a browser's first look at the text finds, as FindPageCharset reads
// it: a byte-order mark, else the set FindBrowsersDeclaration finds. Unknown
// when it names none that holds, or names a set browsers refuse to decode.
PageCharset FindDeclaredCharset(std::string_view text, PageForm form = PageForm::Markup);

// The text of a page read as UTF-16 a piece at a time, so that a large page
// is never held whole in a second form: for a page whose charset is read as
// Unicode, its byte-order mark left out. A piece never ends inside a
// character of the page, nor between the two units of a surrogate pair.
class CPageTextReader
{
public:
    CPageTextReader(std::string_view page, const PageCharset& charset);
    ~CPageTextReader();

    // False for a set no decoder reads (a name of none): nothing is read
    // then.
    bool IsReadable() const { return m_readable; }
    // The next piece in place of `piece`; false when the text has ended.
    bool Next(std::u16string& piece);

private:
    std::string_view m_rest;
    std::unique_ptr<CCharsetDecoder> m_decoder;
    bool m_readable = true;
    bool m_ended = false;
};
