// Reading a Netscape bookmark file: the HTML list in which each folder is an
// H3 heading, each bookmark an anchor, each description a "<DD>" and each
// separator an "<HR>". Browsers write one of these a line, but not all of
// them and not always: the reader takes the file as a stream of tags, so a
// separator and a bookmark on one line, a whole file on one line, and a tag
// or title broken over lines all read as a browser reads them. It tells a
// builder what it found. Two dialects: version 4 files, whose text may be in
// any Japanese encoding and carries no entities, and version 6/7 files,
// which are UTF-8 with HTML entities.
//
// The file's encoding is decided for the whole file where the file says
// what it is (a byte-order mark, a declared character set, the header of our
// own version 4 export, or text that is all valid UTF-8); only a file that
// says nothing has each line's encoding guessed on its own.
//
// Reading is linear in the file's size whatever the file holds.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CConvertListener;

// What the reader finds, in file order. Texts are code page 932; dates are
// seconds since 1970, 0 when absent. The base does nothing.
class CBookmarkBuilder
{
public:
    virtual ~CBookmarkBuilder();
    // The file's "<H1>" heading.
    virtual void Title(const CString& text);
    // A folder heading with the FOLDED attribute.
    virtual void OpenFoldedFolder(std::int32_t addDate, const CString& title);
    virtual void OpenFolder(std::int32_t addDate, const CString& title);
    virtual void AddURL(const CString& url, std::int32_t addDate, std::int32_t lastVisit,
        std::int32_t lastModified, const CString& title);
    virtual void CloseFolder();
    virtual void Separator();
    // A "<DD>" after a folder or a bookmark: its text, lines joined by CR LF.
    virtual void Description(const CString& text);
    // A line of text after a folder or a bookmark that is no tag.
    virtual void DescriptionContinued(const CString& text);
    // The text's end: nothing follows.
    virtual void End();
};

// What a read found beside the items it handed to the builder: whether the
// file was a bookmark file at all, and how many texts lost characters that
// code page 932 cannot hold.
struct CBookmarkReadSummary
{
    int bookmarks = 0;
    int folders = 0;
    int separators = 0;
    // Anchors with an address, whether they made a bookmark or not.
    int anchors = 0;
    // The file has the marks of a bookmark file: its DOCTYPE, a list, a
    // heading or a list item.
    bool bookmarkMarkup = false;
    int lostTitles = 0;
    int lostUrls = 0;
    int lostComments = 0;
};

class CBookmarkParser
{
public:
    // The builder stays the caller's.
    explicit CBookmarkParser(CBookmarkBuilder* builder);

    // Read the file and what it holds; FALSE only when the file cannot be
    // read. The builder's errors pass through.
    BOOL ParseVersion4File(const CString& path);
    BOOL ParseVersion6File(const CString& path);
    // Reads lines already in code page 932, without their line ends; bytes
    // that are no character of it are lost as in a file. With
    // `decodeEntities` the texts found have their HTML entities replaced as
    // in a version 6/7 file. Always TRUE.
    BOOL Parse(const StdStringVector& lines, BOOL decodeEntities = FALSE);

    // What the last read found.
    const CBookmarkReadSummary& GetSummary() const { return m_summary; }

    void AddListener(CConvertListener* listener);
    // Removes every occurrence.
    void RemoveListener(CConvertListener* listener);

private:
    class CReader;
    friend class CReader;

    BOOL ParseFile(const CString& path, int dialect);
    // Reads `text` (code page 932); `changedAt` holds the sorted offsets of
    // the characters that were written as others on the way there.
    void ParseText(std::string_view text, const std::vector<std::size_t>& changedAt);

    CBookmarkBuilder* m_builder;
    std::vector<CConvertListener*> m_listeners;
    bool m_decodeEntities = false;
    // The file is our own version 4 export from before it escaped its
    // texts: each title runs to its closing tag on its line, and each
    // description is the rest of its line, whatever markup they hold.
    bool m_unescapedOwnExport = false;
    CBookmarkReadSummary m_summary;
};

// The texts of a version 6/7 file with "&lt;", "&gt;", "&amp;", "&quot;",
// "&apos;" and numeric character references replaced by their characters
// in one pass, so that an escaped entity stays as written ("&amp;lt;" gives
// "&lt;"). A character without a code page 932 form becomes its best fit or
// a space, and sets `changed` when given; a reference to a control
// character is kept as written.
std::string DecodeHtmlEntities(std::string_view text, bool* changed = nullptr);

// A date attribute as seconds since 1970: milliseconds, microseconds
// and nanoseconds (values above 10^11) scaled down, a fraction of a second
// dropped, a date past what 32-bit seconds hold kept as the latest they
// hold; 0 for a value that is no number.
std::int32_t ParseBookmarkDate(std::string_view value);
