// Text in a character set named as web pages and the C library name it
// ("windows-1252", "EUC-KR", "UTF-16LE", ...), decoded into UTF-16 through
// the C library's tables a piece at a time, so that a large text is never
// held twice.
#pragma once

#include <string>
#include <string_view>

class CCharsetDecoder
{
public:
    // ISO-8859-1 and ASCII are read as the windows-1252 that browsers take
    // them for. A name the C library does not know, or one with its own
    // suffixes ("//IGNORE"), leaves the decoder closed.
    explicit CCharsetDecoder(std::string_view charset);
    ~CCharsetDecoder();
    CCharsetDecoder(const CCharsetDecoder&) = delete;
    CCharsetDecoder& operator=(const CCharsetDecoder&) = delete;

    bool IsOpen() const;
    // Appends the characters of `bytes` to `out`. A character cut off at the
    // end of the piece waits for the next one, unless `last` says that no
    // more comes. Bytes the set does not define (and a character cut off at
    // the very end) become U+FFFD, one for each byte.
    void Decode(std::string_view bytes, bool last, std::u16string& out);

private:
    void* m_decoder;
    // The start of a character that the last piece cut off.
    std::string m_pending;
};
