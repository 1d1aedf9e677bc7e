// The page-saving filter: it learns each page before the fetch (MapUrl),
// then tells HTML and style sheets from other content, converts them to
// Shift_JIS and rewrites every link its rule tables know. Each rewritten link
// becomes a link record that says whether the target is to be downloaded as
// a new job and under which local name. A link is downloaded (and then
// points at the local copy), made absolute, made relative to where its
// target would be saved, or left alone, by its kind and the run's level,
// off-site and conversion settings.
//
// Links are found by regular expressions over the page text, never by an
// HTML parser. Every search of one page shares a deadline, so that no page
// keeps a worker from stopping: a page whose links cannot be rewritten in
// time is saved as fetched.
//
// No link written into a saved page, and no URL the run fetches or matches
// against its sites, carries a user name or password: they would end up in
// files and in the log in the clear.
#pragma once

#include "checker/BoundedRegexSearch.h"
#include "checker/DownloaderConfig.h"
#include "checker/MarkupScanner.h"
#include "checker/PageLinks.h"
#include "foundation/RegManager.h"
#include "foundation/UrlParts.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What becomes of one link.
enum LinkAction : std::int32_t
{
    LINKACTION_KEEP = 0,
    LINKACTION_DOWNLOAD = 1,
    LINKACTION_ABSOLUTE = 2,
    LINKACTION_RELATIVE = 3,
};

enum ContentKind : std::int32_t
{
    CONTENT_OTHER = 0,
    CONTENT_HTML = 1,
    CONTENT_STYLESHEET = 2,
};

struct TagRule
{
    std::int32_t kind;
    CString tag;
    CString attribute;
};

// The two fixed rule tables, in the order the patterns are built from.
std::vector<TagRule> GetHtmlRules();
// Tag and attribute are the same keyword.
std::vector<TagRule> GetStyleSheetRules();

// HTML when the path ends in "/" or in ".html"/".htm", a style sheet for
// ".css", other content for the image extensions; otherwise HTML when the
// headers say "text/html", the body starts like an element, or the link was
// an inline frame's.
std::int32_t ClassifyContent(std::int32_t linkKind, const CCheckRequest& request,
    const CString& headers, const std::string& body);

// The replacement of one link-rule match: the link value is replaced by the
// record that MapLink makes of it, and the record goes to the page's list
// (which keeps one of a target met again); without a record the match stays
// as it is.
class CTagReplacer : public CRegCallback
{
public:
    CTagReplacer(std::vector<TagRule> rules, int tagGroup, int attributeGroup, int valueGroup,
        CPageLinks& links);

    std::string Format(const CRegMatch& match) override;
    // Fills the record for a link of the kind; FALSE leaves the link alone.
    virtual BOOL MapLink(std::int32_t kind, const CString& value, LinkRecord& record) = 0;

private:
    std::vector<TagRule> m_rules;
    int m_tagGroup;
    int m_attributeGroup;
    int m_valueGroup;
    CPageLinks& m_links;
};

class CQbTagReplacer : public CTagReplacer
{
public:
    // `baseUrl` is the page's folder, `pageUrl` the page itself.
    CQbTagReplacer(std::vector<TagRule> rules, int tagGroup, int attributeGroup, int valueGroup,
        CPageLinks& links, CDownloaderConfig* settings, const CString& baseUrl,
        const CString& pageUrl, std::int32_t level);

    // A link is resolved against the page. A link to a place in the page
    // itself ("#...") stays as it is; so does anything but http and https.
    BOOL MapLink(std::int32_t kind, const CString& value, LinkRecord& record) override;
    std::int32_t ClassifyLink(std::int32_t kind, const CString& absolute);

private:
    CDownloaderConfig* m_settings;
    CString m_baseUrl;
    CString m_pageUrl;
    std::int32_t m_level;
};

// Removes the content-type declaration that a meta element of the
// "http-equiv" form makes.
class CMetaEraser : public CRegCallback
{
public:
    std::string Format(const CRegMatch& match) override;
};

class CHTMLFilter
{
public:
    explicit CHTMLFilter(CDownloaderConfig* settings);
    CHTMLFilter(const CHTMLFilter&) = delete;
    CHTMLFilter& operator=(const CHTMLFilter&) = delete;
    virtual ~CHTMLFilter();

    // Learns the page about to be fetched: its request, folder URL, local
    // name (made from the URL when none is given) and level. FALSE, with the
    // filter unchanged, for a request that did not crack, no folder URL, no
    // save folder or no usable name.
    virtual BOOL MapUrl(
        const CCheckRequest& request, const CString& localName, BOOL hasContent, std::int32_t level)
        = 0;
    // Rewrites the page's links. `output` is what is to be saved in place
    // of the body: an HTML page or style sheet in Shift_JIS with its links
    // rewritten (the body as fetched when it needed neither a conversion nor
    // a new name for its set and no link was rewritten), other content as
    // it came. TRUE when at least one
    // link record was made. A page whose converted or rewritten form would
    // pass the run's file size limit gives no output and no record, and
    // IsOutputTooLarge tells so. A page whose conversion or rewrite the
    // thread's stop (CSearchStop) cut short gives none either.
    virtual BOOL Filter(std::int32_t linkKind, const CString& headers, std::string body,
        std::string& output, std::vector<LinkRecord>& links)
        = 0;
    // A filter over the same settings without a page.
    virtual CHTMLFilter* Clone() = 0;

    CDownloaderConfig* GetSettings() const { return m_settings; }
    const CCheckRequest& GetRequest() const { return m_request; }
    const CString& GetFolderUrl() const { return m_folderUrl; }
    const CString& GetLocalName() const { return m_localName; }
    std::int32_t GetLevel() const { return m_level; }
    // The last Filter refused a page whose saved form would be too large.
    BOOL IsOutputTooLarge() const { return m_outputTooLarge; }

protected:
    CDownloaderConfig* m_settings;
    CCheckRequest m_request;
    CString m_folderUrl;
    CString m_localName;
    std::int32_t m_level = 0;
    BOOL m_outputTooLarge = FALSE;
};

class CQbHTMLFilter : public CHTMLFilter
{
public:
    using CHTMLFilter::CHTMLFilter;

    BOOL MapUrl(const CCheckRequest& request, const CString& localName, BOOL hasContent,
        std::int32_t level) override;
    // A page whose links cannot be rewritten within its time gives no
    // record (it is saved as fetched, or merely converted) and a log line.
    BOOL Filter(std::int32_t linkKind, const CString& headers, std::string body,
        std::string& output, std::vector<LinkRecord>& links) override;
    CHTMLFilter* Clone() override;

    // The steps of Filter, over the page in Shift_JIS. Once the deadline
    // that Filter set for the page has passed, or the text would pass the
    // size limit, a step changes nothing more.
    std::string FilterHtml(std::string text, CPageLinks& links);
    std::string FilterCss(std::string text, CPageLinks& links);
    // `before`: the scanner where the page stands at the head's start.
    std::string RewriteHead(std::string head, CPageLinks& links, const CMarkupScanner& before);
    // What looks like a link or a declaration in the stretches `shown` (text
    // a browser shows as written, FindTextShownAsWritten) is text, and stays
    // as it is.
    std::string RewriteLinks(std::string text, const std::vector<TagRule>& table,
        const std::string& pattern, int tagGroup, int attributeGroup, int valueGroup,
        CPageLinks& links, const TextStretches& shown = {});

private:
    // Replaces every match outside `shown`; false when nothing matched or
    // time ran out.
    bool ReplaceAll(std::string& text, const std::string& pattern, CRegCallback& callback,
        const TextStretches& shown = {});
    bool SearchFirst(const std::string& text, const std::string& pattern, CBoundedMatch& match);
    // Drops the text's content-type declarations, in both their forms; the
    // first one dropped leaves `replacement` in its place. True when it did.
    // Declarations are the elements a browser reads as such, the text
    // continuing the page from where `before` stands.
    bool ReplaceDeclarations(std::string& text, std::string replacement,
        const CMarkupScanner& before = CMarkupScanner(false));
    // Puts the Shift_JIS declaration where a browser looks for it first,
    // after the document type declaration and the comments before it.
    void InsertDeclaration(std::string& text);

    SearchDeadline m_deadline = SearchDeadline::max();
    bool m_cutOff = false;
    std::size_t m_limit = 0;
    // The page being filtered was converted to Shift_JIS.
    bool m_converted = false;
    // Its saved copy must say that it is Shift_JIS.
    bool m_mustDeclare = false;
};
