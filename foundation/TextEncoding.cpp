/*
 * Guesses an encoding by scoring the same bytes as Shift_JIS, EUC-JP and UTF-8, each score being
 * points for well-formed characters minus penalties for bytes that fit none; byte-order marks
 * decide first. Conversion goes directly between EUC-JP and JIS and otherwise through Shift_JIS.
 * Buffer converters report no change with an empty result, while code-page converters report
 * failure with one. The code-page converters pass through UTF-16 by MultiByteToWideChar and
 * WideCharToMultiByte, and width mapping uses LCMapStringA in the user's locale.
 */
#include "foundation/TextEncoding.h"

#include "foundation/JapaneseCodes.h"
#include "platform/locale/LocaleMap.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Raw code 7 overlaps ENCODING_UTF16BE, so a DetectTextEncoding result must pass through
// EncodingKindFromCode before it is compared with a kind. For example, FF FE gives 7, which
// becomes ENCODING_UTF16LE.
constexpr int kRawUtf16LE = 7;
constexpr int kRawUtf16BE = 8;

bool InRange(unsigned char b, unsigned char low, unsigned char high)
{
    return b >= low && b <= high;
}

// Scores are 64-bit: megabytes of undecodable bytes add up to far more than
// 32 bits hold.
struct Score
{
    std::int64_t points = 0;
    std::int64_t penalty = 0;
    std::int64_t Value() const { return points - penalty; }
};

// Shift_JIS; also tells whether every byte is ASCII and whether an ESC occurs.
Score ScoreShiftJIS(const unsigned char* b, std::size_t n, bool& allAscii, bool& hasEscape)
{
    Score s;
    std::size_t kanaRun = 0;
    for (std::size_t i = 0; i < n;) {
        unsigned char c = b[i];
        if (c >= 0x80)
            allAscii = false;
        if (c == 0x1B)
            hasEscape = true;
        // Each single-byte katakana earns 7 and lengthens the run. The run's length is judged only
        // when some other byte follows it.
        if (InRange(c, 0xA0, 0xDF)) {
            s.points += 7;
            ++kanaRun;
            ++i;
            continue;
        }
        // 8E xx 8E: the EUC-JP shape of half-width katakana.
        if (c == 0x8E && n - i > 2 && b[i + 2] == 0x8E && InRange(b[i + 1], 0xA0, 0xDF))
            s.penalty += 1;
        // A lone half-width katakana is more likely part of another encoding.
        if (kanaRun == 1)
            s.penalty += 1;
        kanaRun = 0;
        // A lead byte counts as a pair only when its trail byte lies inside the buffer. A lead
        // byte at the very end falls through to the penalty for a lone high byte.
        if (IsCp932LeadByte(c) && n - i > 1 && IsCp932TrailByte(b[i + 1])) {
            s.points += 16;
            i += 2;
            continue;
        }
        if (c >= 0x80)
            s.penalty += 256;
        ++i;
    }
    return s;
}

Score ScoreEucJP(const unsigned char* b, std::size_t n)
{
    Score s;
    std::size_t ss2Run = 0;
    for (std::size_t i = 0; i < n;) {
        unsigned char c = b[i];
        // SS2 (0x8E) must be followed by a half-width katakana byte. A lone 0x8E, or one followed
        // badly, costs 256 and the scan moves on by one byte.
        if (c == 0x8E) {
            if (n - i > 1 && InRange(b[i + 1], 0xA0, 0xDF)) {
                s.points += 10;
                ++ss2Run;
                i += 2;
            } else {
                s.penalty += 256;
                ++i;
            }
            continue;
        }
        if (ss2Run == 1)
            s.penalty += 1;
        ss2Run = 0;
        if (InRange(c, 0xA1, 0xFE)) {
            if (n - i > 1 && InRange(b[i + 1], 0xA1, 0xFE)) {
                s.points += 16;
                i += 2;
                continue;
            }
            s.penalty += 256;
        } else if (c == 0x8F) {
            // 0x8F starts a three-byte character. It costs 100 when both following bytes are
            // present but out of range, and 256 when the buffer ends first.
            if (n - i > 2) {
                if (InRange(b[i + 1], 0xA1, 0xFE) && InRange(b[i + 2], 0xA1, 0xFE)) {
                    s.points += 16;
                    i += 3;
                    continue;
                }
                s.penalty += 100;
            } else {
                s.penalty += 256;
            }
        } else if (c >= 0x80) {
            s.penalty += 256;
        }
        ++i;
    }
    return s;
}

// Four-byte sequences count as errors: code page 932 cannot hold them anyway.
Score ScoreUtf8(const unsigned char* b, std::size_t n)
{
    Score s;
    auto isTail = [](unsigned char c) { return InRange(c, 0x80, 0xBF); };
    for (std::size_t i = 0; i < n;) {
        unsigned char c = b[i];
        if (InRange(c, 0xC0, 0xDF)) {
            // A two-byte lead at the very end costs 1000 and a wrong second byte costs 100. In
            // both cases only the lead byte is consumed.
            if (n - i < 2) {
                s.penalty += 1000;
            } else if (isTail(b[i + 1])) {
                s.points += 10;
                i += 2;
                continue;
            } else {
                s.penalty += 100;
            }
        } else if (InRange(c, 0xE0, 0xEF)) {
            if (n - i >= 3 && isTail(b[i + 1]) && isTail(b[i + 2])) {
                s.points += 15;
                i += 3;
                continue;
            }
            s.penalty += 1000;
        } else if (c >= 0x80) {
            s.penalty += 1000;
        }
        ++i;
    }
    return s;
}

using BufferConverter = BOOL (*)(std::size_t, const char*, std::string&);

// A buffer conversion: FALSE only when memory runs out; an empty result
// leaves the text as it was.
BOOL ApplyBuffer(BufferConverter convert, std::string& text)
{
    std::string out;
    if (!convert(text.size(), text.data(), out))
        return FALSE;
    if (!out.empty())
        text.swap(out);
    return TRUE;
}

// A code-page conversion whose result is empty could not read the text:
// that is a failure and the text stays as it was.
BOOL ApplyCodePage(std::string (*convert)(const std::string&), std::string& text)
{
    std::string out = convert(text);
    if (out.empty())
        return FALSE;
    text.swap(out);
    return TRUE;
}

BOOL ConvertFromShiftJIS(std::string& text, int target)
{
    switch (target) {
    case ENCODING_EUCJP:
        return ApplyBuffer(ShiftJISToEucJP, text);
    case ENCODING_JIS:
        return ApplyBuffer(ShiftJISToJIS, text);
    case ENCODING_UTF8:
        return ApplyCodePage(ShiftJISToUtf8, text);
    default:
        return TRUE;
    }
}

} // namespace

int DetectTextEncoding(std::size_t n, const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return kRawUtf16LE;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return kRawUtf16BE;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return ENCODING_UTF8;
    // An empty or null buffer counts as ASCII.
    if (n == 0 || !bytes)
        return ENCODING_ASCII;

    bool allAscii = true;
    bool hasEscape = false;
    // The scorer only clears `allAscii` and sets `hasEscape`, so they must start true and false. A
    // 7-bit text containing ESC is taken as JIS, whose escape sequences switch character sets.
    std::int64_t s = ScoreShiftJIS(b, n, allAscii, hasEscape).Value();
    if (allAscii)
        return hasEscape ? ENCODING_JIS : ENCODING_ASCII;
    std::int64_t e = ScoreEucJP(b, n).Value();
    std::int64_t u = ScoreUtf8(b, n).Value();
    // Example: for the bytes B0 B1, Shift_JIS scores 7 + 7 = 14 as a run of two katakana, EUC-JP
    // scores 16 as one pair, and UTF-8 scores -2000 for two stray bytes, so the result is EUC-JP.
    // If Shift_JIS and EUC-JP score equal, the result is ENCODING_UNKNOWN whatever UTF-8 scored.
    if (s > e)
        return s > u ? ENCODING_SHIFTJIS : s < u ? ENCODING_UTF8 : ENCODING_UNKNOWN;
    if (s < e)
        return e > u ? ENCODING_EUCJP : e < u ? ENCODING_UTF8 : ENCODING_UNKNOWN;
    return ENCODING_UNKNOWN;
}

int EncodingKindFromCode(int code)
{
    if (code >= ENCODING_ASCII && code <= ENCODING_UTF8)
        return code;
    if (code == kRawUtf16LE)
        return ENCODING_UTF16LE;
    if (code == kRawUtf16BE)
        return ENCODING_UTF16BE;
    return ENCODING_UNKNOWN;
}

int DetectEncodingKind(const std::string& text)
{
    return EncodingKindFromCode(DetectTextEncoding(text.size(), text.data()));
}

BOOL ConvertEncoding(std::string& text, int target, int source)
{
    // A detected UTF-16 source passes this check and is then refused by the switch's default case.
    if (source == ENCODING_UNKNOWN) {
        source = DetectEncodingKind(text);
        if (source == ENCODING_UNKNOWN)
            return FALSE;
    }
    if (source == ENCODING_ASCII || target == source || text.empty())
        return TRUE;
    if (target < ENCODING_SHIFTJIS || target > ENCODING_UTF8)
        return FALSE;
    switch (source) {
    case ENCODING_SHIFTJIS:
        // Shift_JIS converts in place without a copy, because both Apply helpers leave the text as
        // it was when they fail.
        return ConvertFromShiftJIS(text, target);
    case ENCODING_EUCJP:
        if (target == ENCODING_JIS)
            return ApplyBuffer(EucJPToJIS, text);
        // EUC-JP and JIS convert into each other directly; every other pairing continues below.
        // Example: UTF-8 to EUC-JP runs Utf8ToShiftJIS, then ShiftJISToEucJP.
        break;
    case ENCODING_JIS:
        if (target == ENCODING_EUCJP)
            return ApplyBuffer(JISToEucJP, text);
        break;
    case ENCODING_UTF8:
        break;
    default:
        return FALSE;
    }
    // Through Shift_JIS; the text changes only when every step succeeds.
    std::string work = text;
    BOOL ok = source == ENCODING_EUCJP ? ApplyBuffer(EucJPToShiftJIS, work)
        : source == ENCODING_JIS       ? ApplyBuffer(JISToShiftJIS, work)
                                       : ApplyCodePage(Utf8ToShiftJIS, work);
    // For a Shift_JIS target, ConvertFromShiftJIS returns TRUE and leaves the text untouched, so
    // the first step alone does the conversion.
    if (!ok || !ConvertFromShiftJIS(work, target))
        return FALSE;
    text.swap(work);
    return TRUE;
}

std::string ToShiftJIS(const std::string& text)
{
    std::string copy = text;
    // The result is ignored; on failure the copy is returned exactly as given.
    ConvertEncoding(copy, ENCODING_SHIFTJIS);
    return copy;
}

std::string ToEucJP(const std::string& text)
{
    std::string copy = text;
    ConvertEncoding(copy, ENCODING_EUCJP);
    return copy;
}

std::string ToJIS(const std::string& text)
{
    std::string copy = text;
    ConvertEncoding(copy, ENCODING_JIS);
    return copy;
}

std::string ToUtf8(const std::string& text)
{
    std::string copy = text;
    ConvertEncoding(copy, ENCODING_UTF8);
    return copy;
}

std::string ToFullwidthKana(const std::string& text)
{
    std::string copy = text;
    ApplyBuffer(HalfwidthKanaToFullwidth, copy);
    return copy;
}

std::string ToHalfwidthKana(const std::string& text)
{
    std::string copy = text;
    ApplyBuffer(FullwidthKanaToHalfwidth, copy);
    return copy;
}

std::string NormalizeWidth(const std::string& text)
{
    // The platform call takes int lengths, hence the INT_MAX guard.
    if (text.empty() || text.size() >= INT_MAX)
        return text;
    std::string half(text.size() + 1, '\0');
    // The buffer is one byte longer than the text. A result that does not fit makes the call
    // return 0, and the text comes back unchanged.
    int n = LCMapStringA(GetUserDefaultLCID(), LCMAP_HALFWIDTH, text.data(),
        static_cast<int>(text.size()), half.data(), static_cast<int>(half.size()));
    if (n <= 0)
        return text;
    half.resize(static_cast<std::size_t>(n));
    ApplyBuffer(HalfwidthKanaToFullwidth, half);
    return half;
}

std::string ToFullwidth(const std::string& text)
{
    if (text.empty() || text.size() >= INT_MAX)
        return text;
    LCID locale = GetUserDefaultLCID();
    int length = static_cast<int>(text.size());
    // The first call, with no buffer, returns the size needed; the second fills a buffer of
    // exactly that size.
    int needed = LCMapStringA(locale, LCMAP_FULLWIDTH, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return text;
    std::string full(static_cast<std::size_t>(needed), '\0');
    int n = LCMapStringA(locale, LCMAP_FULLWIDTH, text.data(), length, full.data(), needed);
    if (n <= 0)
        return text;
    full.resize(static_cast<std::size_t>(n));
    return full;
}

// The conversions below are called with a buffer that the result always
// fits (a byte gives at most one UTF-16 unit; a unit at most three bytes), so
// each text is converted once instead of once to measure and once to fill.
std::u16string MultiByteToWide(const std::string& text, UINT codePage, DWORD flags)
{
    if (text.empty() || text.size() >= INT_MAX)
        return std::u16string();
    const int length = static_cast<int>(text.size());
    std::u16string wide(text.size(), u'\0');
    const int converted
        = MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), length);
    if (converted <= 0)
        return std::u16string();
    wide.resize(static_cast<std::size_t>(converted));
    // find returns npos when there is no NUL, so min keeps the whole result; otherwise the result
    // is cut at the first NUL.
    wide.resize(std::min(wide.size(), wide.find(u'\0')));
    return wide;
}

std::string WideToMultiByte(
    const std::u16string& text, UINT codePage, DWORD flags, const char* defaultChar)
{
    // The limit is INT_MAX / 3 so that the buffer of three bytes per unit still fits an int.
    if (text.empty() || text.size() >= INT_MAX / 3)
        return std::string();
    const int length = static_cast<int>(text.size());
    std::string narrow(text.size() * 3, '\0');
    const int converted = WideCharToMultiByte(codePage, flags, text.data(), length, narrow.data(),
        static_cast<int>(narrow.size()), defaultChar, nullptr);
    if (converted <= 0)
        return std::string();
    narrow.resize(static_cast<std::size_t>(converted));
    narrow.resize(std::min(narrow.size(), narrow.find('\0')));
    return narrow;
}

std::u16string ShiftJISToWide(const std::string& text)
{
    // MB_ERR_INVALID_CHARS makes any undefined sequence fail the whole call, which MultiByteToWide
    // turns into an empty string.
    return MultiByteToWide(text, CP_SHIFTJIS, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
}

std::u16string Utf8ToWide(const std::string& text)
{
    return MultiByteToWide(text, CP_UTF8, 0);
}

std::string WideToShiftJIS(const std::u16string& text)
{
    return WideToMultiByte(text, CP_SHIFTJIS, kOutsideTextFlags, " ");
}

std::string WideToShiftJIS(std::u16string_view text, std::vector<std::size_t>* changedAt)
{
    return Utf16ToCp932(text, kOutsideTextFlags, " ", changedAt);
}

std::string WideToUtf8(const std::u16string& text)
{
    return WideToMultiByte(text, CP_UTF8, 0, nullptr);
}

std::string ShiftJISToUtf8(const std::string& text)
{
    // An empty result, whether from a rejected input or an empty text, is what ApplyCodePage reads
    // as failure.
    return WideToUtf8(ShiftJISToWide(text));
}

std::string Utf8ToShiftJIS(const std::string& text)
{
    return WideToShiftJIS(Utf8ToWide(text));
}
