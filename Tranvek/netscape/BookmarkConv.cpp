/*
 * Reads and writes bookmark files in one dialect: 1 selects the version 6 reader and writer, and
 * any other value selects version 4. An import parses through the parser, which feeds the builder.
 * It then checks the parser's summary so that a file yielding nothing fails with a message, logs
 * any characters lost, and hands out the builder's root. An export passes the caller's folder to
 * the writer.
 */
#include "Tranvek/netscape/BookmarkConv.h"

#include "Tranvek/netscape/BookmarkParser.h"
#include "Tranvek/netscape/BookmarkWriter.h"
#include "Tranvek/netscape/QbBookmarkBuilder.h"
#include "model/PluginInterface.h"
#include "model/QbFolder.h"
#include "platform/process/ProgramLog.h"

CBookmarkConv::CBookmarkConv(int dialect)
    : m_dialect(dialect)
    , m_builder(std::make_unique<CQbBookmarkBuilder>())
    , m_parser(std::make_unique<CBookmarkParser>(m_builder.get()))
    , m_writer(std::make_unique<CBookmarkWriter>())
{
}

CBookmarkConv::~CBookmarkConv() = default;

void CBookmarkConv::DoImport(const CString& path, CQbObject*& root)
{
    BOOL read;
    try {
        read = m_dialect == 1 ? m_parser->ParseVersion6File(path)
                              : m_parser->ParseVersion4File(path);
    } catch (const CQbBookmarkBuilderError& error) {
        // Keeps the builder's own text, so the message box shows why the tree could not be built.
        throw CPluginError(PLUGIN_ERROR, error.What());
    }
    if (!read)
        throw CPluginError(PLUGIN_ERROR, "ブックマークの読み込みに失敗しました");
    // A file that yields nothing is no success: an empty folder would hide
    // that the file was not what the user took it for.
    const CBookmarkReadSummary& summary = m_parser->GetSummary();
    // Anchors were found but none became a bookmark; for example, 5 anchors and 0 bookmarks is an
    // error.
    if (summary.anchors > 0 && summary.bookmarks == 0)
        throw CPluginError(PLUGIN_ERROR, "ファイルのブックマークを読み取れませんでした");
    // Neither items nor bookmark markup means the file is of another kind.
    if (summary.bookmarks + summary.folders + summary.separators == 0 && !summary.bookmarkMarkup)
        throw CPluginError(PLUGIN_ERROR, "ブックマークファイルではありません");
    // Nothing is lost in silence.
    if (summary.lostTitles + summary.lostUrls + summary.lostComments > 0) {
        CString line;
        line.Format("インポートで文字が失われました: タイトル %d件, アドレス %d件, コメント %d件",
            summary.lostTitles, summary.lostUrls, summary.lostComments);
        WriteProgramLog(line);
    }
    root = m_builder->GetRoot();
}

void CBookmarkConv::DoExport(const CString& path, CQbFolder* root)
{
    const int written = m_dialect == 1 ? m_writer->WriteVersion6(path, root)
                                       : m_writer->WriteVersion4(path, root);
    if (!written)
        throw CPluginError(PLUGIN_ERROR, "ブックマークの書き出しに失敗しました");
}

CString CBookmarkConv::GetFilter() const
{
    // "*.htm" finds "*.html" too on the system this format comes from (its
    // short names), so both are listed.
    CString filter;
    // Description and pattern pairs separated by '|' and ended by "||", the file dialog's filter
    // form; %d is 6 or 4.
    filter.Format("Netscape%dブックマーク (*.htm)|*.htm;*.html|すべてのファイル (*.*)|*.*||",
        m_dialect == 1 ? 6 : 4);
    return filter;
}

CString CBookmarkConv::SelectImportSource(const CString& current)
{
    return SelectFileToRead(current, "htm", GetFilter());
}

CString CBookmarkConv::SelectExportTarget(const CString& current)
{
    return SelectFileToWrite(current, "htm", GetFilter());
}

void CBookmarkConv::AddListener(CConvertListener* listener)
{
    // The same listener goes to both, so progress reaches it in either direction.
    m_parser->AddListener(listener);
    m_writer->AddListener(listener);
}

void CBookmarkConv::RemoveListener(CConvertListener* listener)
{
    m_parser->RemoveListener(listener);
    m_writer->RemoveListener(listener);
}
