/*
 * Decodes bytes in a named web encoding into UTF-16 and resolves labels to encoding names. Both
 * use index and label text files that LoadStandard reads once into one shared Standard, so it must
 * run before EncodingOfLabel or a single-byte Decode can find anything. Decode picks a decoder by
 * name and feeds it one byte at a time from a Queue until the decoder reports Finished. It then
 * splits code points above 0xFFFF into surrogate pairs. A decoder may put bytes back on the queue,
 * so a byte that broke a sequence is read again.
 */
#include "reference/WebDecoders.h"

#include "reference/DecoderParts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace reference {

namespace parts {

// Created on first use and shared by every caller; LoadStandard fills it.
Standard& TheStandard()
{
    static Standard standard;
    return standard;
}

const Index& IndexNamed(const std::string& name)
{
    return TheStandard().indexes.at(name);
}

// Returns 0 both for pointers outside the index and for the gaps LoadStandard leaves when it
// resizes, so 0 means no code point.
char32_t IndexCodePoint(const Index& index, long pointer)
{
    return pointer >= 0 && static_cast<std::size_t>(pointer) < index.size()
        ? index[static_cast<std::size_t>(pointer)]
        : 0;
}

} // namespace parts

using namespace parts;

namespace {

// Reads one pointer and code point per line, skipping blank lines and lines that start with "#". A
// missing file ends the process with status 2.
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
        // std::hex stays set on the stream, so both fields are read as hexadecimal.
        fields >> std::hex >> pointer >> codePoint;
        pairs.emplace_back(pointer, codePoint);
    }
    return pairs;
}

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
        // Bytes 0x80 to 0xFF map to pointers 0 to 127; 0xA0 looks up pointer 0x20, and a 0 there
        // becomes kError.
        const char32_t codePoint = IndexCodePoint(m_index, byte - 0x80);
        out += codePoint ? codePoint : kError;
        return Step::Output;
    }

private:
    const Index& m_index;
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
        // At the end, with half a code unit or an unpaired lead surrogate pending, one error is
        // written and the state is cleared, so the next end gives Finished.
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
        // Little-endian bytes 0x3D, 0xD8 give 0xD83D, which is then kept as a lead surrogate.
        const int unit = m_bigEndian ? (m_leadByte << 8) + byte : (byte << 8) + m_leadByte;
        m_leadByte = -1;
        if (m_leadSurrogate >= 0) {
            const int lead = m_leadSurrogate;
            m_leadSurrogate = -1;
            if (InRange(unit, 0xDC00, 0xDFFF)) {
                // With 0xD83D then 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out += static_cast<char32_t>(0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
                return Step::Output;
            }
            // A unit that is not a trail surrogate goes back as its two bytes in stream order.
            // After the error it is decoded afresh and may itself be a lead.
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
                // Bounds for the first continuation byte only: they shut out overlong forms after
                // 0xE0 and 0xF0, surrogates after 0xED, and values above 0x10FFFF after 0xF4.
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
                // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence.
                out += kError;
                return Step::Output;
            }
            return Step::Continue;
        }
        if (!InRange(byte, m_lower, m_upper)) {
            m_codePoint = m_needed = m_seen = 0;
            m_lower = 0x80;
            m_upper = 0xBF;
            // Example: 0xE2 0x82 0x41 writes one error, then 0x41 is read again and gives "A".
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
        // 0x80 gives U+F780 and 0xFF gives U+F7FF.
        out += static_cast<char32_t>(IsAscii(byte) ? byte : 0xF780 + byte - 0x80);
        return Step::Output;
    }
};

class Replacement : public Decoder
{
public:
    Step Handle(Queue&, int byte, std::u32string& out) override
    {
        // A non-empty input yields a single error and then stops without reading further bytes; an
        // empty input yields nothing.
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
        return MakeGb18030();
    if (name == "Big5")
        return MakeBig5();
    if (name == "EUC-KR")
        return MakeEucKr();
    if (name == "Shift_JIS")
        return MakeShiftJis();
    if (name == "EUC-JP")
        return MakeEucJp();
    if (name == "ISO-2022-JP")
        return MakeIso2022Jp();
    if (name == "x-user-defined")
        return std::make_unique<XUserDefined>();
    if (name == "replacement")
        return std::make_unique<Replacement>();
    // Every other name is looked up, lower-cased, among the indexes; ISO-8859-8-I uses the
    // iso-8859-8 index. An unknown name or an index longer than 128 places gives nullptr.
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
    // Each call replaces the lookup stored before.
    TheStandard().eucJpIbmRows = lookup;
}

void LoadStandard(const std::string& folder)
{
    Standard& standard = TheStandard();
    // Once any index is loaded, later calls do nothing, even with another folder.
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
            // Pointers need not be dense or in order: the index grows to the largest pointer plus
            // one and leaves 0 in every gap.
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
        // A label, one space, then an encoding name. A line without a space maps the whole line to
        // itself, since npos plus one wraps to 0.
        standard.labels[line.substr(0, blank)] = line.substr(blank + 1);
    }
    // A missing labels file is caught only here, as an empty table.
    if (standard.labels.empty()) {
        std::fprintf(stderr, "no labels in %s\n", folder.c_str());
        std::exit(2);
    }
}

std::string EncodingOfLabel(std::string_view label)
{
    const auto blank
        = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    // Surrounding ASCII whitespace is dropped and ASCII letters are lowered, so " UTF-8\n" is
    // looked up as "utf-8". An unknown label gives an empty string.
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
    // An unknown encoding gives an empty result, the same as empty input.
    if (!decoder)
        return std::u16string();
    Queue queue(bytes);
    std::u32string decoded;
    for (;;) {
        // Only Finished stops the loop; Continue and Output just go on to the next byte.
        if (decoder->Handle(queue, queue.Read(), decoded) == Step::Finished)
            break;
    }
    std::u16string units;
    for (char32_t codePoint : decoded) {
        if (codePoint >= 0x10000) {
            // For U+1F600: 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives
            // 0xDE00.
            units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(codePoint);
        }
    }
    return units;
}

} // namespace reference
