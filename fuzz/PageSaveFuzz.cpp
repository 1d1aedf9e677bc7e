// A fetched page or style sheet saved as a page save saves it: converted to
// Shift_JIS from the set it was fetched in, then filtered, its links
// rewritten and recorded for download.
#include "checker/CheckerLog.h"
#include "checker/HTMLFilter.h"
#include "checker/LocalFileName.h"
#include "checker/PageEncoding.h"
#include "checker/PageToShiftJis.h"
#include "foundation/UrlUtils.h"
#include "platform/text/Ascii.h"
#include "reference/HtmlPrescan.h"
#include "reference/HtmlTokenizer.h"
#include "reference/WebDecoders.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kSite[] = "http://site.test/dir/";

std::unique_ptr<CDownloaderConfig> g_settings;

// The characters of the text a browser shows as written, as the
// standard's tokenizer reads the bytes.
std::string ShownAsWritten(std::string_view page)
{
    std::u16string text;
    for (unsigned char c : page)
        text += static_cast<char16_t>(c);
    const std::vector<reference::TokenizerReader> readers = reference::ReadersOfCharacters(text);
    std::string shown;
    for (std::size_t i = 0; i < page.size(); ++i) {
        if (readers[i] == reference::TokenizerReader::Shown)
            shown += page[i];
    }
    return shown;
}

bool BeginsWithDocumentType(std::string_view page)
{
    std::u16string text;
    for (unsigned char c : page)
        text += static_cast<char16_t>(c);
    return reference::BeginsWithDocumentType(text);
}

// The set a style sheet's first bytes name as the CSS standard reads them:
// `@charset "name";` exactly, at the very start.
std::string StyleSheetsDeclaration(std::string_view sheet)
{
    sheet = sheet.substr(0, 1024);
    const std::string_view rule = "@charset \"";
    if (sheet.substr(0, rule.size()) != rule)
        return std::string();
    const std::size_t end = sheet.find_first_of("\";", rule.size());
    if (end == std::string_view::npos || sheet.substr(end, 2) != "\";")
        return std::string();
    return reference::EncodingOfLabel(sheet.substr(rule.size(), end - rule.size()));
}

// A name below the save folder never leaves it.
void CheckLocalName(const CString& name, std::string_view page)
{
    const std::string path = name.Str();
    if (!path.empty() && path.front() == '/')
        fuzz::Fail("a saved file's name is below the save folder", page);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view segment(path.data() + start, end - start);
        if (segment == "." || segment == "..")
            fuzz::Fail("a saved file's name is below the save folder", page);
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    SetCheckerLogWriter([](const CString&) {});
    g_settings = std::make_unique<CDownloaderConfig>();
    g_settings->SetFolder(CString((fuzz::RunFolder() + "/tmp/").c_str()));
    g_settings->SetLevel(1);
    g_settings->AddSite({kSite, "", ""});
    reference::LoadStandard(QUIBEL_FUZZ_REFERENCE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::PageInput page = fuzz::SplitPageInput(data, size);
    const std::string url = std::string(kSite) + (page.styleSheet ? "style.css" : "page.html");
    const CCheckRequest request(url.c_str());

    // The conversion alone: whatever the page held, what comes out is
    // Shift_JIS a reader takes whole.
    const std::int32_t content = ClassifyContent(LINK_NONE, request, page.headers, page.body);
    const bool styleSheet = content == CONTENT_STYLESHEET;
    const PageCharset charset = FindPageCharset(
        page.body, page.headers, styleSheet ? PageForm::StyleSheet : PageForm::Markup);
    std::string converted = page.body;
    const PageConversion conversion
        = ConvertPageToShiftJis(converted, charset, styleSheet, CDownloaderConfig::kMaxFileSize);
    if (conversion == PageConversion::Converted)
        fuzz::RequireWholeCp932("a converted page is whole code page 932 characters", converted);
    if (conversion == PageConversion::TooLarge)
        fuzz::Fail("a small page converts within the size limit", page.body);

    CQbHTMLFilter filter(g_settings.get());
    if (!filter.MapUrl(request, "", FALSE, 0))
        fuzz::Fail("the filter takes the page's address");
    std::string output;
    std::vector<LinkRecord> links;
    filter.Filter(LINK_NONE, page.headers, page.body, output, links);
    if (filter.IsOutputTooLarge())
        fuzz::Fail("a small page is saved within the size limit", page.body);
    if (content == CONTENT_OTHER) {
        if (output != page.body)
            fuzz::Fail("content other than a page is saved as fetched", page.body);
        return 0;
    }
    if (conversion == PageConversion::Converted)
        fuzz::RequireWholeCp932("a saved page converted is whole code page 932", output);
    // Nothing else tells a browser what a saved page is in: the first
    // declaration its prescan meets names Shift_JIS (a byte-order mark
    // would come before it); where the page's first 1024 bytes name none
    // (a document type or comments longer than that before it), the first
    // one its reading meets, which changes the set then. A style sheet names
    // its set first.
    if (content == CONTENT_HTML && !IsAllAscii(output)) {
        std::string declared = reference::PrescanEncoding(output);
        if (declared.empty())
            declared = reference::PrescanEncoding(output, output.size());
        if (FindPageCharset(output, CString()).byteOrderMark > 0 || declared != "Shift_JIS")
            fuzz::Fail(
                "the first declaration a browser meets in a saved page is Shift_JIS", output);
    }
    if (content == CONTENT_STYLESHEET && !IsAllAscii(output)
        && StyleSheetsDeclaration(output) != "Shift_JIS")
        fuzz::Fail("a saved style sheet names Shift_JIS first", output);
    // A page a browser showed in standards mode, with its document type
    // first, keeps it first.
    if (content == CONTENT_HTML && conversion != PageConversion::TooLarge
        && BeginsWithDocumentType(converted) && !BeginsWithDocumentType(output))
        fuzz::Fail("a saved page keeps its document type first", output);
    // What a browser shows as written is saved as the conversion wrote it.
    if (content == CONTENT_HTML && conversion != PageConversion::TooLarge
        && ShownAsWritten(output) != ShownAsWritten(converted))
        fuzz::Fail("text shown as written is saved as it was", output);

    const CString folder = g_settings->GetFolder();
    for (const LinkRecord& link : links) {
        if (RemoveUrlCredentials(link.absoluteUrl) != link.absoluteUrl)
            fuzz::Fail("no recorded link carries a user name or password", link.absoluteUrl.Str());
        if (!link.localName.IsEmpty()) {
            CheckLocalName(link.localName, page.body);
            if (folder.GetLength() + link.localName.GetLength() > kMaxSavedPathLength)
                fuzz::Fail("a saved file's path fits the path limit", link.localName.Str());
        }
        if (conversion == PageConversion::Converted) {
            fuzz::RequireWholeCp932(
                "a link of a converted page is whole code page 932", link.absoluteUrl.Str());
            fuzz::RequireWholeCp932(
                "a saved file's name is whole code page 932 characters", link.localName.Str());
        }
    }
    return 0;
}
