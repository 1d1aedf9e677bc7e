/*
 * Splits, joins, trims and cuts code page 932 texts by walking them one character at a time with
 * Cp932CharLength. Walking this way means a byte inside a double-byte character is never matched
 * as a separator, a space or a line break. The CString functions mostly convert to standard
 * strings or vectors, do the work there, and convert back. SplitInts chains SplitString, with
 * trimming, and StringsToInts. The vector conversions append to `out` without clearing it.
 */
#include "foundation/StringUtils.h"

#include "platform/text/Ascii.h"
#include "platform/text/Mbcs.h"
#include "platform/text/Numbers.h"

#include <cstring>

namespace {

// `length` is the byte length of the character at `pos`. The NUL test is needed because strchr
// also matches the terminating NUL of `separators`; without it, an embedded zero byte would split
// the text.
bool IsSeparator(const std::string& text, std::size_t pos, std::size_t length, const char* separators)
{
    // A double-byte character is never a separator, even when one of its bytes
    // equals a separator byte.
    return length == 1 && std::strchr(separators, text[pos]) != nullptr && text[pos] != '\0';
}

} // namespace

StdStringVector SplitStdString(const std::string& text, const char* separators, BOOL trim)
{
    // Trimming applies only to the ends of the whole text, so fields keep their inner spaces: " a
    // , b " split at "," gives "a " and " b".
    std::string copy = text;
    if (trim)
        TrimSpacesAndTabs(copy);
    StdStringVector fields;
    // A null separator list matches nothing, so the whole text is one field, or there are no
    // fields when the text is empty.
    const char* seps = separators ? separators : "";
    std::string field;
    for (std::size_t pos = 0; pos < copy.size();) {
        std::size_t n = Cp932CharLength(copy.data() + pos, copy.size() - pos);
        if (IsSeparator(copy, pos, n, seps)) {
            // Runs of separators, and separators at either end, produce no empty field: "a,,b,"
            // yields "a" and "b".
            if (!field.empty())
                fields.push_back(std::move(field));
            field.clear();
        } else {
            field.append(copy, pos, n);
        }
        pos += n;
    }
    if (!field.empty())
        fields.push_back(std::move(field));
    return fields;
}

CStringVector SplitString(const CString& text, const char* separators, BOOL trim)
{
    CStringVector out;
    StdStringsToCStrings(SplitStdString(text.Str(), separators, trim), out);
    return out;
}

IntVector SplitInts(const CString& text, const char* separators)
{
    IntVector out;
    // SplitInts always trims, so with "," the text " 1,2 " becomes "1" and "2" before each field
    // goes to WinAtoi.
    StringsToInts(SplitString(text, separators, TRUE), out);
    return out;
}

void StringsToInts(const CStringVector& strings, IntVector& out)
{
    for (const CString& s : strings)
        out.push_back(WinAtoi(s));
}

void IntsToStrings(const IntVector& values, CStringVector& out)
{
    for (std::int32_t v : values)
        out.push_back(CString(std::to_string(v)));
}

void CStringsToStdStrings(const CStringVector& strings, StdStringVector& out)
{
    for (const CString& s : strings)
        out.push_back(s.Str());
}

void StdStringsToCStrings(const StdStringVector& strings, CStringVector& out)
{
    for (const std::string& s : strings)
        out.push_back(CString(s));
}

void StdStringsToInts(const StdStringVector& strings, IntVector& out)
{
    for (const std::string& s : strings)
        out.push_back(WinAtoi(s.c_str()));
}

void IntsToStdStrings(const IntVector& values, StdStringVector& out)
{
    for (std::int32_t v : values)
        out.push_back(std::to_string(v));
}

std::string JoinStdStrings(const StdStringVector& strings, const char* separator)
{
    std::string out;
    // A null separator simply concatenates the strings. An empty vector gives an empty string, and
    // no separator goes before the first item.
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0 && separator)
            out += separator;
        out += strings[i];
    }
    return out;
}

CString JoinStrings(const CStringVector& strings, const char* separator)
{
    StdStringVector std;
    CStringsToStdStrings(strings, std);
    return CString(JoinStdStrings(std, separator));
}

CString JoinInts(const IntVector& values, const char* separator)
{
    CStringVector strings;
    IntsToStrings(values, strings);
    return JoinStrings(strings, separator);
}

void TrimWhitespace(CString& text)
{
    const std::string& s = text.Str();
    std::size_t begin = 0;
    // Leading white space can be skipped byte by byte. The scan starts on a character boundary and
    // every white-space character is one byte, so the first byte that is not white space starts a
    // character.
    while (begin < s.size() && IsAsciiSpace(static_cast<unsigned char>(s[begin])))
        ++begin;
    // The end of the last character that is not white space, found walking
    // forward so that a trail byte is never taken for one.
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < s.size();) {
        std::size_t n = Cp932CharLength(s.data() + pos, s.size() - pos);
        if (n != 1 || !IsAsciiSpace(static_cast<unsigned char>(s[pos])))
            end = pos + n;
        pos += n;
    }
    // For a text of white space only, `begin` reaches the end and `end` equals it, so the result
    // is empty.
    text = CString(s.substr(begin, end - begin));
}

void TrimSpacesAndTabs(std::string& text)
{
    // A byte search is enough here, because neither space nor tab is a code page 932 trail byte.
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        text.clear();
        return;
    }
    std::size_t end = text.find_last_not_of(" \t");
    // Example: " \tab \t" has begin 2 and end 3, giving "ab".
    text = text.substr(begin, end - begin + 1);
}

void RemoveLineBreaks(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t n = Cp932CharLength(text.data() + pos, text.size() - pos);
        // Only single-byte CR and LF are dropped. The result is built in `out` and swapped in at
        // the end.
        if (!(n == 1 && (text[pos] == '\r' || text[pos] == '\n')))
            out.append(text, pos, n);
        pos += n;
    }
    text.swap(out);
}

CString ExtractLineValue(const CString& text, const CString& key, BOOL ignoreCase)
{
    int pos;
    if (ignoreCase) {
        CString lowerText = text;
        CString lowerKey = key;
        // The lowered copies are used only for the search; the value is then cut from the original
        // text at the position found.
        pos = lowerText.MakeLower().Find(lowerKey.MakeLower());
    } else {
        pos = text.Find(key);
    }
    if (pos < 0)
        return CString();
    // Example: in "Name: Foo\r\nAge: 3" with key "Name:", `rest` is " Foo\r\nAge: 3", the value is
    // cut at CR to " Foo", and trimming gives "Foo".
    CString rest = text.Mid(pos + key.GetLength());
    int end = rest.FindOneOf("\r\n");
    CString value = end < 0 ? rest : rest.Left(end);
    TrimWhitespace(value);
    return value;
}

CString MbcsLeft(const CString& text, std::int32_t count)
{
    if (count < 0)
        return CString();
    if (count >= text.GetLength())
        return text;
    const std::string& s = text.Str();
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t n = Cp932CharLength(s.data() + pos, s.size() - pos);
        // Example: for "a" followed by a two-byte character and then "b", with count 2, the first
        // character ends at 1 and the next would end at 3, which is over 2, so the result is "a".
        if (pos + n > static_cast<std::size_t>(count))
            break;
        pos += n;
    }
    return CString(s.substr(0, pos));
}

BOOL ReplacePrefix(CString& text, const CString& prefix, const CString& replacement)
{
    // The prefix matches only at position 0, and an empty text or an empty prefix is never
    // replaced. FALSE leaves `text` untouched.
    if (text.IsEmpty() || prefix.IsEmpty() || text.Find(prefix) != 0)
        return FALSE;
    text = replacement + text.Mid(prefix.GetLength());
    return TRUE;
}

void LowerStdString(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

void UpperStdString(std::string& text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

void LowerMbcsStdString(std::string& text)
{
    // The length never changes, because only trail bytes are rewritten and each shifted code keeps
    // its lead byte: 0x8260 + 0x21 = 0x8281 stays under lead 0x82.
    const std::size_t size = text.size();
    for (std::size_t pos = 0; pos < size;) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            if (lead >= 'A' && lead <= 'Z')
                text[pos] = static_cast<char>(lead - 'A' + 'a');
            ++pos;
            continue;
        }
        // A high byte that does not start a two-byte character, such as a single-byte katakana, is
        // passed over on its own.
        if (Cp932CharLength(text, pos) != 2) {
            ++pos;
            continue;
        }
        const unsigned code = (lead << 8) | static_cast<unsigned char>(text[pos + 1]);
        unsigned lower = code;
        if (code >= 0x8260 && code <= 0x8279) {
            lower = code + 0x21; // Ａ-Ｚ
        } else if (code >= 0x839F && code <= 0x83B6) {
            lower = code + 0x20; // Α-Ω
        } else if (code >= 0x8440 && code <= 0x8460) {
            // А-Я; the small letters step over the trail byte 0x7F.
            lower = code + 0x30;
            // Example: 0x844F + 0x30 = 0x847F, whose trail byte reaches 0x7F, so the code moves on
            // to 0x8480.
            if ((lower & 0xFF) >= 0x7F)
                ++lower;
        }
        // For codes outside the three ranges `lower` equals `code`, so the trail byte is written
        // back unchanged.
        text[pos + 1] = static_cast<char>(lower & 0xFF);
        pos += 2;
    }
}
