// The record format that carries trees of nodes wherever they leave memory:
// the data files, the clipboard and drag formats and the plug-in exchange.
//
// A line is "KEY:value" in code page 932; a block of lines ends with a line
// that is exactly "_". A node is one block (its record), followed by the
// records of its children. Within a block the order of the keys does not
// matter, an unknown key or a line without ':' is ignored and a repeated key
// overrides the earlier one. Numbers are signed 32-bit decimals; texts are
// written without white space at their ends.
#pragma once

#include "model/QbObject.h"
#include "model/QbStream.h"
#include "platform/WinTypes.h"

#include <string_view>

// A data set that writes itself to, and reads itself from, a line stream.
class CQbData
{
public:
    virtual ~CQbData() = default;
    virtual BOOL HasObjects() const = 0;
    // Replaces the content with what the stream holds; HasObjects afterwards.
    // The stream's errors pass through.
    virtual BOOL Load(CQbStream& stream) = 0;
    // FALSE, with nothing written, when there are no objects.
    virtual BOOL Save(CQbStream& stream) = 0;
};

// Records deeper than this are refused when read (CArchiveException,
// genericException): a damaged or hostile file cannot exhaust memory or time
// with nesting. Writing a deeper tree raises the same error.
constexpr int MAX_RECORD_DEPTH = 1000;

// Writes the node's record and, after it, the records of its persistent
// children, depth first. A node that is not persistent writes nothing.
void WriteObjects(CQbStream& stream, CQbObject* node);
// Reads one record and the records of its children. A new node owned by the
// caller, or null for a record of no known kind (whose child records are
// left in the stream). On an error of the stream or a nesting deeper than
// MAX_RECORD_DEPTH every node read so far is deleted and the error passes.
// With `containers`, every node of the result that has a child list is
// appended to it in traversal order (after an error the list means nothing).
CQbObject* ReadObject(CQbStream& stream, CQbObjectVector* containers = nullptr);

// Splits the line at its first ':' (a byte of a double-byte character is
// never taken for one). Without ':' both parts are empty.
void SplitKeyValue(const CString& line, CString& key, CString& value);
// The same without copying: views into `line`.
void SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value);

// The line that ends every block, and the test for it (the whole line).
constexpr const char RECORD_END[] = "_";
bool IsRecordEnd(const CString& line);

// Header lines of the data sets: "KEY:" and the number in decimal, or the text as it is.
void WriteKeyNumber(CQbStream& stream, const char* key, long long value);
void WriteKeyText(CQbStream& stream, const char* key, std::string_view value);
// The number of a value by the C library's decimal conversion (white space
// skipped, a sign, the digits up to the first other character; 0 without
// digits), clamped to 32 bits.
std::int32_t ReadValueNumber(std::string_view value);
