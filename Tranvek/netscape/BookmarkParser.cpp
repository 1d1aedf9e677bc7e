// The reader's entry: the builder's defaults, the two dialects of file and
// lines already read, each handed to the walk over the text
// (BookmarkTagReader.h) once the file's bytes are code page 932
// (BookmarkTextCoding.h).
#include "Tranvek/netscape/BookmarkParser.h"

#include "Tranvek/netscape/BookmarkTagReader.h"
#include "Tranvek/netscape/BookmarkTextCoding.h"

#include <algorithm>

// Every hook of the base builder does nothing, so a builder overrides only the events it needs.
CBookmarkBuilder::~CBookmarkBuilder() = default;
void CBookmarkBuilder::Title(const CString&) { }
void CBookmarkBuilder::OpenFoldedFolder(std::int32_t, const CString&) { }
void CBookmarkBuilder::OpenFolder(std::int32_t, const CString&) { }
void CBookmarkBuilder::AddURL(
    const CString&, std::int32_t, std::int32_t, std::int32_t, const CString&)
{
}
void CBookmarkBuilder::CloseFolder() { }
void CBookmarkBuilder::Separator() { }
void CBookmarkBuilder::Description(const CString&) { }
void CBookmarkBuilder::DescriptionContinued(const CString&) { }
void CBookmarkBuilder::End() { }

CBookmarkParser::CBookmarkParser(CBookmarkBuilder* builder)
    : m_builder(builder)
{
}

BOOL CBookmarkParser::ParseVersion4File(const CString& path)
{
    return ParseFile(path, 0);
}

BOOL CBookmarkParser::ParseVersion6File(const CString& path)
{
    return ParseFile(path, 1);
}

BOOL CBookmarkParser::ParseFile(const CString& path, int dialect)
{
    bookmark_reading::FileText file;
    if (!bookmark_reading::ReadFileText(path, dialect, file))
        return FALSE;
    // The reader consults these flags, so they must be set before ParseText. Entities are decoded
    // for the version 6/7 dialect, and for a version 4 file only when ReadFileText reports it as
    // escaped.
    m_decodeEntities = dialect != bookmark_reading::kDialect4 || file.escapedVersion4;
    m_unescapedOwnExport = file.unescapedVersion4;
    ParseText(file.text, file.changedAt);
    return TRUE;
}

BOOL CBookmarkParser::Parse(const StdStringVector& lines, BOOL decodeEntities)
{
    m_decodeEntities = decodeEntities != FALSE;
    m_unescapedOwnExport = false;
    std::string text;
    // Each line gets a '\n' back, so the tag reader finds line ends as it would in a file. No
    // lines give empty text.
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    std::vector<std::size_t> changedAt;
    // The bytes are rewritten in place, and the returned length is the text that is kept.
    // `changedAt` receives the offsets later used to count lost characters.
    text.resize(bookmark_reading::LoseWhatIsNoCp932(text.data(), text.size(), changedAt));
    ParseText(text, changedAt);
    return TRUE;
}

void CBookmarkParser::ParseText(std::string_view text, const std::vector<std::size_t>& changedAt)
{
    // The summary is reset on each read, so GetSummary describes only the last one. End is sent
    // after the walk, even for empty text.
    m_summary = CBookmarkReadSummary();
    CReader(*this, text, changedAt).Run();
    m_builder->End();
}

void CBookmarkParser::AddListener(CConvertListener* listener)
{
    // The same listener may be added twice; RemoveListener drops all its entries.
    m_listeners.push_back(listener);
}

void CBookmarkParser::RemoveListener(CConvertListener* listener)
{
    m_listeners.erase(
        std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}
