// The table of character-set labels, the set each names and the readers
// that take it (CharsetLabels.h).
#include "platform/text/CharsetLabels.h"

#include "platform/text/Ascii.h"

namespace {

// The characters of the upper half of each single-byte set, by its name.
struct SingleByteSet
{
    // Compared exactly, case included, with the names passed to SingleByte and UpperHalfOf. A
    // spelling not found in the table gives a null upperHalf.
    std::string_view name;
    // Entry i is the character of byte 0x80 + i; for example, byte 0xA0 is entry 0x20.
    char16_t upperHalf[128];
};
// Because the table is constexpr, UpperHalfOf can run while the constants below are initialised at
// compile time.
constexpr SingleByteSet kSingleByteSets[] = {
#include "platform/text/SingleByteTables.inc"
};

// Returns the first entry whose name is exactly `name`, or null when no entry has it.
constexpr const char16_t* UpperHalfOf(std::string_view name)
{
    for (const SingleByteSet& set : kSingleByteSets) {
        if (set.name == name)
            return set.upperHalf;
    }
    return nullptr;
}

// One string serves both as the name browsers give the set and as the key into the byte tables.
// The constant built here therefore points straight at its table's row.
constexpr NamedCharset SingleByte(const char* name)
{
    return NamedCharset {CharsetKind::SingleByte, name, UpperHalfOf(name)};
}

// The sets browsers know, by the names browsers give them. GBK and GB2312
// are read as gb18030, their superset, as browsers read them; ISO-8859-1 and
// ASCII as windows-1252.
constexpr NamedCharset kUtf8 {CharsetKind::Utf8, "UTF-8"};
// No table, and MakeDecoder makes no decoder for it. No label of it is marked for the decoder, so
// CCharsetDecoder passes its names to iconv.
constexpr NamedCharset kShiftJis {CharsetKind::ShiftJis, "Shift_JIS"};
// Its labels "euc-jp", "eucjp" and "x-euc-jp" are marked for the decoder, which reads them with
// CEucJpDecoder. A page naming "eucjp" gets null, because that label lacks the browser bit.
constexpr NamedCharset kEucJp {CharsetKind::EucJp, "EUC-JP"};
// "jis" is marked for bookmark files only; the other two labels of this set are marked for the
// decoder as well.
constexpr NamedCharset kIso2022Jp {CharsetKind::Iso2022Jp, "ISO-2022-JP"};
// The byte order of each UTF-16 set is carried by its kind alone; MakeDecoder turns Utf16Be into
// the flag of CUtf16Decoder.
constexpr NamedCharset kUtf16Be {CharsetKind::Utf16Be, "UTF-16BE"};
// Also the set of "utf-16", "unicode", "ucs-2" and "unicodefeff".
constexpr NamedCharset kUtf16Le {CharsetKind::Utf16Le, "UTF-16LE"};
constexpr NamedCharset kIbm866 = SingleByte("IBM866");
constexpr NamedCharset kIso8859_2 = SingleByte("ISO-8859-2");
constexpr NamedCharset kIso8859_3 = SingleByte("ISO-8859-3");
constexpr NamedCharset kIso8859_4 = SingleByte("ISO-8859-4");
constexpr NamedCharset kIso8859_5 = SingleByte("ISO-8859-5");
constexpr NamedCharset kIso8859_6 = SingleByte("ISO-8859-6");
constexpr NamedCharset kIso8859_7 = SingleByte("ISO-8859-7");
constexpr NamedCharset kIso8859_8 = SingleByte("ISO-8859-8");
constexpr NamedCharset kIso8859_10 = SingleByte("ISO-8859-10");
constexpr NamedCharset kIso8859_13 = SingleByte("ISO-8859-13");
constexpr NamedCharset kIso8859_14 = SingleByte("ISO-8859-14");
constexpr NamedCharset kIso8859_15 = SingleByte("ISO-8859-15");
constexpr NamedCharset kIso8859_16 = SingleByte("ISO-8859-16");
// Also named by the short labels "koi" and "koi8".
constexpr NamedCharset kKoi8R = SingleByte("KOI8-R");
constexpr NamedCharset kKoi8U = SingleByte("KOI8-U");
constexpr NamedCharset kMacintosh = SingleByte("macintosh");
// Also named by "tis-620", "dos-874" and the ISO-8859-11 labels.
constexpr NamedCharset kWindows874 = SingleByte("windows-874");
constexpr NamedCharset kWindows1250 = SingleByte("windows-1250");
constexpr NamedCharset kWindows1251 = SingleByte("windows-1251");
// Also the set of "iso-8859-1", "latin1", "ascii", "us-ascii" and other labels. Those marked for
// the decoder are read by this table rather than through iconv, while "windows-1252" itself is not
// marked and goes to iconv.
constexpr NamedCharset kWindows1252 = SingleByte("windows-1252");
constexpr NamedCharset kWindows1253 = SingleByte("windows-1253");
// The ISO-8859-9 labels, such as "latin5" and "iso-8859-9", resolve here.
constexpr NamedCharset kWindows1254 = SingleByte("windows-1254");
// Its labels carry the browser bit only, so CCharsetDecoder reads "windows-1255" through iconv,
// where Flush writes the character the converter holds back.
constexpr NamedCharset kWindows1255 = SingleByte("windows-1255");
constexpr NamedCharset kWindows1256 = SingleByte("windows-1256");
constexpr NamedCharset kWindows1257 = SingleByte("windows-1257");
// As with windows-1255, the decoder reads this set through iconv and relies on Flush.
constexpr NamedCharset kWindows1258 = SingleByte("windows-1258");
constexpr NamedCharset kMacCyrillic = SingleByte("x-mac-cyrillic");
// The labels "gbk", "gb2312", "chinese" and "x-gbk" resolve here too.
constexpr NamedCharset kGb18030 {CharsetKind::Gb18030, "gb18030"};
constexpr NamedCharset kBig5 {CharsetKind::Big5, "Big5"};
constexpr NamedCharset kEucKr {CharsetKind::EucKr, "EUC-KR"};
// Named by the ISO-2022-KR, ISO-2022-CN and HZ labels as well as "replacement". MakeDecoder makes
// no decoder for it.
constexpr NamedCharset kReplacement {CharsetKind::Replacement, "replacement"};
// It has the same name and table as kWindows1252 but its own kind, and it is absent from kSets. So
// CharsetOfName("windows-1252") returns kWindows1252, never this, and only the label
// "x-user-defined" leads here.
constexpr NamedCharset kUserDefined
    = NamedCharset {CharsetKind::UserDefined, "windows-1252", UpperHalfOf("windows-1252")};

// Every set of the table above, for CharsetOfName.
constexpr const NamedCharset* kSets[] = {&kUtf8, &kShiftJis, &kEucJp, &kIso2022Jp, &kUtf16Be,
    &kUtf16Le, &kIbm866, &kIso8859_2, &kIso8859_3, &kIso8859_4, &kIso8859_5, &kIso8859_6,
    &kIso8859_7, &kIso8859_8, &kIso8859_10, &kIso8859_13, &kIso8859_14, &kIso8859_15, &kIso8859_16,
    &kKoi8R, &kKoi8U, &kMacintosh, &kWindows874, &kWindows1250, &kWindows1251, &kWindows1252,
    &kWindows1253, &kWindows1254, &kWindows1255, &kWindows1256, &kWindows1257, &kWindows1258,
    &kMacCyrillic, &kGb18030, &kBig5, &kEucKr, &kReplacement};

// One bit per CharsetReader value, so a label's readers field is an OR of these. A new
// CharsetReader needs its bit here before any label can name it.
enum Readers : unsigned
{
    // Browser is value 0, so its bit is 1.
    kBrowsers = 1u << static_cast<unsigned>(CharsetReader::Browser),
    // Decoder is value 2, so its bit is 4.
    kDecoder = 1u << static_cast<unsigned>(CharsetReader::Decoder),
    // BookmarkFile is value 3, so its bit is 8.
    kBookmarkFiles = 1u << static_cast<unsigned>(CharsetReader::BookmarkFile),
    // Page is value 1, so its bit is 2. CharsetNamed adds kBrowsers to it.
    kPages = 1u << static_cast<unsigned>(CharsetReader::Page),
};

struct Label
{
    // In lower case.
    std::string_view name;
    // Points at one of the constants above, and CharsetNamed returns this same pointer. Two labels
    // of one set therefore give equal pointers, for example "latin1" and "cp1252".
    const NamedCharset* charset;
    // A mask of Readers bits; a reader whose bit is missing does not know the label.
    unsigned readers;
};

// Each label once, with the readers that take it. The decoder reads ISO-8859-1
// and ASCII as the windows-1252 browsers take them for, and the Japanese sets
// it decodes itself; the C library has the other names it is given.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", &kUtf8, kBrowsers | kBookmarkFiles},
    {"unicode11utf8", &kUtf8, kBrowsers},
    {"unicode20utf8", &kUtf8, kBrowsers},
    {"utf-8", &kUtf8, kBrowsers | kBookmarkFiles},
    {"utf8", &kUtf8, kBrowsers | kBookmarkFiles},
    {"x-unicode20utf8", &kUtf8, kBrowsers},
    // No browser's name, but the program has always read it.
    {"cp932", &kShiftJis, kPages | kBookmarkFiles},
    {"csshiftjis", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"cswindows31j", &kShiftJis, kBookmarkFiles},
    {"ms932", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"ms_kanji", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"shift-jis", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"shift_jis", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"sjis", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"windows-31j", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"x-sjis", &kShiftJis, kBrowsers | kBookmarkFiles},
    {"cseucpkdfmtjapanese", &kEucJp, kBrowsers | kBookmarkFiles},
    {"euc-jp", &kEucJp, kBrowsers | kDecoder | kBookmarkFiles},
    {"eucjp", &kEucJp, kDecoder | kBookmarkFiles},
    {"x-euc-jp", &kEucJp, kBrowsers | kDecoder | kBookmarkFiles},
    {"csiso2022jp", &kIso2022Jp, kBrowsers | kDecoder | kBookmarkFiles},
    {"iso-2022-jp", &kIso2022Jp, kBrowsers | kDecoder | kBookmarkFiles},
    {"jis", &kIso2022Jp, kBookmarkFiles},
    {"unicodefffe", &kUtf16Be, kBrowsers},
    {"utf-16be", &kUtf16Be, kBrowsers | kBookmarkFiles},
    {"csunicode", &kUtf16Le, kBrowsers},
    {"iso-10646-ucs-2", &kUtf16Le, kBrowsers},
    {"ucs-2", &kUtf16Le, kBrowsers},
    {"unicode", &kUtf16Le, kBrowsers},
    {"unicodefeff", &kUtf16Le, kBrowsers},
    {"utf-16", &kUtf16Le, kBrowsers | kBookmarkFiles},
    {"utf-16le", &kUtf16Le, kBrowsers | kBookmarkFiles},
    {"866", &kIbm866, kBrowsers},
    {"cp866", &kIbm866, kBrowsers},
    {"csibm866", &kIbm866, kBrowsers},
    {"ibm866", &kIbm866, kBrowsers},
    {"csisolatin2", &kIso8859_2, kBrowsers},
    {"iso-8859-2", &kIso8859_2, kBrowsers},
    {"iso-ir-101", &kIso8859_2, kBrowsers},
    {"iso8859-2", &kIso8859_2, kBrowsers},
    {"iso88592", &kIso8859_2, kBrowsers},
    {"iso_8859-2", &kIso8859_2, kBrowsers},
    {"iso_8859-2:1987", &kIso8859_2, kBrowsers},
    {"l2", &kIso8859_2, kBrowsers},
    {"latin2", &kIso8859_2, kBrowsers},
    {"csisolatin3", &kIso8859_3, kBrowsers},
    {"iso-8859-3", &kIso8859_3, kBrowsers},
    {"iso-ir-109", &kIso8859_3, kBrowsers},
    {"iso8859-3", &kIso8859_3, kBrowsers},
    {"iso88593", &kIso8859_3, kBrowsers},
    {"iso_8859-3", &kIso8859_3, kBrowsers},
    {"iso_8859-3:1988", &kIso8859_3, kBrowsers},
    {"l3", &kIso8859_3, kBrowsers},
    {"latin3", &kIso8859_3, kBrowsers},
    {"csisolatin4", &kIso8859_4, kBrowsers},
    {"iso-8859-4", &kIso8859_4, kBrowsers},
    {"iso-ir-110", &kIso8859_4, kBrowsers},
    {"iso8859-4", &kIso8859_4, kBrowsers},
    {"iso88594", &kIso8859_4, kBrowsers},
    {"iso_8859-4", &kIso8859_4, kBrowsers},
    {"iso_8859-4:1988", &kIso8859_4, kBrowsers},
    {"l4", &kIso8859_4, kBrowsers},
    {"latin4", &kIso8859_4, kBrowsers},
    {"csisolatincyrillic", &kIso8859_5, kBrowsers},
    {"cyrillic", &kIso8859_5, kBrowsers},
    {"iso-8859-5", &kIso8859_5, kBrowsers},
    {"iso-ir-144", &kIso8859_5, kBrowsers},
    {"iso8859-5", &kIso8859_5, kBrowsers},
    {"iso88595", &kIso8859_5, kBrowsers},
    {"iso_8859-5", &kIso8859_5, kBrowsers},
    {"iso_8859-5:1988", &kIso8859_5, kBrowsers},
    {"arabic", &kIso8859_6, kBrowsers},
    {"asmo-708", &kIso8859_6, kBrowsers},
    {"csiso88596e", &kIso8859_6, kBrowsers},
    {"csiso88596i", &kIso8859_6, kBrowsers},
    {"csisolatinarabic", &kIso8859_6, kBrowsers},
    {"ecma-114", &kIso8859_6, kBrowsers},
    {"iso-8859-6", &kIso8859_6, kBrowsers},
    {"iso-8859-6-e", &kIso8859_6, kBrowsers},
    {"iso-8859-6-i", &kIso8859_6, kBrowsers},
    {"iso-ir-127", &kIso8859_6, kBrowsers},
    {"iso8859-6", &kIso8859_6, kBrowsers},
    {"iso88596", &kIso8859_6, kBrowsers},
    {"iso_8859-6", &kIso8859_6, kBrowsers},
    {"iso_8859-6:1987", &kIso8859_6, kBrowsers},
    {"csisolatingreek", &kIso8859_7, kBrowsers},
    {"ecma-118", &kIso8859_7, kBrowsers},
    {"elot_928", &kIso8859_7, kBrowsers},
    {"greek", &kIso8859_7, kBrowsers},
    {"greek8", &kIso8859_7, kBrowsers},
    {"iso-8859-7", &kIso8859_7, kBrowsers},
    {"iso-ir-126", &kIso8859_7, kBrowsers},
    {"iso8859-7", &kIso8859_7, kBrowsers},
    {"iso88597", &kIso8859_7, kBrowsers},
    {"iso_8859-7", &kIso8859_7, kBrowsers},
    {"iso_8859-7:1987", &kIso8859_7, kBrowsers},
    {"sun_eu_greek", &kIso8859_7, kBrowsers},
    {"csiso88598e", &kIso8859_8, kBrowsers},
    {"csiso88598i", &kIso8859_8, kBrowsers},
    {"csisolatinhebrew", &kIso8859_8, kBrowsers},
    {"hebrew", &kIso8859_8, kBrowsers},
    {"iso-8859-8", &kIso8859_8, kBrowsers},
    {"iso-8859-8-e", &kIso8859_8, kBrowsers},
    {"iso-8859-8-i", &kIso8859_8, kBrowsers},
    {"iso-ir-138", &kIso8859_8, kBrowsers},
    {"iso8859-8", &kIso8859_8, kBrowsers},
    {"iso88598", &kIso8859_8, kBrowsers},
    {"iso_8859-8", &kIso8859_8, kBrowsers},
    {"iso_8859-8:1988", &kIso8859_8, kBrowsers},
    {"logical", &kIso8859_8, kBrowsers},
    {"visual", &kIso8859_8, kBrowsers},
    {"csisolatin6", &kIso8859_10, kBrowsers},
    {"iso-8859-10", &kIso8859_10, kBrowsers},
    {"iso-ir-157", &kIso8859_10, kBrowsers},
    {"iso8859-10", &kIso8859_10, kBrowsers},
    {"iso885910", &kIso8859_10, kBrowsers},
    {"l6", &kIso8859_10, kBrowsers},
    {"latin6", &kIso8859_10, kBrowsers},
    {"iso-8859-13", &kIso8859_13, kBrowsers},
    {"iso8859-13", &kIso8859_13, kBrowsers},
    {"iso885913", &kIso8859_13, kBrowsers},
    {"iso-8859-14", &kIso8859_14, kBrowsers},
    {"iso8859-14", &kIso8859_14, kBrowsers},
    {"iso885914", &kIso8859_14, kBrowsers},
    {"csisolatin9", &kIso8859_15, kBrowsers},
    {"iso-8859-15", &kIso8859_15, kBrowsers},
    {"iso8859-15", &kIso8859_15, kBrowsers},
    {"iso885915", &kIso8859_15, kBrowsers},
    {"iso_8859-15", &kIso8859_15, kBrowsers},
    {"l9", &kIso8859_15, kBrowsers},
    {"iso-8859-16", &kIso8859_16, kBrowsers},
    {"cskoi8r", &kKoi8R, kBrowsers},
    {"koi", &kKoi8R, kBrowsers},
    {"koi8", &kKoi8R, kBrowsers},
    {"koi8-r", &kKoi8R, kBrowsers},
    {"koi8_r", &kKoi8R, kBrowsers},
    {"koi8-ru", &kKoi8U, kBrowsers},
    {"koi8-u", &kKoi8U, kBrowsers},
    {"csmacintosh", &kMacintosh, kBrowsers},
    {"mac", &kMacintosh, kBrowsers},
    {"macintosh", &kMacintosh, kBrowsers},
    {"x-mac-roman", &kMacintosh, kBrowsers},
    {"dos-874", &kWindows874, kBrowsers},
    {"iso-8859-11", &kWindows874, kBrowsers},
    {"iso8859-11", &kWindows874, kBrowsers},
    {"iso885911", &kWindows874, kBrowsers},
    {"tis-620", &kWindows874, kBrowsers},
    {"windows-874", &kWindows874, kBrowsers},
    {"cp1250", &kWindows1250, kBrowsers},
    {"windows-1250", &kWindows1250, kBrowsers},
    {"x-cp1250", &kWindows1250, kBrowsers},
    {"cp1251", &kWindows1251, kBrowsers},
    {"windows-1251", &kWindows1251, kBrowsers},
    {"x-cp1251", &kWindows1251, kBrowsers},
    {"ansi_x3.4-1968", &kWindows1252, kBrowsers},
    {"ascii", &kWindows1252, kBrowsers | kDecoder},
    {"cp1252", &kWindows1252, kBrowsers},
    {"cp819", &kWindows1252, kBrowsers},
    {"csisolatin1", &kWindows1252, kBrowsers},
    {"ibm819", &kWindows1252, kBrowsers},
    {"iso-8859-1", &kWindows1252, kBrowsers | kDecoder},
    {"iso-ir-100", &kWindows1252, kBrowsers},
    {"iso8859-1", &kWindows1252, kBrowsers | kDecoder},
    {"iso88591", &kWindows1252, kBrowsers},
    {"iso_8859-1", &kWindows1252, kBrowsers},
    {"iso_8859-1:1987", &kWindows1252, kBrowsers},
    {"l1", &kWindows1252, kBrowsers | kDecoder},
    {"latin1", &kWindows1252, kBrowsers | kDecoder},
    {"us-ascii", &kWindows1252, kBrowsers | kDecoder},
    {"windows-1252", &kWindows1252, kBrowsers},
    {"x-cp1252", &kWindows1252, kBrowsers},
    {"cp1253", &kWindows1253, kBrowsers},
    {"windows-1253", &kWindows1253, kBrowsers},
    {"x-cp1253", &kWindows1253, kBrowsers},
    {"cp1254", &kWindows1254, kBrowsers},
    {"csisolatin5", &kWindows1254, kBrowsers},
    {"iso-8859-9", &kWindows1254, kBrowsers},
    {"iso-ir-148", &kWindows1254, kBrowsers},
    {"iso8859-9", &kWindows1254, kBrowsers},
    {"iso88599", &kWindows1254, kBrowsers},
    {"iso_8859-9", &kWindows1254, kBrowsers},
    {"iso_8859-9:1989", &kWindows1254, kBrowsers},
    {"l5", &kWindows1254, kBrowsers},
    {"latin5", &kWindows1254, kBrowsers},
    {"windows-1254", &kWindows1254, kBrowsers},
    {"x-cp1254", &kWindows1254, kBrowsers},
    {"cp1255", &kWindows1255, kBrowsers},
    {"windows-1255", &kWindows1255, kBrowsers},
    {"x-cp1255", &kWindows1255, kBrowsers},
    {"cp1256", &kWindows1256, kBrowsers},
    {"windows-1256", &kWindows1256, kBrowsers},
    {"x-cp1256", &kWindows1256, kBrowsers},
    {"cp1257", &kWindows1257, kBrowsers},
    {"windows-1257", &kWindows1257, kBrowsers},
    {"x-cp1257", &kWindows1257, kBrowsers},
    {"cp1258", &kWindows1258, kBrowsers},
    {"windows-1258", &kWindows1258, kBrowsers},
    {"x-cp1258", &kWindows1258, kBrowsers},
    {"x-mac-cyrillic", &kMacCyrillic, kBrowsers},
    {"x-mac-ukrainian", &kMacCyrillic, kBrowsers},
    {"chinese", &kGb18030, kBrowsers},
    {"csgb2312", &kGb18030, kBrowsers},
    {"csiso58gb231280", &kGb18030, kBrowsers},
    {"gb18030", &kGb18030, kBrowsers},
    {"gb2312", &kGb18030, kBrowsers},
    {"gb_2312", &kGb18030, kBrowsers},
    {"gb_2312-80", &kGb18030, kBrowsers},
    {"gbk", &kGb18030, kBrowsers},
    {"iso-ir-58", &kGb18030, kBrowsers},
    {"x-gbk", &kGb18030, kBrowsers},
    {"big5", &kBig5, kBrowsers},
    {"big5-hkscs", &kBig5, kBrowsers},
    {"cn-big5", &kBig5, kBrowsers},
    {"csbig5", &kBig5, kBrowsers},
    {"x-x-big5", &kBig5, kBrowsers},
    {"cseuckr", &kEucKr, kBrowsers},
    {"csksc56011987", &kEucKr, kBrowsers},
    {"euc-kr", &kEucKr, kBrowsers},
    {"iso-ir-149", &kEucKr, kBrowsers},
    {"korean", &kEucKr, kBrowsers},
    {"ks_c_5601-1987", &kEucKr, kBrowsers},
    {"ks_c_5601-1989", &kEucKr, kBrowsers},
    {"ksc5601", &kEucKr, kBrowsers},
    {"ksc_5601", &kEucKr, kBrowsers},
    {"windows-949", &kEucKr, kBrowsers},
    // Only a page may name it.
    {"x-user-defined", &kUserDefined, kBrowsers},
    {"csiso2022kr", &kReplacement, kBrowsers},
    {"hz-gb-2312", &kReplacement, kBrowsers},
    {"iso-2022-cn", &kReplacement, kBrowsers},
    {"iso-2022-cn-ext", &kReplacement, kBrowsers},
    {"iso-2022-kr", &kReplacement, kBrowsers},
    {"replacement", &kReplacement, kBrowsers},
};

} // namespace

// Exact, case-sensitive match on the browsers' own spelling: "Big5" finds kBig5, while "big5"
// returns null. kUserDefined is never returned, since it is absent from kSets.
const NamedCharset* CharsetOfName(std::string_view name)
{
    // Linear search in kSets order; the names there differ from one another, so the order does not
    // change the result.
    for (const NamedCharset* set : kSets) {
        if (name == set->name)
            return set;
    }
    // Null as well for any label that is not a browser's own spelling, such as "latin1".
    return nullptr;
}

// "cp932" carries kPages and kBookmarkFiles, so Page and BookmarkFile get kShiftJis while Browser
// and Decoder get null. "eucjp" carries kDecoder and kBookmarkFiles, so a page naming it gets null
// while the decoder gets kEucJp.
const NamedCharset* CharsetNamed(std::string_view name, CharsetReader reader)
{
    // The same 1 << reader bit that Readers defines for this reader.
    unsigned wanted = 1u << static_cast<unsigned>(reader);
    // The program reads a page by every name a browser knows.
    if (reader == CharsetReader::Page)
        wanted |= kBrowsers;
    // Linear search; the first label that matches both the bit and the name is returned.
    for (const Label& label : kLabels) {
        // Labels are stored in lower case, so a name matches whatever its case: "UTF-8" finds
        // "utf-8", and "Shift_JIS" finds "shift_jis".
        if ((label.readers & wanted) && AsciiEqualNoCase(label.name, name))
            return label.charset;
    }
    // Also returned for an empty name, as no label is empty.
    return nullptr;
}

bool IsCharsetNameByte(char c)
{
    // ':' and '.' are needed by labels such as "iso_8859-2:1987" and "ansi_x3.4-1968". A '/', a
    // space or a zero byte fails, which is how OpenLibrary refuses "UTF-8//IGNORE" before calling
    // iconv_open.
    return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == '.' || c == ':';
}
