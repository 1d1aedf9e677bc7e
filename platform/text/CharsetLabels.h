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
    // A set read through the C library's tables under `libraryName`.
    Library,
};

struct NamedCharset
{
    CharsetKind kind;
    // The C library's name of the set ("WINDOWS-1252", "CP949", ...); for
    // UserDefined the set a page naming it is read in; empty otherwise.
    const char* libraryName;
};

// The readers differ on purpose: a page naming "eucjp" or "jis" is read as
// if it named nothing, as browsers read it, while the decoder and the
// bookmark reader have long taken such names.
enum class CharsetReader
{
    Browser,
    Decoder,
    BookmarkFile,
};

// The set `name` means to `reader`, without regard to the case of its
// letters; null for a name the reader does not know. Names are compared by
// their length: a name read from a page may hold any byte, a zero byte too.
const NamedCharset* CharsetNamed(std::string_view name, CharsetReader reader);

// A byte that may stand in a name of a set: every label is made of these.
bool IsCharsetNameByte(char c);
