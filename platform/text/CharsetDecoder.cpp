/*
 * Decodes bytes of a named set into UTF-16 by one of two paths chosen when the decoder is built: a
 * decoder of its own for the sets browsers know, or an iconv converter to UTF-16LE for any other
 * name. Decode forwards each piece to that path, and a decoder with neither appends nothing. On
 * the iconv path, the start of a character cut off at a piece's end waits in m_pending for the
 * next piece. Bytes the converter rejects get substitutes, and the converter is flushed before
 * each substitute and after the last piece.
 */
#include "platform/text/CharsetDecoder.h"

#include "platform/text/Ascii.h"
#include "platform/text/CharsetLabels.h"
#include "platform/text/EucJpDecoder.h"
#include "platform/text/Iso2022JpDecoder.h"
#include "platform/text/LegacyDecoders.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <initializer_list>

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEuro = 0x20AC;

// iconv_open's failure value. It also marks a converter never opened, so the destructor and IsOpen
// need only one test for both cases.
const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

// Case-blind, so "cp1252", "Cp1252" and "CP1252" all match the entry "CP1252".
bool IsNameOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* known : names) {
        if (AsciiEqualNoCase(name, known))
            return true;
    }
    return false;
}

// Null for ShiftJis and Replacement. The constructor taking a NamedCharset never tries iconv, so
// for these two the decoder stays closed. UserDefined gets the upper half its entry carries, which
// is that of windows-1252.
std::unique_ptr<CByteDecoder> MakeDecoder(const NamedCharset& charset)
{
    switch (charset.kind) {
    case CharsetKind::SingleByte:
    case CharsetKind::UserDefined:
        return std::make_unique<CSingleByteDecoder>(charset.upperHalf);
    case CharsetKind::Big5:
        return std::make_unique<CBig5Decoder>();
    case CharsetKind::EucKr:
        return std::make_unique<CEucKrDecoder>();
    case CharsetKind::Gb18030:
        return std::make_unique<CGb18030Decoder>();
    case CharsetKind::EucJp:
        return std::make_unique<CEucJpDecoder>();
    case CharsetKind::Iso2022Jp:
        return std::make_unique<CIso2022JpDecoder>();
    case CharsetKind::Utf16Le:
    case CharsetKind::Utf16Be:
        return std::make_unique<CUtf16Decoder>(charset.kind == CharsetKind::Utf16Be);
    case CharsetKind::Utf8:
        return std::make_unique<CUtf8Decoder>();
    case CharsetKind::ShiftJis:
    case CharsetKind::Replacement:
        break;
    }
    return nullptr;
}

} // namespace

CCharsetDecoder::CCharsetDecoder(std::string_view charset)
    : m_decoder(kClosed)
{
    // Only labels marked for the decoder are read here: the EUC-JP and ISO-2022-JP names,
    // ISO-8859-1 and ASCII. Any other name, including the Shift_JIS ones and "windows-1255", goes
    // to iconv.
    if (const NamedCharset* own = CharsetNamed(charset, CharsetReader::Decoder)) {
        m_own = MakeDecoder(*own);
        return;
    }
    // The copy gives iconv_open the zero-terminated string it needs.
    OpenLibrary(std::string(charset));
}

CCharsetDecoder::CCharsetDecoder(const NamedCharset& charset)
    : m_own(MakeDecoder(charset))
    , m_decoder(kClosed)
{
}

void CCharsetDecoder::OpenLibrary(const std::string& name)
{
    // The C library's names are case-blind; its suffixes ("//IGNORE") and
    // odd characters are no names of a page's set.
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsCharsetNameByte))
        return;
    // For an unknown name iconv_open returns kClosed and IsOpen stays false. The form and the euro
    // flag are still set, but Decode never reaches them while the converter is closed.
    m_decoder = iconv_open("UTF-16LE", name.c_str());
    if (IsNameOf(name, {"UTF-16LE", "UTF-16BE", "UTF-16"}))
        m_form = Form::Utf16;
    else if (IsNameOf(name,
                 {"WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254",
                     "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258", "WINDOWS-874",
                     "CP1250", "CP1251", "CP1252", "CP1253", "CP1254", "CP1255", "CP1256", "CP1257",
                     "CP1258", "CP874"}))
        m_form = Form::WindowsSingleByte;
    else if (IsNameOf(name,
                 {"CP949", "EUC-KR", "UHC", "BIG5", "BIG5-HKSCS", "GB18030", "GBK", "GB2312",
                     "CP936", "CP950", "SHIFT_JIS", "CP932"}))
        m_form = Form::DoubleByte;
    // Browsers read the byte 0x80 of the Chinese sets as the euro sign, as
    // Windows writes it in GBK; the C library's GB18030 has no such byte.
    m_euroAt80 = IsNameOf(name, {"GB18030", "GBK", "GB2312", "CP936"});
}

CCharsetDecoder::~CCharsetDecoder()
{
    if (static_cast<iconv_t>(m_decoder) != kClosed)
        iconv_close(static_cast<iconv_t>(m_decoder));
}

bool CCharsetDecoder::IsOpen() const
{
    return m_own || static_cast<iconv_t>(m_decoder) != kClosed;
}

void CCharsetDecoder::Flush(std::u16string& out)
{
    char16_t buffer[8];
    char* target = reinterpret_cast<char*>(buffer);
    std::size_t targetLeft = sizeof buffer;
    // Null input makes iconv write what it holds and return to its initial state. Whatever it
    // writes, up to 8 units, is appended.
    iconv(static_cast<iconv_t>(m_decoder), nullptr, nullptr, &target, &targetLeft);
    out.append(buffer, (sizeof buffer - targetLeft) / sizeof(char16_t));
}

void CCharsetDecoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    if (m_own)
        m_own->Decode(bytes, last, out);
    else if (IsOpen())
        DecodeThroughLibrary(bytes, last, out);
}

void CCharsetDecoder::DecodeThroughLibrary(std::string_view bytes, bool last, std::u16string& out)
{
    const iconv_t decoder = static_cast<iconv_t>(m_decoder);
    std::string joined;
    // joined must outlive the loop, because bytes is pointed at it.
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
        // Read at once, before the append below could change errno.
        const int error = errno;
        out.append(buffer, (sizeof buffer - targetLeft) / sizeof(char16_t));
        // E2BIG only means the buffer filled; its part was just appended, so the loop goes on.
        // Success consumes all input and ends the loop.
        if (result != static_cast<std::size_t>(-1) || error == E2BIG)
            continue;
        const auto first = static_cast<unsigned char>(in[0]);
        const bool pairLead = m_form == Form::DoubleByte && first >= 0x81 && first <= 0xFE;
        // An undefined first byte ends its pair only with the byte after it.
        if ((error == EINVAL || (pairLead && inLeft < 2)) && !last) {
            // Keeps everything from the stopping byte onward, for example a lone lead byte 0x81 at
            // the end of a GBK piece. It returns without flushing, so the converter's state
            // carries over to the next piece.
            m_pending.assign(in, inLeft);
            return;
        }
        // A letter held back comes before what stopped the converter.
        Flush(out);
        if (error == EINVAL) {
            // A character cut off at the very end.
            out.push_back(kReplacement);
            // Dropping the rest means all the cut-off bytes give this one U+FFFD.
            break;
        }
        // In a double-byte set, suppose a rejected lead 0x81 is followed by 'A' (0x41). Only 0x81
        // is skipped, and 'A' is converted on the next round. If 0x81 is followed by 0xFF instead,
        // both bytes go under one U+FFFD.
        std::size_t skipped = 1;
        if (m_form == Form::Utf16)
            skipped = inLeft >= 2 ? 2 : 1;
        else if (pairLead && inLeft >= 2 && static_cast<unsigned char>(in[1]) >= 0x80)
            skipped = 2;
        // 0x80 lies below the pair-lead range, so here skipped is 1.
        if (m_euroAt80 && first == 0x80)
            out.push_back(kEuro);
        else if (m_form == Form::WindowsSingleByte && first >= 0x80 && first <= 0x9F)
            out.push_back(static_cast<char16_t>(first));
        else
            out.push_back(kReplacement);
        in += skipped;
        inLeft -= skipped;
    }
    // Without this, a character the converter holds back would be lost at the end.
    if (last)
        Flush(out);
}
