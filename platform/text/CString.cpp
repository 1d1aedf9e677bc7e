/*
 * Implements CString over a std::string of code page 932 text, where Cp932CharLength gives each
 * character's length of one or two bytes. Searches, trims, case changes, reversal and replacements
 * walk the text character by character from the start, so a trail byte equal to an ASCII byte is
 * not taken on its own; only single-byte characters are case-folded. Every index and length passed
 * or returned as int is a byte offset, clamped to the text by most methods. The format methods
 * measure with vsnprintf before writing.
 */
#include "platform/text/CString.h"

#include "platform/text/Ascii.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// TRUE when the character at text[pos] (length len) is one of the characters
// of the set, comparing double-byte characters as a whole.
bool CharInSet(const char* text, std::size_t len, const char* set)
{
    // The set is also stepped by characters, so a single byte of the text cannot match the trail
    // byte of a double-byte character in the set.
    std::size_t setLen = std::strlen(set);
    for (std::size_t i = 0; i < setLen;) {
        std::size_t n = Cp932CharLength(set + i, setLen - i);
        if (n == len && std::memcmp(set + i, text, len) == 0)
            return true;
        i += n;
    }
    return false;
}

// Offset of the first occurrence of sub at or after start, at a character
// boundary; npos when none.
std::size_t FindAtBoundary(const std::string& s, const char* sub, std::size_t subLen,
                           std::size_t start)
{
    // A start past the end finds nothing, while a start equal to the length still matches an empty
    // sub.
    if (start > s.size())
        return std::string::npos;
    if (subLen == 0)
        return start;
    // Byte matches are found by the library's search; the character
    // boundaries are stepped over only up to each match.
    std::size_t boundary = start;
    for (std::size_t pos = s.find(sub, start, subLen); pos != std::string::npos;
         pos = s.find(sub, pos + 1, subLen)) {
        // A match from find may begin on a trail byte; boundary advances by whole characters and
        // the match counts only when boundary lands on it. With a double-byte character at 0-1 and
        // its trail byte found at 1, boundary goes from 0 to 2, so that match is skipped and the
        // search goes on.
        while (boundary < pos)
            boundary += Cp932CharLength(s, boundary);
        if (boundary == pos)
            return pos;
    }
    return std::string::npos;
}

} // namespace

CString::CString(const char* text, int length)
{
    // A null text or a length of zero or less leaves the string empty.
    if (text && length > 0)
        m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator=(const std::string& text)
{
    m_text = text;
    return *this;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        m_text += text;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

CString& CString::operator+=(const std::string& text)
{
    m_text += text;
    return *this;
}

void CString::Append(const char* text, int length)
{
    if (text && length > 0)
        m_text.append(text, static_cast<std::size_t>(length));
}

namespace {

// Both texts whole: a zero byte inside one is a byte like any other.
int CompareNoCaseBytes(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t na = Cp932CharLength(a.data() + i, a.size() - i);
        std::size_t nb = Cp932CharLength(b.data() + j, b.size() - j);
        // Two single-byte characters compare as unsigned bytes after ASCII lower-casing.
        if (na == 1 && nb == 1) {
            unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
            unsigned char y = static_cast<unsigned char>(AsciiLower(b[j]));
            if (x != y)
                return x < y ? -1 : 1;
        } else {
            // Double-byte characters compare by their bytes, never case-folded.
            for (std::size_t k = 0; k < std::max(na, nb); ++k) {
                // The shorter character is padded with zero bytes, so a single byte against a
                // double-byte character is compared with its lead byte first.
                unsigned char x = k < na ? static_cast<unsigned char>(a[i + k]) : 0;
                unsigned char y = k < nb ? static_cast<unsigned char>(b[j + k]) : 0;
                if (x != y)
                    return x < y ? -1 : 1;
            }
        }
        i += na;
        j += nb;
    }
    // When one text runs out first the longer one is greater; equal texts give 0.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

int CString::Compare(const char* text) const
{
    // Case-sensitive byte comparison folded to -1, 0 or 1; strcmp stops at a zero byte inside
    // m_text.
    int result = std::strcmp(m_text.c_str(), text ? text : "");
    return (result > 0) - (result < 0);
}

int CString::Compare(const CString& text) const
{
    // std::string::compare sees the whole text, zero bytes included.
    int result = m_text.compare(text.m_text);
    return (result > 0) - (result < 0);
}

int CString::CompareNoCase(const char* text) const
{
    // The char* text ends at its first zero byte, while m_text is compared whole.
    return CompareNoCaseBytes(m_text, text ? text : "");
}

int CString::CompareNoCase(const CString& text) const
{
    return CompareNoCaseBytes(m_text, text.m_text);
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    // A negative start counts as 0, and the single char matches only where a character begins.
    std::size_t pos = FindAtBoundary(m_text, &ch, 1, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const
{
    if (!sub)
        return -1;
    if (start < 0)
        start = 0;
    std::size_t pos = FindAtBoundary(m_text, sub, std::strlen(sub), static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    int found = -1;
    // Scanning forward keeps the last single-byte match; a backward scan could not tell a trail
    // byte from a lead or single byte.
    for (std::size_t pos = 0; pos < m_text.size(); pos += Cp932CharLength(m_text, pos)) {
        if (m_text[pos] == ch && Cp932CharLength(m_text, pos) == 1)
            found = static_cast<int>(pos);
    }
    return found;
}

int CString::FindOneOf(const char* charSet) const
{
    if (!charSet)
        return -1;
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (CharInSet(m_text.data() + pos, n, charSet))
            return static_cast<int>(pos);
        pos += n;
    }
    return -1;
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    return CString(m_text.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const
{
    // For first 2 in a text of 5 bytes the count is 3; a negative first counts from 0.
    return Mid(first, GetLength() - std::max(first, 0));
}

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    if (first >= GetLength() || count == 0)
        return CString();
    // For first 3 and count 10 in a text of 5 bytes, count becomes 2 and the last two bytes are
    // returned.
    if (count > GetLength() - first)
        count = GetLength() - first;
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    return CString(m_text.substr(m_text.size() - static_cast<std::size_t>(count)));
}

CString CString::SpanIncluding(const char* charSet) const
{
    std::size_t pos = 0;
    while (pos < m_text.size()) {
        std::size_t n = Cp932CharLength(m_text, pos);
        // A null set is treated as empty, so nothing is kept.
        if (!CharInSet(m_text.data() + pos, n, charSet ? charSet : ""))
            break;
        pos += n;
    }
    return CString(m_text.substr(0, pos));
}

CString CString::SpanExcluding(const char* charSet) const
{
    int pos = FindOneOf(charSet);
    // With no character of the set present, the whole text is returned.
    return pos < 0 ? *this : Left(pos);
}

CString CString::Tokenize(const char* tokens, int& start) const
{
    // start is an in-out byte offset: -1 on return means no more tokens, and a bad start or null
    // tokens ends the walk at once.
    if (start < 0 || start > GetLength() || !tokens) {
        start = -1;
        return CString();
    }
    std::size_t pos = static_cast<std::size_t>(start);
    // Skip leading delimiters.
    while (pos < m_text.size()) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (!CharInSet(m_text.data() + pos, n, tokens))
            break;
        pos += n;
    }
    if (pos >= m_text.size()) {
        start = -1;
        return CString();
    }
    std::size_t end = pos;
    while (end < m_text.size()) {
        std::size_t n = Cp932CharLength(m_text, end);
        if (CharInSet(m_text.data() + end, n, tokens))
            break;
        end += n;
    }
    CString token(m_text.substr(pos, end - pos));
    // start moves past the one delimiter that ended the token, and the next call skips any others.
    // For "a,,b" with ",", the first call gives "a" and start 2, the second skips to 3 and gives
    // "b" and start 4, and the third sets start to -1.
    start = static_cast<int>(end < m_text.size() ? end + Cp932CharLength(m_text, end) : end);
    return token;
}

CString& CString::MakeLower()
{
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        // Only single-byte characters change case, so trail bytes in the letter range keep their
        // value.
        if (n == 1)
            m_text[pos] = AsciiLower(m_text[pos]);
        pos += n;
    }
    return *this;
}

CString& CString::MakeUpper()
{
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (n == 1)
            m_text[pos] = AsciiUpper(m_text[pos]);
        pos += n;
    }
    return *this;
}

CString& CString::MakeReverse()
{
    // Characters are reversed, so a double-byte character keeps its byte order.
    std::string reversed;
    reversed.reserve(m_text.size());
    std::vector<std::size_t> starts;
    // starts holds each character's offset; appending them in reverse rebuilds the text, so A,
    // lead, trail, B becomes B, lead, trail, A.
    for (std::size_t pos = 0; pos < m_text.size(); pos += Cp932CharLength(m_text, pos))
        starts.push_back(pos);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        reversed.append(m_text, *it, Cp932CharLength(m_text, *it));
    m_text.swap(reversed);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::Trim(char target)
{
    return TrimRight(target).TrimLeft(target);
}

CString& CString::Trim(const char* targets)
{
    return TrimRight(targets).TrimLeft(targets);
}

CString& CString::TrimLeft()
{
    std::size_t pos = 0;
    // Only single-byte white space is stripped; the first double-byte character stops the scan.
    while (pos < m_text.size() && Cp932CharLength(m_text, pos) == 1
           && IsAsciiSpace(static_cast<unsigned char>(m_text[pos])))
        ++pos;
    m_text.erase(0, pos);
    return *this;
}

CString& CString::TrimLeft(char target)
{
    std::size_t pos = 0;
    while (pos < m_text.size() && Cp932CharLength(m_text, pos) == 1 && m_text[pos] == target)
        ++pos;
    m_text.erase(0, pos);
    return *this;
}

CString& CString::TrimLeft(const char* targets)
{
    if (!targets || !*targets)
        return *this;
    std::size_t pos = 0;
    while (pos < m_text.size()) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (!CharInSet(m_text.data() + pos, n, targets))
            break;
        pos += n;
    }
    m_text.erase(0, pos);
    return *this;
}

CString& CString::TrimRight()
{
    // Walk forward so that a trail byte is never mistaken for white space.
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (!(n == 1 && IsAsciiSpace(static_cast<unsigned char>(m_text[pos]))))
            keep = pos + n;
        pos += n;
    }
    m_text.resize(keep);
    return *this;
}

CString& CString::TrimRight(char target)
{
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (!(n == 1 && m_text[pos] == target))
            keep = pos + n;
        pos += n;
    }
    m_text.resize(keep);
    return *this;
}

CString& CString::TrimRight(const char* targets)
{
    if (!targets || !*targets)
        return *this;
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (!CharInSet(m_text.data() + pos, n, targets))
            keep = pos + n;
        pos += n;
    }
    m_text.resize(keep);
    return *this;
}

int CString::Replace(char oldChar, char newChar)
{
    int count = 0;
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        // Only single-byte characters are replaced; a trail byte equal to oldChar is left.
        if (n == 1 && m_text[pos] == oldChar) {
            m_text[pos] = newChar;
            ++count;
        }
        pos += n;
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText)
{
    // A null or empty oldText replaces nothing and returns 0; a null newText deletes each match.
    if (!oldText || !*oldText)
        return 0;
    const std::size_t oldLen = std::strlen(oldText);
    const std::string replacement = newText ? newText : "";
    std::string result;
    int count = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t found = FindAtBoundary(m_text, oldText, oldLen, pos);
        if (found == std::string::npos)
            break;
        result.append(m_text, pos, found - pos);
        result += replacement;
        // The search resumes after the matched text, so matches never overlap and the new text is
        // never searched. For "aaa" with "aa" to "b" the result is "ba" with count 1.
        pos = found + oldLen;
        ++count;
    }
    // The text is rebuilt only when something matched.
    if (count > 0) {
        result.append(m_text, pos, std::string::npos);
        m_text.swap(result);
    }
    return count;
}

int CString::Remove(char ch)
{
    std::string result;
    result.reserve(m_text.size());
    int count = 0;
    for (std::size_t pos = 0; pos < m_text.size();) {
        std::size_t n = Cp932CharLength(m_text, pos);
        if (n == 1 && m_text[pos] == ch)
            ++count;
        else
            result.append(m_text, pos, n);
        pos += n;
    }
    m_text.swap(result);
    return count;
}

int CString::Insert(int index, char ch)
{
    if (index < 0)
        index = 0;
    // The index is clamped to 0 through the length, so an out-of-range index inserts at an end;
    // the new length is returned.
    if (index > GetLength())
        index = GetLength();
    m_text.insert(static_cast<std::size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    if (index < 0)
        index = 0;
    if (index > GetLength())
        index = GetLength();
    if (text)
        m_text.insert(static_cast<std::size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // erase clips a count past the end; an index at or past the length deletes nothing.
    if (count > 0 && index < GetLength())
        m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    m_text.clear();
    AppendFormatV(format, args);
}

void CString::AppendFormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // vsnprintf with a null buffer only measures, so it gets a copy of args and the original stays
    // usable for the write; an empty result or a format error appends nothing.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return;
    std::size_t old = m_text.size();
    // One extra byte is reserved for the terminating zero vsnprintf writes, then cut off.
    m_text.resize(old + static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(&m_text[old], static_cast<std::size_t>(needed) + 1, format, args);
    m_text.resize(old + static_cast<std::size_t>(needed));
}

char* CString::GetBuffer()
{
    // The pointer is into m_text itself, so writes through it change the string directly.
    return &m_text[0];
}

char* CString::GetBuffer(int minLength)
{
    // The text is never shrunk here; growth fills with zero bytes.
    if (minLength > GetLength())
        m_text.resize(static_cast<std::size_t>(minLength));
    return &m_text[0];
}

char* CString::GetBufferSetLength(int length)
{
    m_text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return &m_text[0];
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length keeps the text up to its first zero byte, within the current size.
    if (newLength < 0)
        newLength = static_cast<int>(strnlen(m_text.c_str(), m_text.size()));
    m_text.resize(static_cast<std::size_t>(newLength));
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}
