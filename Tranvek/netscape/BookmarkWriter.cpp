#include "Tranvek/netscape/BookmarkWriter.h"

#include "Tranvek/common/HtmlText.h"
#include "Tranvek/plugin/ConvertListener.h"
#include "model/QbFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

// The version 4 file names its character set, as the version 6/7 file
// does: browsers read it right, and our reader knows from it that the file's
// texts are escaped where they would break its markup.
constexpr const char kHeader4[]
    = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
      "<!-- これは自動生成されたファイルです。\r\n"
      "プログラムが読み書きを実行します。\r\n"
      "編集禁止! -->\r\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">\r\n";
constexpr const char kHeader6[]
    = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
      "<!-- This is an automatically generated file.\r\n"
      "It will be read and overwritten.\r\n"
      "Do Not Edit! -->\r\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n";

std::string Indent(int depth)
{
    return std::string(static_cast<std::size_t>(depth) * 4, ' ');
}

std::string Number(std::int32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    return digits;
}

// Every line break goes, a carriage return alone as much as a CR LF pair or
// a line feed: it would end the line in the middle of the item, and a reader
// (ours, as browsers do) takes a lone CR for a break too and makes a space
// of it, so an item with one would not read back as it was written.
std::string WithoutLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r' && c != '\n')
            out.push_back(c);
    }
    return out;
}

// The lines of a text: CR LF, a line feed or a carriage return ends one.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            lines.back().push_back(text[i]);
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines.emplace_back();
    }
    return lines;
}

} // namespace

CBookmarkWriter::CBookmarkWriter() = default;

int CBookmarkWriter::WriteVersion4(const CString& path, CQbFolder* root)
{
    m_dialect = 0;
    return Write(path, root);
}

int CBookmarkWriter::WriteVersion6(const CString& path, CQbFolder* root)
{
    m_dialect = 1;
    return Write(path, root);
}

void CBookmarkWriter::AddListener(CConvertListener* listener)
{
    m_listeners.push_back(listener);
}

void CBookmarkWriter::RemoveListener(CConvertListener* listener)
{
    auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

int CBookmarkWriter::Write(const CString& path, CQbFolder* root)
{
    CAtomicFile file;
    if (!file.Open(path))
        return 0;
    m_file = &file;
    m_failed = false;
    for (CConvertListener* listener : m_listeners)
        listener->OnStart(root->GetDescendantCount());
    m_count = 0;
    m_output = m_dialect == 0 ? kHeader4 : kHeader6;
    WriteLine("<TITLE>" + ItemText(root->GetTitle()) + "</TITLE>");
    WriteFolder(root, 0);
    for (CConvertListener* listener : m_listeners)
        listener->OnEnd();
    Flush();
    m_file = nullptr;
    return !m_failed && file.Commit() ? 1 : 0;
}

void CBookmarkWriter::WriteFolder(CQbObject* folder, int depth)
{
    const std::string indent = Indent(depth);
    if (depth > 0) {
        WriteLine(indent + "<DT><H3 ADD_DATE=\"" + Number(folder->GetAddTime()) + "\">"
            + ItemText(folder->GetTitle()) + "</H3>");
    } else {
        WriteLine(indent + "<H1>" + ItemText(folder->GetTitle()) + "</H1>");
        WriteLine(std::string());
    }
    Progress(folder);
    WriteDescription(folder);
    WriteLine(indent + "<DL><p>");
    for (CQbObject* child : *folder->GetChildren()) {
        switch (child->GetType()) {
        case OBJECT_TYPE_URL:
            WriteBookmark(child, depth + 1);
            break;
        case OBJECT_TYPE_FOLDER:
            WriteFolder(child, depth + 1);
            break;
        case OBJECT_TYPE_SEPARATOR:
            WriteSeparator(child, depth + 1);
            break;
        default:
            // Aliases and virtual folders have no form in the file.
            break;
        }
    }
    WriteLine(indent + "</DL><p>");
}

void CBookmarkWriter::WriteBookmark(CQbObject* bookmark, int depth)
{
    WriteLine(Indent(depth) + "<DT><A HREF=\"" + AddressText(bookmark->GetURL()) + "\" ADD_DATE=\""
        + Number(bookmark->GetAddTime()) + "\" LAST_VISIT=\"" + Number(bookmark->GetVisitTime())
        + "\" LAST_MODIFIED=\"" + Number(bookmark->GetModifyTime()) + "\">"
        + ItemText(bookmark->GetTitle()) + "</A>");
    Progress(bookmark);
    WriteDescription(bookmark);
}

void CBookmarkWriter::WriteSeparator(CQbObject* separator, int depth)
{
    WriteLine(Indent(depth) + "<HR>");
    Progress(separator);
}

void CBookmarkWriter::WriteDescription(CQbObject* node)
{
    // Each line of the comment a line of the file: the reader joins them
    // again, and so do browsers.
    const CString comment = node->GetComment();
    if (comment.IsEmpty())
        return;
    const std::vector<std::string> lines = LinesOf(comment.Str());
    WriteLine("<DD>" + Escaped(lines.front()));
    for (std::size_t i = 1; i < lines.size(); ++i)
        WriteLine(Escaped(lines[i]));
}

void CBookmarkWriter::Progress(CQbObject* node)
{
    if (!m_listeners.empty()) {
        const CString text = node->GetStatusText();
        for (CConvertListener* listener : m_listeners)
            listener->OnProgress(text, m_count);
    }
    ++m_count;
}

std::string CBookmarkWriter::ItemText(const CString& text) const
{
    return Escaped(WithoutLineBreaks(text.Str()));
}

std::string CBookmarkWriter::AddressText(const CString& address) const
{
    const std::string text = WithoutLineBreaks(address.Str());
    return m_dialect == 0 ? EscapeMarkupInAttribute(text) : EscapeHtml(text);
}

std::string CBookmarkWriter::Escaped(const std::string& text) const
{
    return m_dialect == 0 ? EscapeMarkupInText(text) : EscapeHtml(text);
}

void CBookmarkWriter::WriteLine(const std::string& line)
{
    if (m_dialect == 0 || IsAllAscii(line))
        m_output += line;
    else
        m_output += Cp932ToUtf8(line);
    m_output += "\r\n";
    if (m_output.size() >= kFlushBytes)
        Flush();
}

void CBookmarkWriter::Flush()
{
    if (!m_failed && !m_file->Write(m_output.data(), m_output.size()))
        m_failed = true;
    m_output.clear();
}
