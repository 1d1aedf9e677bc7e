#include "model/PropertyList.h"

#include "platform/text/Mbcs.h"
#include "platform/text/Numbers.h"

#include <map>
#include <set>
#include <string>

namespace {

// Length of the character at `pos` as the list is read: a lead byte pairs
// only with a valid trail byte, so a stray lead byte can never swallow the
// separator after it.
int CharLength(const std::string& text, std::size_t pos)
{
    if (pos + 1 < text.size() && IsCp932LeadByte(static_cast<unsigned char>(text[pos]))
        && IsCp932TrailByte(static_cast<unsigned char>(text[pos + 1])))
        return 2;
    return 1;
}

bool IsEscapedComma(const std::string& text, std::size_t pos)
{
    return text[pos] == '\\' && pos + 1 < text.size() && text[pos + 1] == ',';
}

// The separator comma that ends the piece starting at `start`, or the length.
int FindPieceEnd(const std::string& text, int start)
{
    std::size_t pos = static_cast<std::size_t>(start);
    while (pos < text.size()) {
        if (IsEscapedComma(text, pos)) {
            pos += 2;
            continue;
        }
        if (text[pos] == ',')
            return static_cast<int>(pos);
        pos += static_cast<std::size_t>(CharLength(text, pos));
    }
    return static_cast<int>(text.size());
}

bool IsKeyLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// A raw value whose last character is a single-byte backslash would escape
// the separator after it.
bool EndsWithBackslash(const std::string& raw)
{
    std::size_t pos = 0;
    bool last = false;
    while (pos < raw.size()) {
        const int length = CharLength(raw, pos);
        last = length == 1 && raw[pos] == '\\';
        pos += static_cast<std::size_t>(length);
    }
    return last;
}

// The value of each key as Get reads it: the first entry of the key counts.
using CReadableValues = std::map<std::string, std::string>;

CReadableValues ReadableValues(const CString& text)
{
    CReadableValues values;
    CPropertyList::Entry entry;
    int start = 0;
    while (CPropertyList::ParseNextEntry(text, start, entry)) {
        values.emplace(text.Mid(entry.keyStart, entry.bar - entry.keyStart).Str(),
            UnescapeValue(text.Mid(entry.valueStart, entry.end - entry.valueStart)).Str());
        start = entry.end + 1;
    }
    return values;
}

CString JoinPieces(const CStringVector& pieces)
{
    CStringVector nonEmpty;
    for (const CString& piece : pieces) {
        if (!piece.IsEmpty())
            nonEmpty.push_back(piece);
    }
    return JoinStrings(nonEmpty, ",");
}

} // namespace

CString EscapeValue(const CString& text)
{
    CString escaped;
    for (char c : text.Str()) {
        if (c == ',')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

CString UnescapeValue(const CString& text)
{
    const std::string& raw = text.Str();
    CString value;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        if (IsEscapedComma(raw, pos)) {
            value += ',';
            pos += 2;
            continue;
        }
        const int length = CharLength(raw, pos);
        value.Append(raw.data() + pos, length);
        pos += static_cast<std::size_t>(length);
    }
    return value;
}

bool CPropertyList::ParseNextEntry(const CString& text, int start, Entry& entry)
{
    const std::string& s = text.Str();
    const int length = static_cast<int>(s.size());
    while (start <= length) {
        const int end = FindPieceEnd(s, start);
        int pos = start;
        while (pos < end && IsKeyLetter(s[static_cast<std::size_t>(pos)]))
            ++pos;
        if (pos > start && pos < end && s[static_cast<std::size_t>(pos)] == '|') {
            entry.keyStart = start;
            entry.bar = pos;
            entry.valueStart = pos + 1;
            entry.end = end;
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool CPropertyList::FindEntry(const char* key, Entry& entry) const
{
    const CString wanted(key);
    int start = 0;
    while (ParseNextEntry(m_text, start, entry)) {
        if (m_text.Mid(entry.keyStart, entry.bar - entry.keyStart) == wanted)
            return true;
        start = entry.end + 1;
    }
    return false;
}

bool CPropertyList::Get(const char* key, CString& value) const
{
    Entry entry;
    if (!FindEntry(key, entry))
        return false;
    value = UnescapeValue(m_text.Mid(entry.valueStart, entry.end - entry.valueStart));
    return true;
}

bool CPropertyList::GetInt(const char* key, int& number) const
{
    number = 0;
    CString value;
    if (!Get(key, value))
        return false;
    number = WinAtoi(value);
    return true;
}

bool CPropertyList::Set(const char* key, const char* value)
{
    const CString escaped = EscapeValue(value);
    const bool mustBeLast = EndsWithBackslash(escaped.Str());
    CPropertyList changed(m_text);
    Entry entry;
    bool done = false;
    if (changed.FindEntry(key, entry)) {
        const bool isLast = entry.end == changed.m_text.GetLength();
        if (!mustBeLast || isLast) {
            changed.m_text
                = changed.m_text.Left(entry.valueStart) + escaped + changed.m_text.Mid(entry.end);
            done = true;
        } else {
            // Later entries of the key must not come to stand in front of it.
            while (changed.Remove(key)) { }
        }
    }
    if (!done) {
        const CString newEntry = CString(key) + "|" + escaped;
        changed.m_text = mustBeLast ? JoinPieces({changed.m_text, newEntry})
                                    : JoinPieces({newEntry, changed.m_text});
    }
    // Some values cannot be written so that they and their neighbours read
    // back: a second value ending in a backslash (only one can stand last,
    // where no comma follows it), a lead byte before an escaped comma, a key
    // that is not made of capital letters. Those are refused, not stored
    // damaged.
    CReadableValues expected = ReadableValues(m_text);
    expected[key] = value ? value : "";
    if (ReadableValues(changed.m_text) != expected)
        return false;
    m_text = changed.m_text;
    return true;
}

bool CPropertyList::SetInt(const char* key, int number)
{
    CString text;
    text.Format("%d", number);
    return Set(key, text);
}

bool CPropertyList::Remove(const char* key)
{
    Entry entry;
    if (!FindEntry(key, entry))
        return false;
    if (entry.end < m_text.GetLength())
        m_text.Delete(entry.keyStart, entry.end + 1 - entry.keyStart);
    else if (entry.keyStart > 0)
        m_text.Delete(entry.keyStart - 1, entry.end - entry.keyStart + 1);
    else
        m_text.Delete(entry.keyStart, entry.end - entry.keyStart);
    return true;
}

bool CPropertyList::RemoveIfEmpty(const char* key)
{
    CString value;
    if (!Get(key, value) || !value.IsEmpty())
        return false;
    return Remove(key);
}

bool CPropertyList::RemoveKeys(const CStringVector& keys)
{
    bool all = true;
    for (const CString& key : keys) {
        if (!Remove(key))
            all = false;
    }
    return all;
}

bool CPropertyList::Merge(const CString& other)
{
    if (other.IsEmpty())
        return true;
    CPropertyList changed(m_text);
    CReadableValues expected = ReadableValues(m_text);
    CStringVector taken;
    CStringVector takenLast;
    std::set<std::string> mergedKeys;
    Entry entry;
    int start = 0;
    while (ParseNextEntry(other, start, entry)) {
        const CString key = other.Mid(entry.keyStart, entry.bar - entry.keyStart);
        const CString raw = other.Mid(entry.valueStart, entry.end - entry.valueStart);
        // The first entry of a key in the other list is the one that counts.
        if (mergedKeys.insert(key.Str()).second)
            expected[key.Str()] = UnescapeValue(raw).Str();
        if (EndsWithBackslash(raw.Str())) {
            // Placed after the remaining entries: none of them may shadow it.
            while (changed.Remove(key)) { }
            takenLast.push_back(key + "|" + raw);
        } else {
            changed.Remove(key);
            taken.push_back(key + "|" + raw);
        }
        start = entry.end + 1;
    }
    if (taken.empty() && takenLast.empty())
        return true;
    CStringVector pieces = taken;
    pieces.push_back(changed.m_text);
    pieces.insert(pieces.end(), takenLast.begin(), takenLast.end());
    changed.m_text = JoinPieces(pieces);
    // As in Set: a merge that would make any value read back differently
    // (two values ending in a backslash) changes nothing.
    if (ReadableValues(changed.m_text) != expected)
        return false;
    m_text = changed.m_text;
    return true;
}
