// The class library's text class on code page 932: byte lengths and offsets,
// searching and trimming that step over double-byte characters, case changes
// of ASCII letters only, and formatting without a length cap.
#pragma once

#include "platform/WinTypes.h"

#include <cstdarg>
#include <string>

class CString
{
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    CString(const std::string& text) : m_text(text) {}
    CString(std::string&& text) : m_text(std::move(text)) {}
    CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    char GetAt(int index) const { return m_text.at(static_cast<std::size_t>(index)); }
    void SetAt(int index, char ch) { m_text.at(static_cast<std::size_t>(index)) = ch; }
    char operator[](int index) const { return GetAt(index); }

    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    const std::string& Str() const { return m_text; }
    std::string& Str() { return m_text; }

    CString& operator=(const char* text);
    CString& operator=(char ch);
    CString& operator=(const std::string& text);
    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    CString& operator+=(const std::string& text);
    void Append(const char* text, int length);
    void AppendChar(char ch) { m_text.push_back(ch); }

    // Byte comparison of the texts (unsigned bytes), as strcmp. Against
    // another CString both texts count whole, zero bytes included, so the
    // comparison stays an order for any bytes.
    int Compare(const char* text) const;
    int Compare(const CString& text) const;
    // Comparison that ignores the case of single-byte ASCII letters.
    int CompareNoCase(const char* text) const;
    int CompareNoCase(const CString& text) const;

    // Searches match only at character boundaries; results are byte offsets.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    // Byte counts, clamped to the text as the class library does.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;
    CString Tokenize(const char* tokens, int& start) const;

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    // White space is the single-byte space and 0x09-0x0D only.
    CString& Trim();
    CString& Trim(char target);
    CString& Trim(const char* targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(const char* targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(const char* targets);

    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // A writable buffer of at least minLength bytes plus the terminating zero;
    // ReleaseBuffer(-1) takes the length up to the first zero byte.
    char* GetBuffer();
    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.Str() == b.Str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Str() < b.Str(); }
inline bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return b < a; }
inline bool operator<=(const CString& a, const CString& b) { return !(b < a); }
inline bool operator>=(const CString& a, const CString& b) { return !(a < b); }

// The class library's narrow text names.
using CStringA = CString;
