/*
 * Maps code page 932 text between widths by way of Unicode: MapWidth decodes one character at a
 * time, looks it up in tables built once on first use and encodes the other form back, copying the
 * source bytes wherever the lookup or the encoding fails; LCMapStringA checks its arguments and
 * flags, then measures or copies MapWidth's result.
 */
#include "platform/locale/LocaleMap.h"

#include "platform/errors/WinError.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <QString>

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// The full-width forms of the half-width katakana block U+FF61-U+FF9F, in
// code point order; the two voicing marks map to the spacing marks.
constexpr char16_t kFullKana[]
    = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
      u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
constexpr char16_t kFirstHalfKana = 0xFF61;
constexpr char16_t kHalfVoiced = 0xFF9E;
constexpr char16_t kHalfSemiVoiced = 0xFF9F;
static_assert(sizeof kFullKana / sizeof kFullKana[0] - 1 == 0xFF9F - 0xFF61 + 1);

struct WidthTables
{
    std::unordered_map<char16_t, std::u16string> toHalf;
    std::unordered_map<char16_t, char16_t> toFull;
    // Half-width base followed by a half-width voicing mark, as one key.
    std::unordered_map<char32_t, char16_t> joined;

    WidthTables()
    {
        toHalf[0x3000] = std::u16string(1, u' ');
        toFull[u' '] = 0x3000;
        for (char16_t c = 0x21; c <= 0x7E; ++c) {
            // Full-width ASCII lies at a fixed offset: 'A' 0x41 plus 0xFEE0 is U+FF21.
            char16_t wide = static_cast<char16_t>(c + 0xFEE0);
            toHalf[wide] = std::u16string(1, c);
            toFull[c] = wide;
        }
        for (char16_t half = kFirstHalfKana; half <= kHalfSemiVoiced; ++half) {
            char16_t full = kFullKana[half - kFirstHalfKana];
            toHalf[full] = std::u16string(1, half);
            toFull[half] = full;
            if (half >= kHalfVoiced)
                continue;
            for (char16_t mark : {kHalfVoiced, kHalfSemiVoiced}) {
                const QChar pair[2] = {QChar(full), QChar(mark == kHalfVoiced ? 0x3099 : 0x309A)};
                // NFC composes a base with the combining mark U+3099 or U+309A into one character
                // when Unicode has one: カ with U+3099 gives ガ.
                QString composed = QString(pair, 2).normalized(QString::NormalizationForm_C);
                // No single character, as for ア with the semi-voiced mark, so this pair is neither
                // split nor joined.
                if (composed.size() != 1)
                    continue;
                char16_t one = composed.at(0).unicode();
                toHalf[one] = std::u16string {half, mark};
                // The key packs the half-width base into the high 16 bits and the mark into the
                // low ones, the form MapWidth looks up.
                joined[(static_cast<char32_t>(half) << 16) | mark] = one;
            }
        }
    }
};

const WidthTables& Tables()
{
    static const WidthTables tables;
    return tables;
}

// Appends the code page 932 form of the characters, or returns false when
// code page 932 cannot hold one of them.
bool AppendCp932(std::string& out, const std::u16string& text)
{
    // Encoded into a local string first, so that a character that fails part way leaves out
    // untouched and the caller can copy the source bytes instead.
    std::string bytes;
    for (char16_t u : text) {
        unsigned char code[2];
        int n = Cp932FromUnicode(u, code);
        if (n == 0)
            return false;
        bytes.append(reinterpret_cast<const char*>(code), static_cast<std::size_t>(n));
    }
    out += bytes;
    return true;
}

std::string MapWidth(const char* text, std::size_t n, DWORD flags)
{
    const WidthTables& tables = Tables();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n;) {
        std::size_t len = Cp932CharLength(text + i, n - i);
        char16_t u = Cp932ToUnicode(p + i, len);
        bool mapped = false;
        // A zero character takes neither branch, so its bytes are copied unchanged.
        if (u != 0 && (flags & LCMAP_HALFWIDTH)) {
            auto it = tables.toHalf.find(u);
            mapped = it != tables.toHalf.end() && AppendCp932(out, it->second);
        } else if (u != 0) {
            // Looks one character ahead: half-width ｶ U+FF76 followed by ﾞ U+FF9E makes the key
            // 0xFF76FF9E, which joins to ガ, and both are consumed.
            std::size_t nextLen = i + len < n ? Cp932CharLength(text + i + len, n - i - len) : 0;
            char16_t next = nextLen ? Cp932ToUnicode(p + i + len, nextLen) : 0;
            auto joined = tables.joined.find((static_cast<char32_t>(u) << 16) | next);
            if (next != 0 && joined != tables.joined.end()
                && AppendCp932(out, std::u16string(1, joined->second))) {
                i += len + nextLen;
                continue;
            }
            // No join, or the joined character has no code page 932 form: the character is widened
            // alone.
            auto it = tables.toFull.find(u);
            mapped = it != tables.toFull.end() && AppendCp932(out, std::u16string(1, it->second));
        }
        if (!mapped)
            out.append(text + i, len);
        i += len;
    }
    return out;
}

} // namespace

LCID GetUserDefaultLCID()
{
    return LOCALE_JAPANESE;
}

int LCMapStringA(
    LCID /*locale*/, DWORD flags, LPCSTR source, int sourceLength, LPSTR target, int targetLength)
{
    // The target may be null only when its length is 0, a request for the size needed.
    if (!source || sourceLength == 0 || sourceLength < -1 || targetLength < 0
        || (targetLength > 0 && !target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD width = LCMAP_HALFWIDTH | LCMAP_FULLWIDTH;
    // Exactly one of the two width flags, and no other flag, is accepted.
    if ((flags & ~width) != 0 || (flags & width) == 0 || (flags & width) == width) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::size_t n
        = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
    std::string mapped = MapWidth(source, n, flags);
    if (mapped.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (targetLength == 0)
        return static_cast<int>(mapped.size());
    if (static_cast<std::size_t>(targetLength) < mapped.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, mapped.data(), mapped.size());
    return static_cast<int>(mapped.size());
}
