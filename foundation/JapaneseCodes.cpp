/*
 * Converts Japanese text between Shift_JIS (code page 932), EUC-JP and escape-designated JIS, and
 * between half-width and full-width katakana inside Shift_JIS or EUC-JP. Each public conversion
 * runs through Run, which clears the output, reserves room and turns an out-of-memory failure into
 * an empty result and FALSE. Double-byte characters travel as JIS row/cell codes:
 * ShiftJISToJISChar and JISToShiftJISChar do the arithmetic, with the exception tables checked
 * first. CJisWriter writes an escape only when the mode changes, and ReadJis tracks the mode of
 * JIS input and hands each character to a callback for the target form. Katakana conversions use
 * KanaIndex tables built once on first use.
 */
#include "foundation/JapaneseCodes.h"

#include "foundation/JapaneseCodeTables.h"
#include "platform/text/CodePage.h"
#include "platform/text/EucJpDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

using Bytes = const unsigned char*;

// ESC starts a mode sequence; SO and SI shift into and out of katakana in JIS text; SS2 precedes
// an EUC-JP half-width katakana; SS3 precedes a three-byte JIS X 0212 character.
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kSO = 0x0E;
constexpr unsigned char kSI = 0x0F;
constexpr unsigned char kSS2 = 0x8E;
constexpr unsigned char kSS3 = 0x8F;
constexpr std::uint32_t kGeta = 0x222E; // 〓, the stand-in for a character JIS lacks

bool IsLead(unsigned char b)
{
    // Both lead-byte ranges run up to 0xFC; ShiftJISToJISChar turns any lead byte with no JIS row
    // into the geta code.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool IsTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// A Shift_JIS double-byte character at p[i].
bool IsShiftJISPair(Bytes p, std::size_t i, std::size_t n)
{
    // A lead byte that is the last byte of the input is not a pair, so callers copy it as a single
    // byte.
    return i + 1 < n && IsLead(p[i]) && IsTrail(p[i + 1]);
}

bool IsEucByte(unsigned char b)
{
    return b >= 0xA1 && b <= 0xFE;
}

bool IsEucPair(Bytes p, std::size_t i, std::size_t n)
{
    return i + 1 < n && IsEucByte(p[i]) && IsEucByte(p[i + 1]);
}

bool IsHalfwidthKana(unsigned char b)
{
    return b >= 0xA0 && b <= 0xDF;
}

bool IsJisByte(unsigned char b)
{
    return b >= 0x21 && b <= 0x7E;
}

const CodePair* FindPair(const CodePair* table, std::uint32_t code)
{
    // Finds the table's end by scanning to the sentinel on each call; the binary search then
    // relies on the entries being sorted by from.
    const CodePair* end = table;
    while (end->from != kCodeTableEnd)
        ++end;
    const CodePair* hit = std::lower_bound(
        table, end, code, [](const CodePair& pair, std::uint32_t key) { return pair.from < key; });
    return (hit != end && hit->from == code) ? hit : nullptr;
}

bool IsJIS0213(std::uint32_t code)
{
    // The ranges are walked in ascending order, so a code below the current start lies in no later
    // range either, and the search ends early.
    for (const CodeRange* range = JIS0213Ranges; range->start != kCodeTableEnd; ++range) {
        if (code < range->start)
            return false;
        if (code < range->start + range->count)
            return true;
    }
    return false;
}

// The mode of a JIS text and the escape sequence that selects it.
enum class JisMode
{
    Ascii,
    Jis0208,
    Jis0213,
    Kana
};

// The designation written for each mode on output; ReadJis accepts a few more on input.
const char* EscapeFor(JisMode mode)
{
    switch (mode) {
    case JisMode::Ascii:
        return "\x1B(B";
    case JisMode::Jis0208:
        return "\x1B$B";
    case JisMode::Jis0213:
        return "\x1B$(O";
    case JisMode::Kana:
        return "\x1B(I";
    }
    return "";
}

// Appends to a JIS text, writing an escape only when a character needs a mode other than the last
// one written. It starts in ASCII, so all-ASCII input gets no escapes at all. Finish must come
// last so that the text ends in ASCII.
class CJisWriter
{
public:
    explicit CJisWriter(std::string& out)
        : m_out(out)
    {
    }

    void Put(JisMode mode, unsigned char b)
    {
        Switch(mode);
        m_out.push_back(static_cast<char>(b));
    }
    void PutCode(std::uint32_t code)
    {
        // Codes inside JIS0213Ranges go out under the JIS X 0213 plane 1 designation, and all
        // other codes under JIS X 0208.
        Switch(IsJIS0213(code) ? JisMode::Jis0213 : JisMode::Jis0208);
        m_out.push_back(static_cast<char>(code >> 8));
        m_out.push_back(static_cast<char>(code & 0xFF));
    }
    void Finish() { Switch(JisMode::Ascii); }

private:
    void Switch(JisMode mode)
    {
        if (mode != m_mode)
            m_out += EscapeFor(mode);
        m_mode = mode;
    }

    std::string& m_out;
    JisMode m_mode = JisMode::Ascii;
};

// Gives the JIS code as one number, with the row in the high byte and the cell in the low byte.
std::uint32_t ShiftJISToJISCode(unsigned char first, unsigned char second)
{
    unsigned char a = first;
    unsigned char b = second;
    ShiftJISToJISChar(a, b);
    return (static_cast<std::uint32_t>(a) << 8) | b;
}

// Writes a JIS row/cell pair as its two Shift_JIS bytes.
void AppendShiftJIS(std::string& out, unsigned char first, unsigned char second)
{
    JISToShiftJISChar(first, second);
    out.push_back(static_cast<char>(first));
    out.push_back(static_cast<char>(second));
}

// Runs one conversion; running out of memory leaves `out` empty and gives FALSE.
template <typename Convert>
BOOL Run(std::size_t length, const char* bytes, std::string& out, Convert convert)
{
    // Cleared first, so an empty or null input gives an empty output and TRUE.
    out.clear();
    if (length == 0 || !bytes)
        return TRUE;
    try {
        // Reserves the input length; escapes and SS2 prefixes can make the output longer, and the
        // string then grows as needed.
        out.reserve(length);
        convert(reinterpret_cast<Bytes>(bytes), length, out);
        // Gives back the capacity left over when the output came out shorter than the input.
        out.shrink_to_fit();
        return TRUE;
    } catch (const std::bad_alloc&) {
        // Swapping with an empty string also releases the capacity, which clear() would keep.
        std::string().swap(out);
        return FALSE;
    }
}

// Reads ESC sequences, SO and SI of a JIS text; `put` writes one character
// in the current mode.
template <typename Put> void ReadJis(Bytes p, std::size_t n, Put put)
{
    // Every JIS text starts in ASCII; the mode carries from one character to the next until an
    // escape, SO or SI changes it.
    JisMode mode = JisMode::Ascii;
    auto startsWith = [&](std::size_t i, const char* seq) {
        std::size_t len = std::strlen(seq);
        // Compares only when enough bytes remain, so a sequence cut off at the end of the input is
        // never matched.
        return n - i >= len && std::memcmp(p + i, seq, len) == 0;
    };
    // Two designations each select JIS X 0208 and ASCII; CJisWriter writes only the second of
    // each.
    static const struct
    {
        const char* sequence;
        JisMode mode;
    } kSequences[] = {
        {"\x1B$@", JisMode::Jis0208},
        {"\x1B$B", JisMode::Jis0208},
        {"\x1B$(O", JisMode::Jis0213},
        {"\x1B(B", JisMode::Ascii},
        {"\x1B(J", JisMode::Ascii},
        {"\x1B(I", JisMode::Kana},
    };
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b == kEsc) {
            bool known = false;
            for (const auto& s : kSequences) {
                if (startsWith(i, s.sequence)) {
                    mode = s.mode;
                    i += std::strlen(s.sequence);
                    known = true;
                    break;
                }
            }
            // An unknown escape is not skipped: the ESC byte falls through to put and is copied
            // like any other byte.
            if (known)
                continue;
        } else if (b == kSO || b == kSI) {
            mode = b == kSO ? JisMode::Kana : JisMode::Ascii;
            ++i;
            continue;
        }
        // put returns how many bytes it consumed: 2 for a double-byte character, otherwise 1.
        i += put(mode, p, i, n);
    }
}

// The first byte of every half-width entry of a katakana table, as the index
// of its first entry.
struct KanaIndex
{
    // -1 where no half-width entry has that key byte; otherwise the index of the first entry that
    // has it.
    std::array<int, 256> first;
    // Maps a full-width two-byte code to its half-width text; when several entries share one
    // full-width form, the last in table order is kept.
    std::unordered_map<std::uint32_t, const char*> halfOfFull;

    // keyByte is 1 for EUC-JP, whose half-width entries begin with SS2, so the byte after the SS2
    // tells the entries apart.
    explicit KanaIndex(const KanaPair* table, std::size_t keyByte)
    {
        first.fill(-1);
        for (int k = 0; table[k].halfwidth; ++k) {
            unsigned char key = static_cast<unsigned char>(table[k].halfwidth[keyByte]);
            if (first[key] < 0)
                first[key] = k;
            const auto* full = reinterpret_cast<Bytes>(table[k].fullwidth);
            halfOfFull[(static_cast<std::uint32_t>(full[0]) << 8) | full[1]] = table[k].halfwidth;
        }
    }
};

const KanaIndex& ShiftJISKana()
{
    // Built once on first use; C++11 initialises a function-local static only once, even with
    // several threads.
    static const KanaIndex index(ShiftJISKanaPairs, 0);
    return index;
}

const KanaIndex& EucJPKana()
{
    static const KanaIndex index(EucJPKanaPairs, 1);
    return index;
}

// Replaces the half-width entry that matches at p[i]; the first match in table
// order wins, so a voiced pair is taken before its base. Returns the bytes
// consumed, 0 when nothing matches.
std::size_t AppendFullwidth(const KanaPair* table, const KanaIndex& index, unsigned char key,
    Bytes p, std::size_t i, std::size_t n, std::string& out)
{
    int k = index.first[key];
    if (k < 0)
        return 0;
    // From the key's first entry, the scan runs on to the sentinel and compares each entry whole,
    // so entries sharing a key need not be next to each other.
    for (; table[k].halfwidth; ++k) {
        std::size_t len = std::strlen(table[k].halfwidth);
        // n - i >= len keeps the compare inside the input, so a voiced pair matches only when both
        // of its bytes are present.
        if (n - i >= len && std::memcmp(p + i, table[k].halfwidth, len) == 0) {
            out += table[k].fullwidth;
            return len;
        }
    }
    return 0;
}

// A JIS X 0212 character (0x8F and two bytes 0xA1-0xFE) at p[i].
bool IsEucTriple(Bytes p, std::size_t i, std::size_t n)
{
    return p[i] == kSS3 && i + 2 < n && IsEucByte(p[i + 1]) && IsEucByte(p[i + 2]);
}

// The code page 932 code of a JIS X 0212 character: the code page holds
// some of them (among its IBM kanji); the others, and those the code page
// writes in one byte, have none and are 0.
std::uint32_t Cp932CodeOfTriple(unsigned char first, unsigned char second)
{
    // Subtracting 0xA0 turns the EUC bytes 0xA1-0xFE into 1-94; for example, bytes 0xB0 0xA1 give
    // 0x10 and 0x01.
    const char16_t character = Jis0212ToUnicode(first - 0xA0, second - 0xA0);
    unsigned char bytes[2];
    // A result of 0 or 1 byte, or no Unicode character at all, gives no two-byte code.
    if (character == 0 || Cp932FromUnicode(character, bytes) != 2)
        return 0;
    return (static_cast<std::uint32_t>(bytes[0]) << 8) | bytes[1];
}

// Length of the EUC-JP character at p[i]: SS2 pairs, SS3 triples and the
// double-byte pairs stay whole.
std::size_t EucCharLength(Bytes p, std::size_t i, std::size_t n)
{
    // SS3 takes three bytes whenever three remain, and SS2 or an EUC byte takes two whenever two
    // remain, without checking the bytes that follow; a short tail goes one byte at a time.
    if (p[i] == kSS3 && n - i >= 3)
        return 3;
    if ((p[i] == kSS2 || IsEucByte(p[i])) && n - i >= 2)
        return 2;
    return 1;
}

} // namespace

void ShiftJISToJISChar(unsigned char& first, unsigned char& second)
{
    std::uint32_t code;
    // Lead bytes 0xF0-0xF9 are code page 932's user-defined area and always become the geta code.
    if (first >= 0xF0 && first <= 0xF9) {
        code = kGeta;
    } else if (const CodePair* pair = FindPair(ShiftJISToJISExceptions, (first << 8) | second)) {
        code = pair->to;
    } else {
        // For example, 0x88 0x9F gives row = (0x88 - 0x70) * 2 = 0x30; since 0x9F is not below
        // 0x9F, cell = 0x9F - 0x7E = 0x21, and the code is 0x3021. A trail below 0x9F belongs to
        // the odd row before, and trails from 0x80 lose one more because 0x7F is never a trail.
        int row = (first - (first <= 0x9F ? 0x70 : 0xB0)) * 2;
        int cell;
        if (second < 0x9F) {
            --row;
            cell = second - (second < 0x7F ? 0x1F : 0x20);
        } else {
            cell = second - 0x7E;
        }
        // Codes past the last lead byte that code page 932 defines fall
        // outside the 94 rows; like the user-defined area they have no JIS form.
        bool inside = row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E;
        code = inside ? static_cast<std::uint32_t>((row << 8) | cell) : kGeta;
    }
    first = static_cast<unsigned char>(code >> 8);
    second = static_cast<unsigned char>(code & 0xFF);
}

void JISToShiftJISChar(unsigned char& first, unsigned char& second)
{
    // The exceptions come first, so those JIS codes get their listed Shift_JIS bytes instead of
    // the computed ones.
    if (const CodePair* pair = FindPair(JISToShiftJISExceptions, (first << 8) | second)) {
        first = static_cast<unsigned char>(pair->to >> 8);
        second = static_cast<unsigned char>(pair->to & 0xFF);
        return;
    }
    // Reverses the arithmetic above: 0x30 0x21 gives a lead of ((0x30 + 1) >> 1) + 0x70 = 0x88,
    // and an even row takes trail 0x21 + 0x7E = 0x9F.
    unsigned char lead
        = static_cast<unsigned char>(((first + 1) >> 1) + (first <= 0x5E ? 0x70 : 0xB0));
    unsigned char trail;
    // Odd rows use the low part of the trail range and skip 0x7F, so cells from 0x60 add 0x20
    // instead of 0x1F.
    if (first & 1)
        trail = static_cast<unsigned char>(second + (second < 0x60 ? 0x1F : 0x20));
    else
        trail = static_cast<unsigned char>(second + 0x7E);
    first = lead;
    second = trail;
}

BOOL ShiftJISToEucJP(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        for (std::size_t i = 0; i < n;) {
            if (IsShiftJISPair(p, i, n)) {
                std::uint32_t code = ShiftJISToJISCode(p[i], p[i + 1]);
                // The EUC-JP form is the JIS code with the high bit set on both bytes, so the geta
                // code comes out as 0xA2 0xAE.
                o.push_back(static_cast<char>((code >> 8) | 0x80));
                o.push_back(static_cast<char>((code & 0xFF) | 0x80));
                i += 2;
                continue;
            }
            // Half-width katakana gets an SS2 prefix; every other single byte, including a lone
            // lead byte, is copied unchanged.
            if (IsHalfwidthKana(p[i]))
                o.push_back(static_cast<char>(kSS2));
            o.push_back(static_cast<char>(p[i]));
            ++i;
        }
    });
}

BOOL ShiftJISToJIS(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        CJisWriter writer(o);
        for (std::size_t i = 0; i < n;) {
            if (IsShiftJISPair(p, i, n)) {
                writer.PutCode(ShiftJISToJISCode(p[i], p[i + 1]));
                i += 2;
                continue;
            }
            if (IsHalfwidthKana(p[i]))
                writer.Put(JisMode::Kana, static_cast<unsigned char>(p[i] - 0x80));
            else
                writer.Put(JisMode::Ascii, p[i]);
            ++i;
        }
        // Returns the text to ASCII, writing an escape only if it ended in another mode.
        writer.Finish();
    });
}

BOOL EucJPToShiftJIS(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        for (std::size_t i = 0; i < n;) {
            if (IsEucPair(p, i, n)) {
                // Each EUC byte less 0x80 gives the JIS row and cell.
                AppendShiftJIS(o, static_cast<unsigned char>(p[i] - 0x80),
                    static_cast<unsigned char>(p[i + 1] - 0x80));
                i += 2;
            } else if (p[i] == kSS2 && i + 1 < n && IsHalfwidthKana(p[i + 1])) {
                o.push_back(static_cast<char>(p[i + 1]));
                i += 2;
            } else if (IsEucTriple(p, i, n)) {
                // One character, never the pair its last two bytes would be.
                std::uint32_t code = Cp932CodeOfTriple(p[i + 1], p[i + 2]);
                // With no code page 932 code, the geta code is written in its Shift_JIS form.
                if (code == 0) {
                    unsigned char first = kGeta >> 8;
                    unsigned char second = kGeta & 0xFF;
                    JISToShiftJISChar(first, second);
                    code = (static_cast<std::uint32_t>(first) << 8) | second;
                }
                o.push_back(static_cast<char>(code >> 8));
                o.push_back(static_cast<char>(code & 0xFF));
                i += 3;
            } else {
                // Any other byte, such as ASCII or an unpaired EUC byte, passes through unchanged.
                o.push_back(static_cast<char>(p[i]));
                ++i;
            }
        }
    });
}

BOOL EucJPToJIS(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        CJisWriter writer(o);
        for (std::size_t i = 0; i < n;) {
            if (IsEucPair(p, i, n)) {
                // The EUC bytes less 0x80 are the JIS code, which PutCode designates as JIS X 0208
                // or JIS X 0213.
                writer.PutCode((static_cast<std::uint32_t>(p[i] - 0x80) << 8) | (p[i + 1] - 0x80));
                i += 2;
            } else if (p[i] == kSS2 && i + 1 < n && IsHalfwidthKana(p[i + 1])) {
                writer.Put(JisMode::Kana, static_cast<unsigned char>(p[i + 1] - 0x80));
                i += 2;
            } else if (IsEucTriple(p, i, n)) {
                const std::uint32_t code = Cp932CodeOfTriple(p[i + 1], p[i + 2]);
                // Written as the JIS code of its code page 932 form, found through
                // ShiftJISToJISCode, or as the geta code when it has none.
                writer.PutCode(code == 0 ? kGeta : ShiftJISToJISCode(code >> 8, code & 0xFF));
                i += 3;
            } else {
                // Every other byte is written in ASCII mode, so an escape back to ASCII precedes
                // it when the text was elsewhere.
                writer.Put(JisMode::Ascii, p[i]);
                ++i;
            }
        }
        writer.Finish();
    });
}

// In katakana mode only 0x21-0x5F are katakana: a space stays a space.
BOOL JISToShiftJIS(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        ReadJis(p, n, [&o](JisMode mode, Bytes q, std::size_t i, std::size_t end) -> std::size_t {
            // In either double-byte mode, two 0x21-0x7E bytes make a character; JIS X 0213 codes
            // go through the same arithmetic as JIS X 0208.
            bool wide = mode == JisMode::Jis0208 || mode == JisMode::Jis0213;
            // A byte that cannot start a pair, or the last byte of the input, is copied as it is
            // even in a double-byte mode.
            if (wide && i + 1 < end && IsJisByte(q[i]) && IsJisByte(q[i + 1])) {
                AppendShiftJIS(o, q[i], q[i + 1]);
                return 2;
            }
            // Katakana mode adds 0x80 back, so 0x31 becomes 0xB1.
            if (mode == JisMode::Kana && q[i] >= 0x21 && q[i] <= 0x5F)
                o.push_back(static_cast<char>(q[i] + 0x80));
            else
                o.push_back(static_cast<char>(q[i]));
            return 1;
        });
    });
}

BOOL JISToEucJP(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        ReadJis(p, n, [&o](JisMode mode, Bytes q, std::size_t i, std::size_t end) -> std::size_t {
            bool wide = mode == JisMode::Jis0208 || mode == JisMode::Jis0213;
            if (wide && i + 1 < end && IsJisByte(q[i]) && IsJisByte(q[i + 1])) {
                // The EUC-JP double-byte form is each JIS byte with its high bit set.
                o.push_back(static_cast<char>(q[i] | 0x80));
                o.push_back(static_cast<char>(q[i + 1] | 0x80));
                return 2;
            }
            // Half-width katakana in EUC-JP is SS2 followed by the byte with its high bit set.
            if (mode == JisMode::Kana && q[i] >= 0x21 && q[i] <= 0x5F) {
                o.push_back(static_cast<char>(kSS2));
                o.push_back(static_cast<char>(q[i] + 0x80));
            } else {
                o.push_back(static_cast<char>(q[i]));
            }
            return 1;
        });
    });
}

BOOL HalfwidthKanaToFullwidth(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        const KanaIndex& index = ShiftJISKana();
        for (std::size_t i = 0; i < n;) {
            // Shift_JIS pairs are copied whole, so a trail byte in 0xA0-0xDF is never taken for
            // katakana.
            if (IsShiftJISPair(p, i, n)) {
                o.append(reinterpret_cast<const char*>(p + i), 2);
                i += 2;
                continue;
            }
            // AppendFullwidth returns the bytes it consumed: 2 when a katakana and the voicing
            // mark after it form one full-width character.
            std::size_t len = IsHalfwidthKana(p[i])
                ? AppendFullwidth(ShiftJISKanaPairs, index, p[i], p, i, n, o)
                : 0;
            // A byte with no table entry, or any other single byte, is copied as it is.
            if (len == 0) {
                o.push_back(static_cast<char>(p[i]));
                len = 1;
            }
            i += len;
        }
    });
}

BOOL FullwidthKanaToHalfwidth(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        const KanaIndex& index = ShiftJISKana();
        for (std::size_t i = 0; i < n;) {
            if (IsShiftJISPair(p, i, n)) {
                // Only full-width forms that the table pairs with a half-width entry change; the
                // lookup key has the lead byte high and the trail byte low.
                auto it = index.halfOfFull.find((static_cast<std::uint32_t>(p[i]) << 8) | p[i + 1]);
                if (it != index.halfOfFull.end())
                    o += it->second;
                else
                    o.append(reinterpret_cast<const char*>(p + i), 2);
                i += 2;
                continue;
            }
            // Single bytes, half-width katakana among them, pass through unchanged.
            o.push_back(static_cast<char>(p[i]));
            ++i;
        }
    });
}

BOOL EucJPHalfwidthKanaToFullwidth(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        const KanaIndex& index = EucJPKana();
        for (std::size_t i = 0; i < n;) {
            std::size_t len = 0;
            // The index is keyed on the byte after SS2, but matching starts at i, so the whole SS2
            // pair is compared and consumed.
            if (p[i] == kSS2 && i + 1 < n && IsHalfwidthKana(p[i + 1]))
                len = AppendFullwidth(EucJPKanaPairs, index, p[i + 1], p, i, n, o);
            if (len == 0) {
                // Anything not converted is copied as one whole EUC character, so a pair or a JIS
                // X 0212 triple is never split and its later bytes are not read as SS2.
                len = EucCharLength(p, i, n);
                o.append(reinterpret_cast<const char*>(p + i), len);
            }
            i += len;
        }
    });
}

BOOL EucJPFullwidthKanaToHalfwidth(std::size_t length, const char* bytes, std::string& out)
{
    return Run(length, bytes, out, [](Bytes p, std::size_t n, std::string& o) {
        const KanaIndex& index = EucJPKana();
        for (std::size_t i = 0; i < n;) {
            std::size_t len = EucCharLength(p, i, n);
            // Only double-byte EUC characters can be full-width katakana; an SS2 pair also has
            // length 2 but is ruled out because SS2 is not an EUC byte.
            if (len == 2 && IsEucByte(p[i])) {
                auto it = index.halfOfFull.find((static_cast<std::uint32_t>(p[i]) << 8) | p[i + 1]);
                if (it != index.halfOfFull.end()) {
                    o += it->second;
                    i += 2;
                    continue;
                }
            }
            // Everything else, a triple or SS2 pair included, is copied whole.
            o.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        }
    });
}
