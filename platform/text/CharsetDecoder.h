// Text in a character set named as web pages and the C library name it
// ("windows-1252", "EUC-KR", "UTF-16LE", ...), decoded into UTF-16 a piece
// at a time, so that a large text is never held twice.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class CByteDecoder;
struct NamedCharset;

class CCharsetDecoder
{
public:
    // The sets browsers read, by the names CharsetNamed gives the decoder
    // (ISO-8859-1 and ASCII read as windows-1252, EUC-JP, ISO-2022-JP),
    // decoded as browsers decode them; the C library has any other name. A
    // name it does not know, or one with its own suffixes ("//IGNORE"),
    // leaves the decoder closed.
    explicit CCharsetDecoder(std::string_view charset);
    // A set browsers know (CharsetLabels.h), decoded as they decode it
    // (LegacyDecoders.h, CEucJpDecoder, CIso2022JpDecoder); Shift_JIS,
    // which is read elsewhere, and the replacement set leave it closed.
    explicit CCharsetDecoder(const NamedCharset& charset);
    ~CCharsetDecoder();
    CCharsetDecoder(const CCharsetDecoder&) = delete;
    CCharsetDecoder& operator=(const CCharsetDecoder&) = delete;

    bool IsOpen() const;
    // Appends the characters of `bytes` to `out`. A character cut off at the
    // end of the piece waits for the next one, unless `last` says that no
    // more comes. What the set does not define is read as browsers read it
    // (LegacyDecoders.h); through the C library: one U+FFFD for each unit of
    // the set that is no character (two bytes of UTF-16; a first byte and
    // the byte after it that is not ASCII in a double-byte set; one byte
    // otherwise) and for a character cut off at the very end, but the C1
    // control of the same number for an undefined byte 0x80-0x9F of a
    // Windows single-byte set, and the euro sign for the byte 0x80 of GBK.
    void Decode(std::string_view bytes, bool last, std::u16string& out);

private:
    // How the set's units are laid out, for reading past what it does not
    // define.
    enum class Form
    {
        Other,
        WindowsSingleByte,
        DoubleByte,
        Utf16,
    };

    void OpenLibrary(const std::string& name);
    // Writes a character the C library's converter holds back to see
    // whether a combining mark follows (windows-1258, windows-1255), and
    // makes it start afresh.
    void Flush(std::u16string& out);
    void DecodeThroughLibrary(std::string_view bytes, bool last, std::u16string& out);

    // The decoder of a set browsers know.
    std::unique_ptr<CByteDecoder> m_own;
    // The C library's converter of any other set.
    void* m_decoder;
    Form m_form = Form::Other;
    // Whether a lone 0x80 is the euro sign (GBK and its supersets).
    bool m_euroAt80 = false;
    // The start of a character that the last piece cut off.
    std::string m_pending;
};
