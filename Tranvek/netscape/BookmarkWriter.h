// Writing a folder of the collection as a Netscape bookmark file: dialect 0
// is the version 4 file (code page 932, a Japanese header comment), dialect
// 1 the version 6/7 file (UTF-8, an English header comment). Both name their
// character set in a META line, and neither lets a title, an address or a
// comment break its markup, so browsers read them as our reader does: the
// version 6/7 file writes every "&", "<", ">" and '"' as an entity, the
// version 4 file only what would break it (a '"' in an address, a '<' in a
// text, an '&' that reads as an entity), so that a query's "&" stays as
// older readers know it. A comment's lines are lines of the file. Every line
// ends in CR LF. The file replaces its target in one step: a write that
// fails leaves the old file as it was.
#pragma once

#include "platform/text/CString.h"

#include <string>
#include <vector>

class CAtomicFile;
class CConvertListener;
class CQbObject;
class CQbFolder;

class CBookmarkWriter
{
public:
    CBookmarkWriter();
    CBookmarkWriter(const CBookmarkWriter&) = delete;
    CBookmarkWriter& operator=(const CBookmarkWriter&) = delete;

    // 1 when the whole file was written, 0 when it could not be.
    int WriteVersion4(const CString& path, CQbFolder* root);
    int WriteVersion6(const CString& path, CQbFolder* root);

    void AddListener(CConvertListener* listener);
    // Removes the first occurrence.
    void RemoveListener(CConvertListener* listener);

private:
    int Write(const CString& path, CQbFolder* root);
    void WriteFolder(CQbObject* folder, int depth);
    void WriteBookmark(CQbObject* bookmark, int depth);
    void WriteSeparator(CQbObject* separator, int depth);
    void WriteDescription(CQbObject* node);
    void Progress(CQbObject* node);
    // The text of an item as it goes into a line: line breaks removed and
    // what would break the markup escaped as the dialect does it.
    std::string ItemText(const CString& text) const;
    std::string AddressText(const CString& address) const;
    std::string Escaped(const std::string& text) const;
    void WriteLine(const std::string& line);
    void Flush();

    int m_dialect = 0;
    std::vector<CConvertListener*> m_listeners;
    int m_count = 0;
    CAtomicFile* m_file = nullptr; // the file of the write under way
    bool m_failed = false;
    std::string m_output; // written to the file in large pieces
};
