// The property-list text that keeps a node's less common settings and carries
// requests between the editor and its helpers: entries made of an upper-case
// key, "|" and a value, joined by ",". A "," inside a value is written "\,";
// nothing else is escaped. The first entry of a key counts; pieces that are
// not entries are skipped.
//
// The text is read character by character: a backslash that is the second
// byte of a double-byte character (as in "表" or "ソ") is part of that
// character and never escapes the comma after it.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/text/CString.h"

class CPropertyList
{
public:
    // Byte offsets of one entry: the key, the "|", the value and the entry's
    // end (its separator comma or the end of the text).
    struct Entry
    {
        int keyStart = 0;
        int bar = 0;
        int valueStart = 0;
        int end = 0;
    };

    CPropertyList() = default;
    explicit CPropertyList(const CString& text)
        : m_text(text)
    {
    }

    const CString& GetText() const { return m_text; }
    void SetText(const CString& text) { m_text = text; }

    // The unescaped value; false, with `value` untouched, when the key is absent.
    bool Get(const char* key, CString& value) const;
    // `number` is 0, or the value read as a 32-bit decimal number when the key
    // is present (then true).
    bool GetInt(const char* key, int& number) const;
    // Replaces the value of a present key in place; otherwise puts the new
    // entry in front. A value that ends in a backslash goes to the end of the
    // list, the one place where no comma follows it to be taken for escaped.
    // False, with the list unchanged, when the list would not read back with
    // this value and every other value as they were: a second value ending
    // in a backslash, a value whose last byte is a lead byte before a comma,
    // a key that is not made of the letters A-Z.
    bool Set(const char* key, const char* value);
    bool SetInt(const char* key, int number);
    // Removes the entry with one comma: the one after it, else the one before.
    bool Remove(const char* key);
    // Removes the entry only when its value is empty.
    bool RemoveIfEmpty(const char* key);
    // Removes each key; true when every key was present.
    bool RemoveKeys(const CStringVector& keys);
    // Takes every entry of the other list, raw values as written, in front of
    // this list's remaining entries, replacing the entries of the same keys.
    // False, with the list unchanged, when the result would not read back
    // (as Set).
    bool Merge(const CString& other);

    bool FindEntry(const char* key, Entry& entry) const;
    // The first well-formed entry of the text from the piece that starts at
    // `start` on; false when there is none.
    static bool ParseNextEntry(const CString& text, int start, Entry& entry);

private:
    CString m_text;
};

// "," becomes "\," and back.
CString EscapeValue(const CString& text);
CString UnescapeValue(const CString& text);
