#include "Tranvek/antenna/AntennaConv.h"

#include "Tranvek/antenna/AntennaOption.h"
#include "Tranvek/common/HtmlText.h"
#include "Tranvek/plugin/ConvertListener.h"
#include "Tranvek/plugin/IOConfig.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"
#include "model/DateTimeText.h"
#include "model/NodeLists.h"
#include "model/PluginInterface.h"
#include "model/QbFolder.h"
#include "model/QbObjectColumnComparator.h"
#include "platform/process/ShellExecute.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"
#include "platform/time/WinTime.h"

#include <algorithm>
#include <string_view>

namespace {

// The maker's page, linked from the version line.
const char kMakerPage[] = "https://www.dorvane.example/quibel/";

// The update-time column of the list.
constexpr std::int32_t kUpdateTimeColumn = 5;

// A page that is opened at once and often published links only to pages,
// never to an address that runs code in the reader's browser.
bool IsLinkable(const std::string& url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string_view scheme(url.data(), colon);
    for (const char* linkable : {"http", "https", "ftp", "file"}) {
        if (AsciiEqualNoCase(scheme, linkable))
            return true;
    }
    return false;
}

std::string OrDash(const std::string& text)
{
    return text.empty() ? std::string("-") : text;
}

// Shift_JIS to EUC-JP; unchanged when that fails (plain ASCII).
std::string ToEucJPFromShiftJIS(const std::string& text)
{
    std::string euc = text;
    ConvertEncoding(euc, ENCODING_EUCJP, ENCODING_SHIFTJIS);
    return euc;
}

// A template the file says is UTF-8, by its byte-order mark (which then
// goes) or by being valid UTF-8 as a whole, is read as UTF-8: a line guessed
// on its own takes short Japanese text for another encoding ("アンテナ").
// Any other template has each line's encoding guessed, as it always had.
bool IsUtf8Template(StdStringVector& lines)
{
    if (!lines.empty() && lines.front().compare(0, 3, "\xEF\xBB\xBF") == 0) {
        lines.front().erase(0, 3);
        return true;
    }
    bool high = false;
    for (const std::string& line : lines) {
        if (line.find('\x1B') != std::string::npos)
            return false;
        if (!IsAllAscii(line)) {
            high = true;
            if (FormOfUtf8(line) == Utf8Form::No)
                return false;
        }
    }
    return high;
}

} // namespace

CQbObjectVector GetAntennaItems(CQbObject* root)
{
    const CQbObjectVector all = GetObjectAndDescendants(root);
    const auto top = std::find_if(all.begin(), all.end(),
        [](const CQbObject* node) { return CAntennaOption::Parse(node->GetOption()).top != 0; });
    if (top == all.end())
        return CQbObjectVector();
    CQbObjectVector items;
    for (CQbObject* node : GetDescendants(*top)) {
        if (CAntennaOption::Parse(node->GetOption()).target != 0)
            items.push_back(node);
    }
    CQbObjectColumnComparator comparator(kUpdateTimeColumn, false);
    return comparator.Sort(items);
}

std::string MakeAntennaBody(const CQbObjectVector& items)
{
    if (items.empty())
        return std::string();
    std::string body = "<div class=\"antennatable\">\n"
                       "<table width=\"90%\" border=\"1\" frame=\"hsides\" rules=\"groups\" "
                       "cellpadding=\"1%\" summary=\"更新順リンクス\">\n"
                       "<caption>更新順リスト</caption>\n"
                       "<colgroup align=\"center\">\n"
                       "<colgroup align=\"left\">\n"
                       "<colgroup align=\"left\">\n"
                       "<tr style=\"background: #CCCCCC\"><th width=\"32%\">更新日時</th>"
                       "<th width=\"43%\">タイトル</th><th width=\"25%\">作者</th></tr>\n";
    for (const CQbObject* item : items) {
        const std::string time = OrDash(FormatDateTimeShort(item->GetUpdateTime()).Str());
        const std::string title = EscapeHtml(item->GetTitle().Str());
        const std::string url = item->GetURL().Str();
        const CString author = CAntennaOption::Parse(item->GetOption()).author;
        body += "<tr style=\"background: #FFFFFF;\"><td>" + time + "</td><td>";
        if (IsLinkable(url))
            body += "<a href=\"" + EscapeHtml(url) + "\">" + title + "</a>";
        else
            body += title;
        body += "</td><td>"
            + (author.IsEmpty() ? std::string("-") : EscapeHtml(author.Str()) + "さん")
            + "</td></tr>\n";
    }
    body += "</table>\n</div>\n";
    return body;
}

std::string MakeAntennaTimestamp(std::int32_t now)
{
    return "<div class=\"antennaheader\">\n<p>\n最終更新: " + FormatDateTime(now).Str()
        + "\n</p>\n</div>\n";
}

std::string MakeAntennaVersion(const CVersionInfo& version)
{
    // The font element stays open, as the page has always had it.
    return std::string("<font size=\"-1\"><a href = \"") + kMakerPage + "\">"
        + EscapeHtml(version.m_description.Str()) + " version "
        + EscapeHtml(version.m_version.Str()) + " build " + EscapeHtml(version.m_build.Str())
        + " + アンテナプラグイン</a> " + EscapeHtml(version.m_copyright.Str());
}

bool ReplaceAntennaTag(std::string& line, const AntennaTexts& texts)
{
    const std::pair<const char*, const std::string*> tags[] = {
        {"<antenna:body>", &texts.body},
        {"<antenna:timestamp>", &texts.timestamp},
        {"<antenna:version>", &texts.version},
        {"<antenna:title>", &texts.title},
    };
    // The tags are ASCII and begin with '<', which no multibyte character of
    // Shift_JIS or EUC-JP holds, so a match is always whole characters.
    std::string lower = line;
    LowerStdString(lower);
    for (const auto& [tag, text] : tags) {
        const std::size_t position = lower.find(tag);
        if (position == std::string::npos)
            continue;
        line.replace(position, std::char_traits<char>::length(tag), *text);
        return true;
    }
    return false;
}

CAntennaConv::CAntennaConv() = default;

CAntennaConv::~CAntennaConv() = default;

void CAntennaConv::DoImport(const CString& /*path*/, CQbObject*& /*root*/) { }

CString CAntennaConv::SelectImportSource(const CString& /*current*/)
{
    return CString();
}

CString CAntennaConv::SelectExportTarget(const CString& current)
{
    return SelectFileToWrite(
        current, "htm", "アンテナファイル (*.htm)|*.htm|すべてのファイル (*.*)|*.*||");
}

void CAntennaConv::AddListener(CConvertListener* listener)
{
    m_listener = listener;
}

void CAntennaConv::RemoveListener(CConvertListener* /*listener*/)
{
    m_listener = nullptr;
}

void CAntennaConv::DoExport(const CString& path, CQbFolder* root)
{
    m_root = root;
    const CIOConfig& config = CIOConfig::Instance();
    StdStringVector lines;
    if (!ReadTextLines(config.GetValue(IOCONFIG_ANTENNATEMPLATEFILE), lines))
        throw CPluginError(PLUGIN_ERROR, "テンプレートファイルの読み込みに失敗しました");

    // The page is EUC-JP while the tags are replaced: the generated texts
    // join the template's lines in that one encoding.
    AntennaTexts texts;
    texts.body = ToEucJPFromShiftJIS(MakeAntennaBody(GetAntennaItems(m_root)));
    texts.timestamp
        = ToEucJPFromShiftJIS(MakeAntennaTimestamp(static_cast<std::int32_t>(Time64())));
    texts.version = ToEucJPFromShiftJIS(MakeAntennaVersion(ReadVersionInfo(GetProgramFilePath())));
    texts.title = ToEucJPFromShiftJIS(EscapeHtml(config.GetValue(IOCONFIG_ANTENNATITLE).Str()));

    const bool utf8 = IsUtf8Template(lines);
    if (m_listener)
        m_listener->OnStart(static_cast<int>(lines.size()) + 1);
    int position = 0;
    for (std::string& line : lines) {
        if (utf8)
            line = Utf8ToShiftJIS(line);
        if (m_listener)
            m_listener->OnProgress(CString(utf8 ? line : ToShiftJIS(line)), ++position);
        std::string euc = line;
        const bool isEuc
            = ConvertEncoding(euc, ENCODING_EUCJP, utf8 ? ENCODING_SHIFTJIS : ENCODING_UNKNOWN)
            != FALSE;
        if (isEuc)
            line.swap(euc);
        ReplaceAntennaTag(line, texts);
        ConvertEncoding(line, ENCODING_JIS, isEuc ? ENCODING_EUCJP : ENCODING_UNKNOWN);
    }
    const BOOL written = WriteTextLines(path, lines);
    if (m_listener)
        m_listener->OnEnd();
    if (!written)
        throw CPluginError(PLUGIN_ERROR, "HTMLファイルの書き出しに失敗しました");
    if (m_openAfterWriting)
        ShellExecuteFile("open", path, nullptr);
}
