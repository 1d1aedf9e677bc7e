#include "checker/PageText.h"

#include "checker/BoundedRegexSearch.h"
#include "checker/CheckerLog.h"
#include "foundation/RegManager.h"
#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"
#include "platform/Mbcs.h"

#include <string>

namespace {

constexpr int kDigestLength = 200;

// The digest's expressions run over EUC-JP text, which must be read as
// EUC-JP: read as Shift_JIS, a kanji whose second byte is 0xE0 or above
// would swallow the "<" after it and hide that tag.
constexpr const char kEucAll[] = "gie";

// The replacement steps of one digest under one deadline; once a step is
// given up, the rest do nothing. A title or comment fetch handles its pages
// on the user-interface thread; nothing is taken from a page given up, which
// leaves its entry as it was.
class CDigestSteps
{
public:
    explicit CDigestSteps(std::size_t pageBytes)
        : m_deadline(DeadlineForPage(pageBytes))
    {
    }

    void ReplaceAll(
        std::string& text, const char* pattern, const char* format, const char* options = kEucAll)
    {
        CRegFormatCallback callback(format);
        ReplaceAll(text, pattern, callback, options);
    }

    void ReplaceAll(std::string& text, const std::string& pattern, CRegCallback& callback,
        const char* options = kEucAll)
    {
        if (!m_cutOff
            && ReplaceEveryMatch(text, pattern, callback, options, m_deadline)
                == BoundedSearchOutcome::CutOff)
            m_cutOff = true;
    }

    bool CutOff() const { return m_cutOff; }

private:
    SearchDeadline m_deadline;
    bool m_cutOff = false;
};

// Elements whose text is set off by spaces; the headings (h1 to h6) go to
// the front of the digest instead.
struct Emphasis
{
    const char* name;
    bool heading;
};
constexpr Emphasis kEmphasis[] = {{"title", false}, {"h1", true}, {"h2", true}, {"h3", true},
    {"h4", true}, {"h5", true}, {"h6", true}, {"a", false}, {"strong", false}, {"em", false},
    {"kbd", false}, {"samp", false}, {"var", false}, {"code", false}, {"cite", false},
    {"abbr", false}, {"acronym", false}, {"dfn", false}};

// Replaces one element with its text. A replacement holds no tag and begins
// with a space, so it can never form a new element with what surrounds it:
// one pass from left to right gives what searching again from the start
// after every replacement would give, in linear instead of quadratic time.
class CEmphasisCallback : public CRegCallback
{
public:
    CEmphasisCallback(bool heading, std::string& headings, CDigestSteps& steps)
        : m_heading(heading)
        , m_headings(headings)
        , m_steps(steps)
    {
    }

    std::string Format(const CRegMatch& match) override
    {
        std::string inner = match.GetGroupText(1);
        m_steps.ReplaceAll(inner, "<[^>]*>", "");
        if (m_heading) {
            m_headings += inner;
            m_headings += ' ';
            return " ";
        }
        return " " + inner + " ";
    }

private:
    bool m_heading;
    std::string& m_headings;
    CDigestSteps& m_steps;
};

void LogCutOff(const char* what)
{
    CString line;
    line.Format("ページの%sを時間内に取り出せないため打ち切りました", what);
    WriteCheckerLog(line);
}

} // namespace

CString ExtractTitle(const CString& html)
{
    const std::string text = ToShiftJIS(std::string(static_cast<const char*>(html)));
    CBoundedMatch match;
    BoundedSearchOutcome outcome
        = SearchFirstMatch(text, "<title>(.*?)</title>", "i", match, DeadlineForPage(text.size()));
    if (outcome == BoundedSearchOutcome::CutOff)
        LogCutOff("タイトル");
    if (outcome != BoundedSearchOutcome::Found)
        return CString();
    std::string title = CRegMatch(text, &match.region, match.encoding).GetGroupText(1);
    RemoveLineBreaks(title);
    TrimSpacesAndTabs(title);
    return CString(title);
}

CString HtmlToText(const CString& html)
{
    std::string text = ToEucJP(html.Str());
    CDigestSteps steps(text.size());

    // A lone angle bracket between blanks is text, not a tag; the second
    // round catches brackets whose blank the first round's match took.
    for (int round = 0; round < 2; ++round) {
        steps.ReplaceAll(text, R"re(\s<\s)re", " &lt; ");
        steps.ReplaceAll(text, R"re(\s>\s)re", " &gt; ");
    }
    steps.ReplaceAll(text, R"re(<IMG[^>]*\s+ALT\s*=\s*["']?([^" '>]+)["']?[^>]*>)re", " $1 ");
    steps.ReplaceAll(text, R"re(<TABLE[^>]*\s+SUMMARY\s*=\s*["']?([^"'> ]+)["']?[^>]*>)re", " $1 ");
    steps.ReplaceAll(text, R"re(<[A-Z]+[^>]*\s+TITLE\s*=\s*["']?([^"'> ]+)["']?[^>]*>)re", " $1 ");
    steps.ReplaceAll(text, R"re(<([!\w]+)\s+[^>]*>)re", "<$1>");
    steps.ReplaceAll(text, R"re(\A.*<body>)re", "");
    steps.ReplaceAll(text, R"re(<!--.*?-->)re", "");

    std::string headings;
    for (const Emphasis& emphasis : kEmphasis) {
        const std::string name = emphasis.name;
        CEmphasisCallback callback(emphasis.heading, headings, steps);
        steps.ReplaceAll(text, "<" + name + ">(.*?)</" + name + ">", callback);
    }

    steps.ReplaceAll(
        text, R"re(</?([A-Z]\w*)(?:\s+[A-Z]\w*(?:\s*=\s*(?:(["']).*?\2|[\w\-.]+))?)*\s*>)re", " ");
    steps.ReplaceAll(text, R"re(&quot[;\s])re", "\"");
    steps.ReplaceAll(text, R"re(&amp[;\s])re", "&");
    steps.ReplaceAll(text, R"re(&lt[;\s])re", "<");
    steps.ReplaceAll(text, R"re(&gt[;\s])re", ">");
    steps.ReplaceAll(text, R"re(&nbsp[;\s])re", " ");

    std::string digest = ToShiftJIS(headings + " " + text);
    steps.ReplaceAll(digest, R"re(^\s+)re", "", "g");
    steps.ReplaceAll(digest, R"re(\s+$)re", "", "g");
    steps.ReplaceAll(digest, R"re(\s+)re", " ", "g");
    if (steps.CutOff()) {
        LogCutOff("本文");
        return CString();
    }
    // Whole characters only: besides the cut, a page that ends inside a
    // character leaves that character's first byte at the end.
    std::size_t end = 0;
    while (end < digest.size()) {
        const std::size_t next
            = end + (IsCp932LeadByte(static_cast<unsigned char>(digest[end])) ? 2 : 1);
        if (next > digest.size() || next > static_cast<std::size_t>(kDigestLength))
            break;
        end = next;
    }
    digest.resize(end);
    return CString(digest);
}
