#include "checker/PageText.h"

#include "foundation/RegManager.h"
#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"

#include <string>

namespace {

constexpr int kDigestLength = 200;

// The digest's expressions run over EUC-JP text, which must be read as
// EUC-JP: read as Shift_JIS, a kanji whose second byte is 0xE0 or above
// would swallow the "<" after it and hide that tag.
constexpr const char kEucAll[] = "gie";

void ReplaceAll(std::string& text, const char* pattern, const char* format)
{
    CRegManager re;
    re.Replace(text, pattern, format, kEucAll);
}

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
    CEmphasisCallback(bool heading, std::string& headings)
        : m_heading(heading)
        , m_headings(headings)
    {
    }

    std::string Format(const CRegMatch& match) override
    {
        std::string inner = match.GetGroupText(1);
        ReplaceAll(inner, "<[^>]*>", "");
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
};

} // namespace

CString ExtractTitle(const CString& html)
{
    const std::string text = ToShiftJIS(std::string(static_cast<const char*>(html)));
    CRegManager re;
    if (re.Search(text, "<title>(.*?)</title>", "i") < 1)
        return CString();
    std::string title = re.GetGroupText(1);
    RemoveLineBreaks(title);
    TrimSpacesAndTabs(title);
    return CString(title);
}

CString HtmlToText(const CString& html)
{
    std::string text = ToEucJP(html.Str());

    // A lone angle bracket between blanks is text, not a tag; the second
    // round catches brackets whose blank the first round's match took.
    for (int round = 0; round < 2; ++round) {
        ReplaceAll(text, R"re(\s<\s)re", " &lt; ");
        ReplaceAll(text, R"re(\s>\s)re", " &gt; ");
    }
    ReplaceAll(text, R"re(<IMG[^>]*\s+ALT\s*=\s*["']?([^" '>]+)["']?[^>]*>)re", " $1 ");
    ReplaceAll(text, R"re(<TABLE[^>]*\s+SUMMARY\s*=\s*["']?([^"'> ]+)["']?[^>]*>)re", " $1 ");
    ReplaceAll(text, R"re(<[A-Z]+[^>]*\s+TITLE\s*=\s*["']?([^"'> ]+)["']?[^>]*>)re", " $1 ");
    ReplaceAll(text, R"re(<([!\w]+)\s+[^>]*>)re", "<$1>");
    ReplaceAll(text, R"re(\A.*<body>)re", "");
    ReplaceAll(text, R"re(<!--.*?-->)re", "");

    std::string headings;
    for (const Emphasis& emphasis : kEmphasis) {
        const std::string name = emphasis.name;
        CEmphasisCallback callback(emphasis.heading, headings);
        CRegManager re;
        re.ReplaceWithCallback(text, "<" + name + ">(.*?)</" + name + ">", callback, kEucAll);
    }

    ReplaceAll(
        text, R"re(</?([A-Z]\w*)(?:\s+[A-Z]\w*(?:\s*=\s*(?:(["']).*?\2|[\w\-.]+))?)*\s*>)re", " ");
    ReplaceAll(text, R"re(&quot[;\s])re", "\"");
    ReplaceAll(text, R"re(&amp[;\s])re", "&");
    ReplaceAll(text, R"re(&lt[;\s])re", "<");
    ReplaceAll(text, R"re(&gt[;\s])re", ">");
    ReplaceAll(text, R"re(&nbsp[;\s])re", " ");

    std::string digest = ToShiftJIS(headings + " " + text);
    CRegManager re;
    re.Replace(digest, R"re(^\s+)re", "", "g");
    re.Replace(digest, R"re(\s+$)re", "", "g");
    re.Replace(digest, R"re(\s+)re", " ", "g");
    return MbcsLeft(CString(digest), kDigestLength);
}
