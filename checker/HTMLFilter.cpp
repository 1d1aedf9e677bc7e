#include "checker/HTMLFilter.h"

#include "checker/CheckerLog.h"
#include "checker/LocalFileName.h"
#include "checker/MarkupScanner.h"
#include "checker/PageEncoding.h"
#include "checker/PageToShiftJis.h"
#include "foundation/StringUtils.h"
#include "foundation/UrlUtils.h"
#include "platform/text/Ascii.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace {

// The pieces the link patterns are built from.
constexpr char kUrlCharacters[] = "[-A-Za-z0-9_./~,$!*();:@=&+#?%'\\[\\]]+";
// The rest of a tag: anything but quotes and angle brackets, and quoted texts.
constexpr char kTagRest[] = "[^\"'<>]*(?:\"[^\"]*\"[^\"'<>]*|'[^']*'[^\"'<>]*)*";
// An element name stands whole: "<abbr" is not an "a" element, and "<area"
// is the area rule's, not the anchor's.
constexpr char kNameEnd[] = "(?![-\\w:.])";
// An attribute name starts after a blank, a quote or a slash, so that
// "data-src" is not read as "src" (which would leave the real "src" behind).
constexpr char kAttributeStart[] = "(?<=[\\s\"'/])";

constexpr char kShiftJisDeclaration[]
    = "<meta http-equiv=\"content-type\" content=\"text/html; charset=Shift_JIS\">";

std::string Value()
{
    const std::string url = kUrlCharacters;
    return "\"\\s*(" + url + ")\\s*\"|'\\s*(" + url + ")\\s*'|(" + url + ")";
}

// Groups: 1 the element name, 2 the attribute name, 3 to 5 the value.
std::string TagPattern(const std::string& tags, const std::string& attributes)
{
    return "<(" + tags + ")" + kNameEnd + kTagRest + kAttributeStart + "(" + attributes
        + ")\\s*=\\s*(?:" + Value() + ")" + kTagRest + ">";
}

std::string JoinRuleColumn(const std::vector<TagRule>& rules, bool tags)
{
    std::string joined;
    for (const TagRule& rule : rules) {
        if (!joined.empty())
            joined += '|';
        joined += (tags ? rule.tag : rule.attribute).Str();
    }
    return joined;
}

std::string HtmlPattern()
{
    const std::vector<TagRule> rules = GetHtmlRules();
    return TagPattern(JoinRuleColumn(rules, true), JoinRuleColumn(rules, false));
}

// Groups: 1 the keyword, 2 to 4 the value inside "url( )", 5 to 7 a value
// without it.
std::string StylePattern()
{
    const std::string styleValue = "url\\s*\\(\\s*(?:" + Value() + ")\\s*\\)|(?:" + Value() + ")";
    return "(" + JoinRuleColumn(GetStyleSheetRules(), true) + ")\\s*(?:" + styleValue + ")";
}

std::string StyleElementPattern()
{
    return std::string("<style") + kTagRest + ">(.*?)</style>";
}

// A head with attributes is a head too: otherwise a page that declares its
// encoding there would keep declaring it after the conversion to Shift_JIS.
std::string HeadElementPattern()
{
    return std::string("<head") + kNameEnd + kTagRest + ">(.*?)</head>";
}

// Starts like an element: blanks and "<" signs, then a letter followed by a
// letter or a space, with a "<" seen before it.
bool StartsLikeHtml(const std::string& body)
{
    std::size_t i = 0;
    bool sawOpening = false;
    while (i < body.size() && (IsMarkupBlank(body[i]) || body[i] == '<')) {
        sawOpening = sawOpening || body[i] == '<';
        ++i;
    }
    if (i + 1 >= body.size())
        return false;
    const char first = body[i];
    const char second = body[i + 1];
    return sawOpening && IsAsciiAlpha(first) && (IsAsciiAlpha(second) || second == ' ');
}

// From the last "." of the last "/"-separated part, in lower case; empty
// without one.
std::string LowerExtension(const std::string& text)
{
    const std::size_t slash = text.rfind('/');
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = text.substr(dot);
    LowerStdString(extension);
    return extension;
}

bool BeginsWith(const CString& text, const char* prefix)
{
    return text.Str().rfind(prefix, 0) == 0;
}

} // namespace

std::vector<TagRule> GetHtmlRules()
{
    return {
        {LINK_ANCHOR, "a", "href"},
        {LINK_IMAGE, "img", "src"},
        {LINK_BODY_BACKGROUND, "body", "background"},
        {LINK_TABLE_BACKGROUND, "table", "background"},
        {LINK_TH_BACKGROUND, "th", "background"},
        {LINK_TR_BACKGROUND, "tr", "background"},
        {LINK_TD_BACKGROUND, "td", "background"},
        {LINK_AREA, "area", "href"},
        {LINK_STYLESHEET, "link", "href"},
        {LINK_SCRIPT, "script", "src"},
        {LINK_IFRAME, "iframe", "src"},
        {LINK_INPUT_IMAGE, "input", "src"},
    };
}

std::vector<TagRule> GetStyleSheetRules()
{
    return {
        {LINK_CSS_IMPORT, "@import", "@import"},
        {LINK_CSS_BACKGROUND_IMAGE, "background-image:", "background-image:"},
    };
}

std::int32_t ClassifyContent(std::int32_t linkKind, const CCheckRequest& request,
    const CString& headers, const std::string& body)
{
    const std::string& path = request.urlPath.Str();
    if (!path.empty() && path.back() == '/')
        return CONTENT_HTML;
    const std::string extension = LowerExtension(path);
    if (extension == ".html" || extension == ".htm")
        return CONTENT_HTML;
    if (extension == ".css")
        return CONTENT_STYLESHEET;
    if (extension == ".gif" || extension == ".jpg" || extension == ".jpeg" || extension == ".png")
        return CONTENT_OTHER;
    std::string type = ExtractLineValue(headers, "content-type:", TRUE).Str();
    LowerStdString(type);
    if (type.rfind("text/html", 0) == 0 || StartsLikeHtml(body))
        return CONTENT_HTML;
    return linkKind == LINK_IFRAME ? CONTENT_HTML : CONTENT_OTHER;
}

CTagReplacer::CTagReplacer(
    std::vector<TagRule> rules, int tagGroup, int attributeGroup, int valueGroup, CPageLinks& links)
    : m_rules(std::move(rules))
    , m_tagGroup(tagGroup)
    , m_attributeGroup(attributeGroup)
    , m_valueGroup(valueGroup)
    , m_links(links)
{
}

std::string CTagReplacer::Format(const CRegMatch& match)
{
    const CString tag = match.GetGroupText(m_tagGroup);
    const CString attribute = match.GetGroupText(m_attributeGroup);
    const int valueGroup = match.NextMatchedGroup(m_valueGroup, TRUE);
    const CString value = valueGroup >= 0 ? CString(match.GetGroupText(valueGroup)) : CString();
    if (!value.IsEmpty()) {
        for (const TagRule& rule : m_rules) {
            if (rule.tag.CompareNoCase(tag) != 0 || rule.attribute.CompareNoCase(attribute) != 0)
                continue;
            LinkRecord record;
            if (MapLink(rule.kind, value, record)) {
                std::string replacement
                    = match.ReplaceGroup(record.newLink.Str(), valueGroup, 0, 0);
                m_links.Add(std::move(record));
                return replacement;
            }
        }
    }
    return match.GetGroupText(0);
}

CQbTagReplacer::CQbTagReplacer(std::vector<TagRule> rules, int tagGroup, int attributeGroup,
    int valueGroup, CPageLinks& links, CDownloaderConfig* settings, const CString& baseUrl,
    const CString& pageUrl, std::int32_t level)
    : CTagReplacer(std::move(rules), tagGroup, attributeGroup, valueGroup, links)
    , m_settings(settings)
    , m_baseUrl(baseUrl)
    , m_pageUrl(pageUrl)
    , m_level(level)
{
}

BOOL CQbTagReplacer::MapLink(std::int32_t kind, const CString& value, LinkRecord& record)
{
    // A place in this page: resolved, it would name the page's URL, which
    // is not where the saved page lies.
    if (value.IsEmpty() || value[0] == '#' || !m_settings)
        return FALSE;
    // An attribute of an element spells "&" as "&amp;": the URL the page
    // means has "&" (a style sheet has no such escape).
    CString link = value;
    const bool escapedAmpersands = kind < LINK_CSS_IMPORT && link.Replace("&amp;", "&") > 0;
    // Against the page, as a browser resolves it: a link of a query alone
    // means this page with another query, not the folder's index.
    const CString absolute = RemoveUrlCredentials(CombineUrl(m_pageUrl, link, 0));
    if (absolute.IsEmpty())
        return FALSE;
    const std::int32_t action = ClassifyLink(kind, absolute);
    CString newLink;
    CString localName;
    switch (action) {
    case LINKACTION_ABSOLUTE:
        newLink = absolute;
        if (escapedAmpersands)
            newLink.Replace("&", "&amp;");
        break;
    case LINKACTION_RELATIVE:
    case LINKACTION_DOWNLOAD: {
        const CString folder = m_settings->GetFolder();
        const CString target = MakeLocalFileName(absolute, folder, "", kMaxSavedPathLength, TRUE);
        const CString base = MakeLocalFileName(m_baseUrl, folder, "", kMaxSavedPathLength, FALSE);
        if (target.IsEmpty() || base.IsEmpty())
            return FALSE;
        newLink = MakeRelativeUrl(base, target);
        if (newLink.IsEmpty())
            return FALSE;
        // The local name has no fragment; the link keeps the place it names.
        newLink += absolute.Mid(RemoveUrlFragment(absolute).GetLength());
        if (action == LINKACTION_DOWNLOAD) {
            localName = LocalNameToPath(target);
            if (localName.IsEmpty())
                return FALSE;
        }
        break;
    }
    default:
        return FALSE;
    }
    record.kind = kind;
    record.absoluteUrl = absolute;
    record.newLink = newLink;
    record.localName = localName;
    record.fetch = action == LINKACTION_DOWNLOAD;
    return TRUE;
}

std::int32_t CQbTagReplacer::ClassifyLink(std::int32_t kind, const CString& absolute)
{
    if (!BeginsWith(absolute, "http://") && !BeginsWith(absolute, "https://"))
        return LINKACTION_KEEP;
    bool download = false;
    switch (kind) {
    case LINK_ANCHOR:
        download = m_level < m_settings->GetLevel()
            && (m_settings->IsFollowOffsiteLinks() || m_settings->IsOnSite(absolute));
        break;
    case LINK_AREA:
        break;
    case LINK_STYLESHEET:
        download = LowerExtension(absolute.Str()) == ".css";
        break;
    default:
        return LINKACTION_DOWNLOAD;
    }
    if (download)
        return LINKACTION_DOWNLOAD;
    switch (m_settings->linkConversion) {
    case LINKCONVERSION_ABSOLUTE:
        return LINKACTION_ABSOLUTE;
    case LINKCONVERSION_RELATIVE:
        return LINKACTION_RELATIVE;
    default:
        return LINKACTION_KEEP;
    }
}

std::string CMetaEraser::Format(const CRegMatch& match)
{
    const int valueGroup = match.NextMatchedGroup(3, TRUE);
    const CString value = valueGroup >= 0 ? CString(match.GetGroupText(valueGroup)) : CString();
    return value.CompareNoCase("content-type") == 0 ? std::string() : match.GetGroupText(0);
}

namespace {

// Drops the encoding declarations that CMetaEraser drops, or with
// `everyMatch` every match (the short form names nothing but the encoding),
// except that the first one dropped leaves `replacement` in its place. What
// only looks like a declaration (in a comment, an attribute's value, a
// script, text shown as written) is no element, and stays as it is.
class CDeclarationReplacer : public CMetaEraser
{
public:
    CDeclarationReplacer(std::string& replacement, bool everyMatch, CTagStarts& tags)
        : m_replacement(replacement)
        , m_everyMatch(everyMatch)
        , m_tags(tags)
    {
    }
    std::string Format(const CRegMatch& match) override
    {
        // The match must be the element, not more: a quote a browser reads
        // as part of a value can take the pattern past the element's end.
        const auto start = static_cast<std::size_t>(match.GetGroupStart(0));
        if (!m_tags.IsTagStart(start)
            || m_tags.EndOfTag(start) != start + static_cast<std::size_t>(match.GetGroupLength(0)))
            return match.GetGroupText(0);
        if (!m_everyMatch) {
            std::string kept = CMetaEraser::Format(match);
            if (!kept.empty())
                return kept;
        }
        return std::exchange(m_replacement, std::string());
    }

private:
    std::string& m_replacement;
    bool m_everyMatch;
    CTagStarts& m_tags;
};

// Keeps a text that another callback rewrites within a size: once the
// rewritten text would pass it, every further match stays as it is.
class CSizeBoundCallback : public CRegCallback
{
public:
    CSizeBoundCallback(CRegCallback& rewrite, std::size_t size, std::size_t limit)
        : m_rewrite(rewrite)
        , m_size(size)
        , m_limit(limit)
    {
    }
    std::string Format(const CRegMatch& match) override
    {
        const std::size_t matched = static_cast<std::size_t>(match.GetGroupLength(0));
        if (m_passed)
            return match.GetGroupText(0);
        std::string replacement = m_rewrite.Format(match);
        const std::size_t size = m_size - matched + replacement.size();
        if (size > m_limit) {
            m_passed = true;
            return match.GetGroupText(0);
        }
        m_size = size;
        return replacement;
    }
    bool Passed() const { return m_passed; }

private:
    CRegCallback& m_rewrite;
    std::size_t m_size;
    std::size_t m_limit;
    bool m_passed = false;
};

// Leaves a match that begins in text a browser shows as written as it is.
class CShownTextGuard : public CRegCallback
{
public:
    CShownTextGuard(CRegCallback& rewrite, const TextStretches& shown)
        : m_rewrite(rewrite)
        , m_shown(shown)
    {
    }
    std::string Format(const CRegMatch& match) override
    {
        if (IsInStretches(m_shown, static_cast<std::size_t>(match.GetGroupStart(0))))
            return match.GetGroupText(0);
        return m_rewrite.Format(match);
    }

private:
    CRegCallback& m_rewrite;
    const TextStretches& m_shown;
};

} // namespace

CHTMLFilter::CHTMLFilter(CDownloaderConfig* settings)
    : m_settings(settings)
{
}

CHTMLFilter::~CHTMLFilter() = default;

BOOL CQbHTMLFilter::MapUrl(
    const CCheckRequest& request, const CString& localName, BOOL hasContent, std::int32_t level)
{
    if (!request.valid || !m_settings)
        return FALSE;
    const CString folderUrl = RemoveUrlCredentials(request.Build());
    if (folderUrl.IsEmpty())
        return FALSE;
    const CString folder = m_settings->GetFolder();
    if (folder.IsEmpty())
        return FALSE;
    CString name = localName;
    if (name.IsEmpty())
        name = MakePageFileName(request.url, folder, hasContent);
    if (name.IsEmpty())
        return FALSE;
    m_request = request;
    m_folderUrl = folderUrl;
    m_localName = name;
    m_level = level;
    return TRUE;
}

BOOL CQbHTMLFilter::Filter(std::int32_t linkKind, const CString& headers, std::string body,
    std::string& output, std::vector<LinkRecord>& links)
{
    output.clear();
    links.clear();
    m_outputTooLarge = FALSE;
    const std::int32_t content = ClassifyContent(linkKind, m_request, headers, body);
    if (content == CONTENT_OTHER) {
        output = std::move(body);
        return FALSE;
    }
    m_limit = m_settings ? m_settings->GetFileSizeLimit() : CDownloaderConfig::kMaxFileSize;
    m_deadline = DeadlineForPage(body.size());
    m_cutOff = false;
    m_converted = false;
    const bool styleSheet = content == CONTENT_STYLESHEET;
    const PageCharset charset
        = FindPageCharset(body, headers, styleSheet ? PageForm::StyleSheet : PageForm::Markup);
    // A saved copy names its set, Shift_JIS, whenever the page fetched or
    // the page saved holds more than ASCII (which reads the same in every
    // set): nothing else tells a browser, since the response's headers are
    // not kept. A 7-bit page (ISO-2022-JP, UTF-16 of some characters) holds
    // more only once it is converted. Such a page is worked on in place of
    // the fetched bytes, which are not kept: a large page is then held once,
    // not twice. Only an all-ASCII page is kept as fetched, to be saved so
    // where no link is rewritten.
    std::string text;
    m_mustDeclare = !IsAllAscii(body);
    switch (ConvertPageToShiftJis(body, charset, styleSheet, m_limit)) {
    case PageConversion::TooLarge:
        m_outputTooLarge = TRUE;
        return FALSE;
    case PageConversion::Stopped:
        return FALSE;
    case PageConversion::Converted:
        m_converted = true;
        text.swap(body);
        m_mustDeclare = m_mustDeclare || !IsAllAscii(text);
        break;
    case PageConversion::Unchanged:
        if (m_mustDeclare)
            text.swap(body);
        else
            text = body;
        break;
    }
    CPageLinks pageLinks;
    text = styleSheet ? FilterCss(std::move(text), pageLinks)
                      : FilterHtml(std::move(text), pageLinks);
    links = pageLinks.Take();
    m_deadline = SearchDeadline::max();
    // A page stopped with its worker's run is no page the run saves.
    if (m_outputTooLarge || (m_cutOff && CSearchStop::IsSet())) {
        links.clear();
        return FALSE;
    }
    if (m_cutOff) {
        links.clear();
        CString line;
        line.Format(m_converted
                ? "リンクを時間内に書き換えられないため、Shift_JISに変換しただけで保存します: %s"
                : "リンクを時間内に書き換えられないため、取得したまま保存します: %s",
            RemoveUrlCredentials(m_request.url).GetString());
        WriteCheckerLog(line);
    }
    // Whatever step was given up, and wherever the page's own declarations
    // stood (before its head, or its head in a comment), the first one a
    // browser's first look finds names the saved bytes for what they are.
    if (m_mustDeclare && !styleSheet && FindDeclaredCharset(text).kind != ENCODING_SHIFTJIS)
        InsertDeclaration(text);
    output = m_converted || m_mustDeclare || !links.empty() ? std::move(text) : std::move(body);
    // The declaration the page gets may be what takes it past the limit.
    if (output.size() > m_limit) {
        output.clear();
        links.clear();
        m_outputTooLarge = TRUE;
        return FALSE;
    }
    return links.empty() ? FALSE : TRUE;
}

CHTMLFilter* CQbHTMLFilter::Clone()
{
    return new CQbHTMLFilter(m_settings);
}

std::string CQbHTMLFilter::FilterHtml(std::string text, CPageLinks& links)
{
    if (text.empty())
        return text;
    // What a browser shows as written is text, whatever it looks like.
    TextStretches shown = FindTextShownAsWritten(text);
    CBoundedMatch head;
    bool rewroteHead = false;
    if (SearchFirst(text, HeadElementPattern(), head)) {
        const std::size_t headTag = static_cast<std::size_t>(head.region.start[0]);
        const std::size_t start = static_cast<std::size_t>(head.region.start[1]);
        const std::size_t length = static_cast<std::size_t>(head.region.end[1]) - start;
        // A head that is no element to a browser (in a comment, an
        // attribute's value) is none, and one with text shown as written
        // before its end is left to the rewrite of the whole page, which
        // leaves that text alone.
        if (CTagStarts(text).IsTagStart(headTag)
            && (shown.empty() || shown.front().first >= start + length)) {
            const CMarkupScanner inHead = ScannerAfter(std::string_view(text).substr(0, start));
            text.replace(start, length, RewriteHead(text.substr(start, length), links, inHead));
            // The page's declarations before its head would be read first.
            std::string before = text.substr(0, headTag);
            ReplaceDeclarations(before, std::string());
            text.replace(0, headTag, before);
            rewroteHead = true;
        }
    }
    if (!rewroteHead) {
        // With no head to put it in, the Shift_JIS declaration goes where
        // the page's own stood, which would misname the converted bytes; a
        // page that must name its set and named nothing gets it where a
        // browser looks first (Filter).
        ReplaceDeclarations(text, kShiftJisDeclaration);
    }
    if (!shown.empty())
        shown = FindTextShownAsWritten(text);
    return RewriteLinks(std::move(text), GetHtmlRules(), HtmlPattern(), 1, 2, 3, links, shown);
}

std::string CQbHTMLFilter::FilterCss(std::string text, CPageLinks& links)
{
    if (text.empty())
        return text;
    if (m_converted || m_mustDeclare) {
        // A style sheet's own declaration would have its reader take the
        // Shift_JIS bytes for what they were before, or for what it wrongly
        // named where the response's headers, which the saved copy loses,
        // named the set. A sheet that names none would be read in the set
        // of the page that links it.
        const std::string rule = "@charset \"";
        const std::size_t end = text.find('"', rule.size());
        if (text.compare(0, rule.size(), rule) == 0 && end != std::string::npos)
            text.replace(rule.size(), end - rule.size(), "Shift_JIS");
        if (m_mustDeclare
            && FindDeclaredCharset(text, PageForm::StyleSheet).kind != ENCODING_SHIFTJIS)
            text.insert(0, "@charset \"Shift_JIS\";\n");
    }
    return RewriteLinks(std::move(text), GetStyleSheetRules(), StylePattern(), 1, 1, 2, links);
}

std::string CQbHTMLFilter::RewriteHead(
    std::string head, CPageLinks& links, const CMarkupScanner& before)
{
    ReplaceDeclarations(head, std::string(), before);
    CBoundedMatch style;
    if (SearchFirst(head, StyleElementPattern(), style)) {
        const std::size_t start = static_cast<std::size_t>(style.region.start[0]);
        const std::size_t length = static_cast<std::size_t>(style.region.end[0]) - start;
        const std::size_t count = links.Size();
        std::string element = RewriteLinks(
            head.substr(start, length), GetStyleSheetRules(), StylePattern(), 1, 1, 2, links);
        if (links.Size() > count)
            head.replace(start, length, element);
    }
    return kShiftJisDeclaration + head;
}

bool CQbHTMLFilter::ReplaceDeclarations(
    std::string& text, std::string replacement, const CMarkupScanner& before)
{
    const bool replacing = !replacement.empty();
    CTagStarts tags(text, before);
    CDeclarationReplacer eraser(replacement, false, tags);
    ReplaceAll(text, TagPattern("meta", "http-equiv"), eraser);
    // What the first pass replaced moved what follows it.
    CTagStarts moved(text, before);
    CDeclarationReplacer remover(replacement, true, moved);
    ReplaceAll(text, TagPattern("meta", "charset"), remover);
    return replacing && replacement.empty();
}

void CQbHTMLFilter::InsertDeclaration(std::string& text)
{
    // Bytes that read as a byte-order mark outweigh any declaration: ours
    // goes before them.
    if (FindDeclaredCharset(text.substr(0, 3)).byteOrderMark > 0) {
        text.insert(0, kShiftJisDeclaration);
        return;
    }
    // After a document type declaration, which must come first (comments
    // aside, and what a browser reads as one: "<?xml ...?>", "<!x>"): an
    // element before it would have the page shown in quirks mode. Each ends
    // where a browser's reading ends it ("<!-->", "--!>").
    std::size_t afterDoctype = 0;
    CMarkupScanner scanner(false);
    for (std::size_t at = 0;;) {
        while (at < text.size() && IsMarkupBlank(text[at]))
            ++at;
        if (text.compare(at, 2, "<!") != 0 && text.compare(at, 2, "<?") != 0)
            break;
        std::size_t end = at;
        do
            scanner.Take(static_cast<unsigned char>(text[end++]));
        while (end < text.size() && !scanner.IsInText());
        if (!scanner.IsInText())
            break;
        if (AsciiEqualNoCase(std::string_view(text).substr(at, 9), "<!doctype"))
            afterDoctype = end;
        at = end;
    }
    text.insert(afterDoctype, kShiftJisDeclaration);
    // A browser's first look ends a comment only at "-->": where its reading
    // ended one at "--!>", an empty comment ends the look's there too, so
    // that the look meets ours.
    if (FindDeclaredCharset(text).kind != ENCODING_SHIFTJIS) {
        text.insert(afterDoctype, "<!---->");
        if (FindDeclaredCharset(text).kind != ENCODING_SHIFTJIS)
            text.erase(afterDoctype, 7);
    }
}

std::string CQbHTMLFilter::RewriteLinks(std::string text, const std::vector<TagRule>& table,
    const std::string& pattern, int tagGroup, int attributeGroup, int valueGroup, CPageLinks& links,
    const TextStretches& shown)
{
    CQbTagReplacer replacer(table, tagGroup, attributeGroup, valueGroup, links, m_settings,
        m_folderUrl, RemoveUrlCredentials(m_request.url), m_level);
    ReplaceAll(text, pattern, replacer, shown);
    return text;
}

bool CQbHTMLFilter::ReplaceAll(std::string& text, const std::string& pattern,
    CRegCallback& callback, const TextStretches& shown)
{
    if (m_cutOff || m_outputTooLarge)
        return false;
    CShownTextGuard guarded(callback, shown);
    CSizeBoundCallback bounded(guarded, text.size(), m_limit);
    const BoundedSearchOutcome outcome = ReplaceEveryMatch(text, pattern, bounded, "i", m_deadline);
    m_cutOff = outcome == BoundedSearchOutcome::CutOff;
    if (bounded.Passed()) {
        m_outputTooLarge = TRUE;
        return false;
    }
    return outcome == BoundedSearchOutcome::Found;
}

bool CQbHTMLFilter::SearchFirst(
    const std::string& text, const std::string& pattern, CBoundedMatch& match)
{
    if (m_cutOff || m_outputTooLarge)
        return false;
    const BoundedSearchOutcome outcome = SearchFirstMatch(text, pattern, "i", match, m_deadline);
    m_cutOff = outcome == BoundedSearchOutcome::CutOff;
    return outcome == BoundedSearchOutcome::Found;
}
