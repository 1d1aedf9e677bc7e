// The decoders of every set the program reads pages in, against reference
// decoders written from the browsers' encoding standard over its own
// indexes (fuzz/reference/): each input decoded whole and cut into pieces
// must read as the standard reads it. Before the first input every label
// browsers know, every byte of the single-byte sets and every pair of the
// double-byte ones (EUC-JP's three-byte form, ISO-2022-JP's pairs and
// gb18030's four-byte form around each of its ranges too) are compared, so
// that a table cell out of place shows at once.
#include "platform/text/CharsetDecoder.h"
#include "platform/text/CharsetLabels.h"
#include "platform/text/EucJpDecoder.h"
#include "reference/WebDecoders.h"
#include "support/FuzzSupport.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The standard's name of each set the program reads pages in.
const char* const kSets[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "EUC-JP", "ISO-2022-JP", "gb18030",
    "Big5", "EUC-KR", "IBM866", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5",
    "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14",
    "ISO-8859-15", "ISO-8859-16", "KOI8-R", "KOI8-U", "macintosh", "windows-874", "windows-1250",
    "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
    "windows-1257", "windows-1258", "x-mac-cyrillic"};

std::string Units(const std::u16string& text)
{
    std::string out;
    char unit[8];
    for (std::size_t i = 0; i < text.size() && i < 48; ++i) {
        std::snprintf(unit, sizeof unit, " %04X", static_cast<unsigned>(text[i]));
        out += unit;
    }
    return out;
}

// The program's reading of the bytes, cut before each of `cuts` (sorted).
std::u16string ReadByProgram(
    const char* set, std::string_view bytes, const std::vector<std::size_t>& cuts)
{
    const NamedCharset* named = CharsetOfName(set);
    if (!named)
        fuzz::Fail("every set pages are read in has a decoder", set);
    CCharsetDecoder decoder(*named);
    if (!decoder.IsOpen())
        fuzz::Fail("every set pages are read in has a decoder", set);
    std::u16string read;
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        decoder.Decode(bytes.substr(start, cut - start), false, read);
        start = cut;
    }
    decoder.Decode(bytes.substr(start), true, read);
    return read;
}

void Compare(const char* set, std::string_view bytes, const std::vector<std::size_t>& cuts = {})
{
    const std::u16string expected = reference::Decode(set, bytes);
    const std::u16string read = ReadByProgram(set, bytes, cuts);
    if (read == expected)
        return;
    std::fprintf(stderr, "set:      %s (%zu pieces)\nread:    %s\nstandard:%s\n", set,
        cuts.size() + 1, Units(read).c_str(), Units(expected).c_str());
    fuzz::Fail("a page's bytes read as the standard reads them", bytes);
}

// The name of the set the program reads by a label, as the standard names
// sets (GBK is read by its superset gb18030, ISO-8859-8-I as ISO-8859-8).
std::string ProgramsSetOf(const std::string& label)
{
    const NamedCharset* named = CharsetNamed(label, CharsetReader::Browser);
    if (!named)
        return std::string();
    if (named->kind == CharsetKind::UserDefined)
        return "x-user-defined";
    return named->name;
}

std::string StandardsSetOf(const std::string& label)
{
    const std::string name = reference::EncodingOfLabel(label);
    if (name == "GBK")
        return "gb18030";
    if (name == "ISO-8859-8-I")
        return "ISO-8859-8";
    return name;
}

void CompareLabels()
{
    std::ifstream labels(std::string(QUIBEL_FUZZ_REFERENCE) + "/labels.txt");
    std::string line;
    while (std::getline(labels, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string label = line.substr(0, line.find(' '));
        for (std::string name : {label, std::string(" ") + label + "\t"}) {
            name[name.size() / 2] = static_cast<char>(std::toupper(name[name.size() / 2]));
            if (ProgramsSetOf(label) != StandardsSetOf(name))
                fuzz::Fail("each label names the set browsers read by it", name);
        }
    }
    // No browser knows it, though the program reads it.
    if (!ProgramsSetOf("cp932").empty())
        fuzz::Fail("a saved page's check knows only browsers' labels", "cp932");
}

void CompareTables()
{
    for (const char* set : kSets) {
        for (int b = 0; b < 0x100; ++b)
            Compare(set, std::string(1, static_cast<char>(b)));
    }
    for (const char* set : {"gb18030", "Big5", "EUC-KR", "EUC-JP"}) {
        for (int lead = 0x80; lead < 0x100; ++lead) {
            for (int trail = 0; trail < 0x100; ++trail)
                Compare(set, std::string {static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
    std::string bytes(3, '\x8F');
    for (int row = 0xA1; row < 0xFF; ++row) {
        for (int cell = 0xA1; cell < 0xFF; ++cell) {
            bytes[1] = static_cast<char>(row);
            bytes[2] = static_cast<char>(cell);
            Compare("EUC-JP", bytes);
            Compare("ISO-2022-JP", "\x1B$B" + bytes.substr(1) + "\x1B(B");
            Compare("ISO-2022-JP",
                "\x1B$B"
                    + std::string {static_cast<char>(row - 0x80), static_cast<char>(cell - 0x80)});
        }
    }
    // gb18030's four-byte form: each first and second byte with the ends of
    // the third's range, and every pointer at the start of a range.
    for (int first = 0x81; first < 0xFF; ++first) {
        for (int second = 0x30; second < 0x3A; ++second) {
            for (int third : {0x81, 0x82, 0xFE}) {
                for (int fourth = 0x30; fourth < 0x3A; ++fourth)
                    Compare("gb18030",
                        std::string {static_cast<char>(first), static_cast<char>(second),
                            static_cast<char>(third), static_cast<char>(fourth)});
            }
        }
    }
    std::ifstream ranges(std::string(QUIBEL_FUZZ_REFERENCE) + "/indexes/gb18030-ranges.txt");
    std::string line;
    while (std::getline(ranges, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const unsigned long start = std::stoul(line.substr(0, line.find(' ')), nullptr, 16);
        for (unsigned long pointer = start > 0 ? start - 1 : 0; pointer <= start + 1; ++pointer) {
            const char four[] = {static_cast<char>(pointer / 12600 + 0x81),
                static_cast<char>(pointer / 1260 % 10 + 0x30),
                static_cast<char>(pointer / 10 % 126 + 0x81),
                static_cast<char>(pointer % 10 + 0x30)};
            Compare("gb18030", std::string_view(four, 4));
        }
    }
}

// The IBM kanji rows of EUC-JP, read on purpose.
char16_t IbmRows(int row, int cell)
{
    return Jis0212ToUnicode(row, cell);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    reference::LoadStandard(QUIBEL_FUZZ_REFERENCE);
    reference::KeepEucJpIbmRows(IbmRows);
    CompareLabels();
    CompareTables();
    return 0;
}

// The first byte picks the set, the second how the bytes are cut into
// pieces; the rest are the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const char* set = kSets[data[0] % std::size(kSets)];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<std::size_t> cuts;
    // Pieces of one to sixteen bytes, in a pattern the second byte picks.
    std::uint32_t state = data[1] * 2654435761u + 1;
    for (std::size_t at = 0;;) {
        state = state * 1103515245u + 12345u;
        at += 1 + (state >> 16) % 16;
        if (at >= bytes.size())
            break;
        cuts.push_back(at);
    }
    Compare(set, bytes);
    Compare(set, bytes, cuts);
    return 0;
}
