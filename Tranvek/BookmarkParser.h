// Reading a Netscape bookmark file: the HTML list in which each folder is an
// H3 heading line, each bookmark an anchor line, each description a "<DD>"
// line and each separator an "<HR>" line. The reader classifies the lines
// and tells a builder what it found. Two dialects: version 4 files, whose
// lines may be in any Japanese encoding and carry no entities, and version
// 6/7 files, which are UTF-8 with HTML entities. A file that names its
// character set in a META line is read in that set whatever the dialect.
//
// Classifying is linear in the file's size whatever the file holds.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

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
    // A folder line with the FOLDED attribute.
    virtual void OpenFoldedFolder(std::int32_t addDate, const CString& title);
    virtual void OpenFolder(std::int32_t addDate, const CString& title);
    virtual void AddURL(const CString& url, std::int32_t addDate, std::int32_t lastVisit,
        std::int32_t lastModified, const CString& title);
    virtual void CloseFolder();
    virtual void Separator();
    // A "<DD>" line after a folder or a bookmark.
    virtual void Description(const CString& text);
    // A following line that does not start with "<".
    virtual void DescriptionContinued(const CString& text);
};

class CBookmarkParser
{
public:
    // The builder stays the caller's.
    explicit CBookmarkParser(CBookmarkBuilder* builder);

    // Read the file and classify its lines; FALSE only when the file cannot
    // be read. The builder's errors pass through.
    BOOL ParseVersion4File(const CString& path);
    BOOL ParseVersion6File(const CString& path);
    // Classifies lines already in code page 932, without their line ends;
    // with `decodeEntities` the texts found have their HTML entities replaced
    // as in a version 6/7 file. Always TRUE.
    BOOL Parse(const StdStringVector& lines, BOOL decodeEntities = FALSE);

    void AddListener(CConvertListener* listener);
    // Removes every occurrence.
    void RemoveListener(CConvertListener* listener);

private:
    enum class Mode
    {
        None,
        AfterFolder,
        AfterBookmark
    };

    BOOL ParseFile(const CString& path, int dialect);
    template <typename LineAt> void ParseLines(std::size_t count, LineAt lineAt);
    void ClassifyLine(std::string_view line, Mode& mode);
    CString TextOf(std::string_view text) const;

    CBookmarkBuilder* m_builder;
    std::vector<CConvertListener*> m_listeners;
    bool m_decodeEntities = false;
};

// The texts of a version 6/7 file with "&lt;", "&gt;", "&amp;", "&quot;",
// "&apos;" and numeric character references replaced by their characters
// in one pass, so that an escaped entity stays as written ("&amp;lt;" gives
// "&lt;"). A character without a code page 932 form becomes a space; a
// reference to a control character is kept as written.
std::string DecodeHtmlEntities(std::string_view text);
