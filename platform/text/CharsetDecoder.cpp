#include "platform/text/CharsetDecoder.h"

#include "platform/text/Ascii.h"

#include <cerrno>
#include <iconv.h>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

iconv_t OpenDecoder(std::string_view charset)
{
    std::string name(charset);
    for (const char* latin : {"ISO-8859-1", "ISO8859-1", "LATIN1", "L1", "US-ASCII", "ASCII"}) {
        if (AsciiEqualNoCase(name, latin))
            name = "WINDOWS-1252";
    }
    // The C library's names are case-blind; its suffixes ("//IGNORE") and
    // odd characters are no names of a page's set.
    for (char c : name) {
        if (!(IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == '.' || c == ':'))
            return kClosed;
    }
    return iconv_open("UTF-16LE", name.c_str());
}

} // namespace

CCharsetDecoder::CCharsetDecoder(std::string_view charset)
    : m_decoder(OpenDecoder(charset))
{
}

CCharsetDecoder::~CCharsetDecoder()
{
    if (IsOpen())
        iconv_close(static_cast<iconv_t>(m_decoder));
}

bool CCharsetDecoder::IsOpen() const
{
    return static_cast<iconv_t>(m_decoder) != kClosed;
}

void CCharsetDecoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    if (!IsOpen())
        return;
    const iconv_t decoder = static_cast<iconv_t>(m_decoder);
    std::string joined;
    if (!m_pending.empty()) {
        joined = m_pending;
        joined.append(bytes);
        bytes = joined;
        m_pending.clear();
    }
    char16_t buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* target = reinterpret_cast<char*>(buffer);
        std::size_t targetLeft = sizeof buffer;
        const std::size_t result = iconv(decoder, &in, &inLeft, &target, &targetLeft);
        const int error = errno;
        out.append(buffer, (sizeof buffer - targetLeft) / sizeof(char16_t));
        if (result != static_cast<std::size_t>(-1) || error == E2BIG)
            continue;
        if (error == EINVAL && !last) {
            m_pending.assign(in, inLeft);
            return;
        }
        // A byte the set does not define, or a character cut off at the end.
        out.push_back(kReplacement);
        ++in;
        --inLeft;
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    }
}
