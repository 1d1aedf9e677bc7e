#include "reference/WebDecoders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace reference {

namespace {

constexpr int kEnd = -1;
constexpr char32_t kError = 0xFFFD;

// An index: the code point of each pointer, 0 for none.
using Index = std::vector<char32_t>;

struct Standard
{
    std::map<std::string, Index> indexes;
    std::vector<std::pair<std::uint32_t, char32_t>> gb18030Ranges;
    std::map<std::string, std::string> labels;
};

char16_t (*g_eucJpIbmRows)(int row, int cell) = nullptr;

Standard& TheStandard()
{
    static Standard standard;
    return standard;
}

std::vector<std::pair<std::uint32_t, char32_t>> ReadPairs(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "no reference file %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<std::pair<std::uint32_t, char32_t>> pairs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::uint32_t pointer = 0;
        std::uint32_t codePoint = 0;
        fields >> std::hex >> pointer >> codePoint;
        pairs.emplace_back(pointer, codePoint);
    }
    return pairs;
}

const Index& IndexNamed(const std::string& name)
{
    return TheStandard().indexes.at(name);
}

char32_t IndexCodePoint(const Index& index, long pointer)
{
    return pointer >= 0 && static_cast<std::size_t>(pointer) < index.size()
        ? index[static_cast<std::size_t>(pointer)]
        : 0;
}

bool IsAscii(int byte)
{
    return byte >= 0 && byte <= 0x7F;
}

bool InRange(int byte, int first, int last)
{
    return byte >= first && byte <= last;
}

// The input of a decoder: bytes, with the end after them, and the bytes a
// handler gives back in front.
class Queue
{
public:
    explicit Queue(std::string_view bytes)
    {
        for (char c : bytes)
            m_items.push_back(static_cast<unsigned char>(c));
        m_items.push_back(kEnd);
    }
    int Read()
    {
        const int item = m_items.front();
        if (item != kEnd)
            m_items.pop_front();
        return item;
    }
    void Prepend(std::initializer_list<int> bytes)
    {
        m_items.insert(m_items.begin(), bytes.begin(), bytes.end());
    }

private:
    std::deque<int> m_items;
};

// What a handler gives: continue, finished, or code points (an error is
// U+FFFD).
enum class Step
{
    Continue,
    Finished,
    Output,
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    virtual Step Handle(Queue& queue, int byte, std::u32string& out) = 0;
};

class SingleByte : public Decoder
{
public:
    explicit SingleByte(const Index& index)
        : m_index(index)
    {
    }
    Step Handle(Queue&, int byte, std::u32string& out) override
    {
        if (byte == kEnd)
            return Step::Finished;
        if (IsAscii(byte)) {
            out += static_cast<char32_t>(byte);
            return Step::Output;
        }
        const char32_t codePoint = IndexCodePoint(m_index, byte - 0x80);
        out += codePoint ? codePoint : kError;
        return Step::Output;
    }

private:
    const Index& m_index;
};

class Gb18030 : public Decoder
{
public:
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        if (byte == kEnd && m_first == 0 && m_second == 0 && m_third == 0)
            return Step::Finished;
        if (byte == kEnd) {
            m_first = m_second = m_third = 0;
            out += kError;
            return Step::Output;
        }
        if (m_third != 0) {
            if (!InRange(byte, 0x30, 0x39)) {
                queue.Prepend({m_second, m_third, byte});
                m_first = m_second = m_third = 0;
                out += kError;
                return Step::Output;
            }
            const long pointer = ((m_first - 0x81) * (10 * 126 * 10))
                + ((m_second - 0x30) * (10 * 126)) + ((m_third - 0x81) * 10) + byte - 0x30;
            const char32_t codePoint = RangesCodePoint(pointer);
            m_first = m_second = m_third = 0;
            out += codePoint ? codePoint : kError;
            return Step::Output;
        }
        if (m_second != 0) {
            if (InRange(byte, 0x81, 0xFE)) {
                m_third = byte;
                return Step::Continue;
            }
            queue.Prepend({m_second, byte});
            m_first = m_second = 0;
            out += kError;
            return Step::Output;
        }
        if (m_first != 0) {
            if (InRange(byte, 0x30, 0x39)) {
                m_second = byte;
                return Step::Continue;
            }
            const int lead = m_first;
            long pointer = -1;
            m_first = 0;
            const int offset = byte < 0x7F ? 0x40 : 0x41;
            if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFE))
                pointer = (lead - 0x81) * 190 + (byte - offset);
            const char32_t codePoint
                = pointer < 0 ? 0 : IndexCodePoint(IndexNamed("gb18030"), pointer);
            if (codePoint) {
                out += codePoint;
                return Step::Output;
            }
            if (IsAscii(byte))
                queue.Prepend({byte});
            out += kError;
            return Step::Output;
        }
        if (IsAscii(byte)) {
            out += static_cast<char32_t>(byte);
            return Step::Output;
        }
        if (byte == 0x80) {
            out += U'\u20AC';
            return Step::Output;
        }
        if (InRange(byte, 0x81, 0xFE)) {
            m_first = byte;
            return Step::Continue;
        }
        out += kError;
        return Step::Output;
    }

private:
    static char32_t RangesCodePoint(long pointer)
    {
        if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
            return 0;
        if (pointer == 7457)
            return 0xE7C7;
        std::pair<std::uint32_t, char32_t> last {0, 0};
        for (const auto& range : TheStandard().gb18030Ranges) {
            if (range.first <= static_cast<std::uint32_t>(pointer))
                last = range;
        }
        return last.second + static_cast<char32_t>(pointer) - last.first;
    }

    int m_first = 0;
    int m_second = 0;
    int m_third = 0;
};

// Big5, EUC-KR, Shift_JIS: a lead byte and the pointer it makes with the
// next.
class TwoByte : public Decoder
{
public:
    enum class Kind
    {
        Big5,
        EucKr,
        ShiftJis,
    };
    explicit TwoByte(Kind kind)
        : m_kind(kind)
    {
    }
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        if (byte == kEnd && m_lead != 0) {
            m_lead = 0;
            out += kError;
            return Step::Output;
        }
        if (byte == kEnd)
            return Step::Finished;
        if (m_lead != 0) {
            const int lead = m_lead;
            m_lead = 0;
            if (Pair(lead, byte, out))
                return Step::Output;
            if (IsAscii(byte))
                queue.Prepend({byte});
            out += kError;
            return Step::Output;
        }
        if (IsAscii(byte) || (m_kind == Kind::ShiftJis && byte == 0x80)) {
            out += static_cast<char32_t>(byte);
            return Step::Output;
        }
        if (m_kind == Kind::ShiftJis && InRange(byte, 0xA1, 0xDF)) {
            out += static_cast<char32_t>(0xFF61 - 0xA1 + byte);
            return Step::Output;
        }
        const bool lead = m_kind == Kind::ShiftJis
            ? InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC)
            : InRange(byte, 0x81, 0xFE);
        if (lead) {
            m_lead = byte;
            return Step::Continue;
        }
        out += kError;
        return Step::Output;
    }

private:
    // The pair's code points, false for none.
    bool Pair(int lead, int byte, std::u32string& out) const
    {
        long pointer = -1;
        switch (m_kind) {
        case Kind::Big5: {
            const int offset = byte < 0x7F ? 0x40 : 0x62;
            if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0xA1, 0xFE))
                pointer = (lead - 0x81) * 157 + (byte - offset);
            const std::map<long, std::u32string> pairs {{1133, U"\u00CA\u0304"},
                {1135, U"\u00CA\u030C"}, {1164, U"\u00EA\u0304"}, {1166, U"\u00EA\u030C"}};
            const auto pair = pairs.find(pointer);
            if (pair != pairs.end()) {
                out += pair->second;
                return true;
            }
            return Append(IndexNamed("big5"), pointer, out);
        }
        case Kind::EucKr:
            if (InRange(byte, 0x41, 0xFE))
                pointer = (lead - 0x81) * 190 + (byte - 0x41);
            return Append(IndexNamed("euc-kr"), pointer, out);
        case Kind::ShiftJis: {
            const int offset = byte < 0x7F ? 0x40 : 0x41;
            const int leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
            if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC))
                pointer = (lead - leadOffset) * 188 + byte - offset;
            if (pointer >= 8836 && pointer <= 10715) {
                out += static_cast<char32_t>(0xE000 - 8836 + pointer);
                return true;
            }
            return Append(IndexNamed("jis0208"), pointer, out);
        }
        }
        return false;
    }

    static bool Append(const Index& index, long pointer, std::u32string& out)
    {
        const char32_t codePoint = pointer < 0 ? 0 : IndexCodePoint(index, pointer);
        if (codePoint)
            out += codePoint;
        return codePoint != 0;
    }

    Kind m_kind;
    int m_lead = 0;
};

class EucJp : public Decoder
{
public:
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        if (byte == kEnd && m_lead != 0) {
            m_lead = 0;
            out += kError;
            return Step::Output;
        }
        if (byte == kEnd)
            return Step::Finished;
        if (m_lead == 0x8E && InRange(byte, 0xA1, 0xDF)) {
            m_lead = 0;
            out += static_cast<char32_t>(0xFF61 - 0xA1 + byte);
            return Step::Output;
        }
        if (m_lead == 0x8F && InRange(byte, 0xA1, 0xFE)) {
            m_jis0212 = true;
            m_lead = byte;
            return Step::Continue;
        }
        if (m_lead != 0) {
            const int lead = m_lead;
            m_lead = 0;
            char32_t codePoint = 0;
            if (InRange(lead, 0xA1, 0xFE) && InRange(byte, 0xA1, 0xFE))
                codePoint = IndexCodePoint(IndexNamed(m_jis0212 ? "jis0212" : "jis0208"),
                    (lead - 0xA1) * 94 + byte - 0xA1);
            // The rows 83 and 84 after 0x8F, which the program reads on
            // purpose where the standard has nothing.
            if (!codePoint && m_jis0212 && g_eucJpIbmRows && (lead == 0xF3 || lead == 0xF4)
                && InRange(byte, 0xA1, 0xFE))
                codePoint = g_eucJpIbmRows(lead - 0xA0, byte - 0xA0);
            m_jis0212 = false;
            if (codePoint) {
                out += codePoint;
                return Step::Output;
            }
            if (IsAscii(byte))
                queue.Prepend({byte});
            out += kError;
            return Step::Output;
        }
        if (IsAscii(byte)) {
            out += static_cast<char32_t>(byte);
            return Step::Output;
        }
        if (byte == 0x8E || byte == 0x8F || InRange(byte, 0xA1, 0xFE)) {
            m_lead = byte;
            return Step::Continue;
        }
        out += kError;
        return Step::Output;
    }

private:
    bool m_jis0212 = false;
    int m_lead = 0;
};

class Iso2022Jp : public Decoder
{
public:
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        switch (m_state) {
        case State::Ascii:
        case State::Roman:
        case State::Katakana:
        case State::LeadByte:
            if (byte == 0x1B) {
                m_state = State::EscapeStart;
                return Step::Continue;
            }
            if (byte == kEnd)
                return Step::Finished;
            return Text(byte, out);
        case State::TrailByte:
            if (byte == 0x1B) {
                m_state = State::EscapeStart;
                out += kError;
                return Step::Output;
            }
            if (InRange(byte, 0x21, 0x7E)) {
                m_state = State::LeadByte;
                const char32_t codePoint
                    = IndexCodePoint(IndexNamed("jis0208"), (m_lead - 0x21) * 94 + byte - 0x21);
                out += codePoint ? codePoint : kError;
                return Step::Output;
            }
            // The end of the queue stays where it is, read next.
            m_state = State::LeadByte;
            out += kError;
            return Step::Output;
        case State::EscapeStart:
            if (byte == 0x24 || byte == 0x28) {
                m_lead = byte;
                m_state = State::Escape;
                return Step::Continue;
            }
            if (byte != kEnd)
                queue.Prepend({byte});
            m_output = false;
            m_state = m_outputState;
            out += kError;
            return Step::Output;
        case State::Escape: {
            const int lead = m_lead;
            m_lead = 0;
            State state = State::None;
            if (lead == 0x28 && byte == 0x42)
                state = State::Ascii;
            else if (lead == 0x28 && byte == 0x4A)
                state = State::Roman;
            else if (lead == 0x28 && byte == 0x49)
                state = State::Katakana;
            else if (lead == 0x24 && (byte == 0x40 || byte == 0x42))
                state = State::LeadByte;
            if (state != State::None) {
                m_state = m_outputState = state;
                const bool output = m_output;
                m_output = true;
                if (!output)
                    return Step::Continue;
                out += kError;
                return Step::Output;
            }
            if (byte == kEnd)
                queue.Prepend({lead});
            else
                queue.Prepend({lead, byte});
            m_output = false;
            m_state = m_outputState;
            out += kError;
            return Step::Output;
        }
        case State::None:
            break;
        }
        return Step::Finished;
    }

private:
    enum class State
    {
        None,
        Ascii,
        Roman,
        Katakana,
        LeadByte,
        TrailByte,
        EscapeStart,
        Escape,
    };

    Step Text(int byte, std::u32string& out)
    {
        m_output = false;
        switch (m_state) {
        case State::Ascii:
            if (byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
                out += static_cast<char32_t>(byte);
                return Step::Output;
            }
            break;
        case State::Roman:
            if (byte == 0x5C)
                out += U'\u00A5';
            else if (byte == 0x7E)
                out += U'\u203E';
            else if (byte <= 0x7F && byte != 0x0E && byte != 0x0F)
                out += static_cast<char32_t>(byte);
            else
                break;
            return Step::Output;
        case State::Katakana:
            if (InRange(byte, 0x21, 0x5F)) {
                out += static_cast<char32_t>(0xFF61 - 0x21 + byte);
                return Step::Output;
            }
            break;
        case State::LeadByte:
            if (InRange(byte, 0x21, 0x7E)) {
                m_lead = byte;
                m_state = State::TrailByte;
                return Step::Continue;
            }
            break;
        default:
            break;
        }
        out += kError;
        return Step::Output;
    }

    State m_state = State::Ascii;
    State m_outputState = State::Ascii;
    int m_lead = 0;
    bool m_output = false;
};

class Utf16 : public Decoder
{
public:
    explicit Utf16(bool bigEndian)
        : m_bigEndian(bigEndian)
    {
    }
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        if (byte == kEnd && (m_leadByte >= 0 || m_leadSurrogate >= 0)) {
            m_leadByte = m_leadSurrogate = -1;
            out += kError;
            return Step::Output;
        }
        if (byte == kEnd)
            return Step::Finished;
        if (m_leadByte < 0) {
            m_leadByte = byte;
            return Step::Continue;
        }
        const int unit = m_bigEndian ? (m_leadByte << 8) + byte : (byte << 8) + m_leadByte;
        m_leadByte = -1;
        if (m_leadSurrogate >= 0) {
            const int lead = m_leadSurrogate;
            m_leadSurrogate = -1;
            if (InRange(unit, 0xDC00, 0xDFFF)) {
                out += static_cast<char32_t>(0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
                return Step::Output;
            }
            const int byte1 = unit >> 8;
            const int byte2 = unit & 0xFF;
            if (m_bigEndian)
                queue.Prepend({byte1, byte2});
            else
                queue.Prepend({byte2, byte1});
            out += kError;
            return Step::Output;
        }
        if (InRange(unit, 0xD800, 0xDBFF)) {
            m_leadSurrogate = unit;
            return Step::Continue;
        }
        out += InRange(unit, 0xDC00, 0xDFFF) ? kError : static_cast<char32_t>(unit);
        return Step::Output;
    }

private:
    bool m_bigEndian;
    int m_leadByte = -1;
    int m_leadSurrogate = -1;
};

class Utf8 : public Decoder
{
public:
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        if (byte == kEnd && m_needed != 0) {
            m_needed = 0;
            out += kError;
            return Step::Output;
        }
        if (byte == kEnd)
            return Step::Finished;
        if (m_needed == 0) {
            if (IsAscii(byte)) {
                out += static_cast<char32_t>(byte);
                return Step::Output;
            }
            if (InRange(byte, 0xC2, 0xDF)) {
                m_needed = 1;
                m_codePoint = byte & 0x1F;
            } else if (InRange(byte, 0xE0, 0xEF)) {
                m_lower = byte == 0xE0 ? 0xA0 : 0x80;
                m_upper = byte == 0xED ? 0x9F : 0xBF;
                m_needed = 2;
                m_codePoint = byte & 0xF;
            } else if (InRange(byte, 0xF0, 0xF4)) {
                m_lower = byte == 0xF0 ? 0x90 : 0x80;
                m_upper = byte == 0xF4 ? 0x8F : 0xBF;
                m_needed = 3;
                m_codePoint = byte & 0x7;
            } else {
                out += kError;
                return Step::Output;
            }
            return Step::Continue;
        }
        if (!InRange(byte, m_lower, m_upper)) {
            m_codePoint = m_needed = m_seen = 0;
            m_lower = 0x80;
            m_upper = 0xBF;
            queue.Prepend({byte});
            out += kError;
            return Step::Output;
        }
        m_lower = 0x80;
        m_upper = 0xBF;
        m_codePoint = (m_codePoint << 6) | (byte & 0x3F);
        if (++m_seen != m_needed)
            return Step::Continue;
        out += m_codePoint;
        m_codePoint = m_needed = m_seen = 0;
        return Step::Output;
    }

private:
    char32_t m_codePoint = 0;
    int m_seen = 0;
    int m_needed = 0;
    int m_lower = 0x80;
    int m_upper = 0xBF;
};

class XUserDefined : public Decoder
{
public:
    Step Handle(Queue&, int byte, std::u32string& out) override
    {
        if (byte == kEnd)
            return Step::Finished;
        out += static_cast<char32_t>(IsAscii(byte) ? byte : 0xF780 + byte - 0x80);
        return Step::Output;
    }
};

class Replacement : public Decoder
{
public:
    Step Handle(Queue&, int byte, std::u32string& out) override
    {
        if (byte == kEnd || m_returned)
            return Step::Finished;
        m_returned = true;
        out += kError;
        return Step::Output;
    }

private:
    bool m_returned = false;
};

std::unique_ptr<Decoder> DecoderOf(std::string_view encoding)
{
    const std::string name(encoding);
    if (name == "UTF-8")
        return std::make_unique<Utf8>();
    if (name == "UTF-16LE" || name == "UTF-16BE")
        return std::make_unique<Utf16>(name == "UTF-16BE");
    if (name == "gb18030" || name == "GBK")
        return std::make_unique<Gb18030>();
    if (name == "Big5")
        return std::make_unique<TwoByte>(TwoByte::Kind::Big5);
    if (name == "EUC-KR")
        return std::make_unique<TwoByte>(TwoByte::Kind::EucKr);
    if (name == "Shift_JIS")
        return std::make_unique<TwoByte>(TwoByte::Kind::ShiftJis);
    if (name == "EUC-JP")
        return std::make_unique<EucJp>();
    if (name == "ISO-2022-JP")
        return std::make_unique<Iso2022Jp>();
    if (name == "x-user-defined")
        return std::make_unique<XUserDefined>();
    if (name == "replacement")
        return std::make_unique<Replacement>();
    std::string index = name == "ISO-8859-8-I" ? "iso-8859-8" : name;
    for (char& c : index)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto found = TheStandard().indexes.find(index);
    if (found == TheStandard().indexes.end() || found->second.size() > 128)
        return nullptr;
    return std::make_unique<SingleByte>(found->second);
}

} // namespace

void KeepEucJpIbmRows(char16_t (*lookup)(int row, int cell))
{
    g_eucJpIbmRows = lookup;
}

void LoadStandard(const std::string& folder)
{
    Standard& standard = TheStandard();
    if (!standard.indexes.empty())
        return;
    for (const char* name : {"big5", "euc-kr", "gb18030", "jis0208", "jis0212", "ibm866",
             "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6", "iso-8859-7",
             "iso-8859-8", "iso-8859-10", "iso-8859-13", "iso-8859-14", "iso-8859-15",
             "iso-8859-16", "koi8-r", "koi8-u", "macintosh", "windows-874", "windows-1250",
             "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
             "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic"}) {
        Index index;
        for (const auto& [pointer, codePoint] : ReadPairs(folder + "/indexes/" + name + ".txt")) {
            if (index.size() <= pointer)
                index.resize(pointer + 1);
            index[pointer] = codePoint;
        }
        // A single-byte index has all its 128 places.
        if (index.size() <= 128)
            index.resize(128);
        standard.indexes[name] = std::move(index);
    }
    standard.gb18030Ranges = ReadPairs(folder + "/indexes/gb18030-ranges.txt");
    std::ifstream labels(folder + "/labels.txt");
    std::string line;
    while (std::getline(labels, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t blank = line.find(' ');
        standard.labels[line.substr(0, blank)] = line.substr(blank + 1);
    }
    if (standard.labels.empty()) {
        std::fprintf(stderr, "no labels in %s\n", folder.c_str());
        std::exit(2);
    }
}

std::string EncodingOfLabel(std::string_view label)
{
    const auto blank
        = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    while (!label.empty() && blank(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && blank(label.back()))
        label.remove_suffix(1);
    std::string lower(label);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto found = TheStandard().labels.find(lower);
    return found == TheStandard().labels.end() ? std::string() : found->second;
}

std::u16string Decode(std::string_view encoding, std::string_view bytes)
{
    std::unique_ptr<Decoder> decoder = DecoderOf(encoding);
    if (!decoder)
        return std::u16string();
    Queue queue(bytes);
    std::u32string decoded;
    for (;;) {
        if (decoder->Handle(queue, queue.Read(), decoded) == Step::Finished)
            break;
    }
    std::u16string units;
    for (char32_t codePoint : decoded) {
        if (codePoint >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(codePoint);
        }
    }
    return units;
}

} // namespace reference
