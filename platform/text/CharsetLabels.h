// What the name of a character set means to each reader of such names: the
// labels browsers take for a page or a response, the ones the decoder reads
// itself ahead of the C library, and the ones a bookmark file's declaration
// is judged by. How bytes are then decoded is the decoder's.
#pragma once

#include <string_view>

enum class CharsetKind
{
    Utf8,
    Utf16Le,
    Utf16Be,
    ShiftJis,
    EucJp,
    Iso2022Jp,
    // A script's trick that browsers read as windows-1252 on a page only.
    UserDefined,
    // The sets read by the tables of the browsers' own standard
    // (LegacyDecoders.h).
    SingleByte,
    Big5,
    EucKr,
    Gb18030,
    // The sets browsers refuse to decode (ISO-2022-KR, HZ and the like, which
    // can hide markup): a page naming one shows as one U+FFFD.
    Replacement,
};

struct NamedCharset
{
    CharsetKind kind;
    // The set's name as browsers give it ("windows-1252", "Big5", ...); for
    // UserDefined the set a page naming it is read in.
    const char* name;
    // SingleByte: the characters of the bytes 0x80 to 0xFF, 0 for none.
    const char16_t* upperHalf = nullptr;
};

// The readers differ on purpose: a page naming "eucjp" or "jis" is read as
// if it named nothing, as browsers read it, while the decoder and the
// bookmark reader have long taken such names.
enum class CharsetReader
{
    // Exactly the names browsers know: what a saved page must name.
    Browser,
    // The program's own reading of a page: the browsers' names and "cp932",
    // which it has always read.
    Page,
    Decoder,
    BookmarkFile,
};

// The set of browsers' own name for it ("windows-1252", "Big5"), as
// NamedCharset::name gives it; null for another name.
const NamedCharset* CharsetOfName(std::string_view name);

// The set `name` means to `reader`, without regard to the case of its
// letters; null for a name the reader does not know. Names are compared by
// their length: a name read from a page may hold any byte, a zero byte too.
const NamedCharset* CharsetNamed(std::string_view name, CharsetReader reader);

// A byte that may stand in a name of a set: every label is made of these.
bool IsCharsetNameByte(char c);
