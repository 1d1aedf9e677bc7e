// Splitting, joining, trimming and cutting of code page 932 texts, for both
// CString and the standard string. Nothing here ever cuts a double-byte
// character.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <string>
#include <vector>

using CStringVector = std::vector<CString>;
using StdStringVector = std::vector<std::string>;
using IntVector = std::vector<std::int32_t>;

// Fields between runs of separator characters; never an empty field. With
// trim, spaces and tabs are removed from the ends of the whole text first.
CStringVector SplitString(const CString& text, const char* separators, BOOL trim = FALSE);
StdStringVector SplitStdString(const std::string& text, const char* separators, BOOL trim = FALSE);
IntVector SplitInts(const CString& text, const char* separators);

void StringsToInts(const CStringVector& strings, IntVector& out);
void IntsToStrings(const IntVector& values, CStringVector& out);
void CStringsToStdStrings(const CStringVector& strings, StdStringVector& out);
void StdStringsToCStrings(const StdStringVector& strings, CStringVector& out);
void StdStringsToInts(const StdStringVector& strings, IntVector& out);
void IntsToStdStrings(const IntVector& values, StdStringVector& out);

CString JoinStrings(const CStringVector& strings, const char* separator);
std::string JoinStdStrings(const StdStringVector& strings, const char* separator);
CString JoinInts(const IntVector& values, const char* separator);

// White space is the single-byte space and 0x09-0x0D; the ideographic space
// is a character like any other.
void TrimWhitespace(CString& text);
void TrimSpacesAndTabs(std::string& text);
void RemoveLineBreaks(std::string& text);

// The trimmed value after the first occurrence of key, up to the end of its line.
CString ExtractLineValue(const CString& text, const CString& key, BOOL ignoreCase);
// The longest leading part of whole characters within `count` bytes.
CString MbcsLeft(const CString& text, std::int32_t count);
BOOL ReplacePrefix(CString& text, const CString& prefix, const CString& replacement);

// ASCII letters only, byte by byte.
void LowerStdString(std::string& text);
void UpperStdString(std::string& text);
// Lower case as the system's multibyte rules give it: ASCII letters and the
// double-byte full-width Latin, Greek and Cyrillic capitals. Lengths stay.
void LowerMbcsStdString(std::string& text);
