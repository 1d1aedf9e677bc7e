#include "checker/PageText.h"

#include "checker/BoundedRegexSearch.h"
#include "checker/CheckerConfig.h"
#include "checker/CheckerLog.h"
#include "checker/MarkupScanner.h"
#include "checker/PageEncoding.h"
#include "foundation/RegManager.h"
#include "foundation/StringUtils.h"
#include "foundation/TextEncoding.h"
#include "foundation/UrlUtils.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kDigestLength = 200;

// A character without a code page 932 form, while the text is worked on:
// at the end it is a space, and those left in the result are counted.
// Nothing else stands for it (a DEL of the page is made a blank first).
constexpr char kLostMark = '\x7F';

// Bytes that are no code page 932 character (a page whose encoding nothing
// told, cut off inside a character, or not what it seemed) are marked as
// lost, as a browser reads them: a first byte with the byte after it unless
// that one is ASCII, which stands for itself. The single bytes 0xA0 and
// 0xFD-0xFF, which the code page keeps for private use, are no characters
// either. The program's text never holds them.
void MarkWhatIsNoCp932(std::string& text)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + i);
        const std::size_t length = bytes[0] < 0x80 ? 1 : Cp932CharLength(text, i);
        const bool privateByte = length == 1 && (bytes[0] == 0xA0 || bytes[0] >= 0xFD);
        if (bytes[0] < 0x80 || (!privateByte && Cp932ToUnicode(bytes, length) != 0)) {
            for (std::size_t end = i + length; i < end; ++i)
                text[kept++] = text[i];
            continue;
        }
        text[kept++] = kLostMark;
        i += length == 2 && bytes[1] >= 0x80 ? 2 : 1;
    }
    text.resize(kept);
}

// The text of a page read as Unicode, in code page 932 with best fits and
// each character without a form marked; false when its set cannot be read.
bool AppendReadAsUnicode(std::string_view page, const PageCharset& charset, std::string& text)
{
    CPageTextReader reader(page, charset);
    if (!reader.IsReadable())
        return false;
    text.reserve(page.size());
    std::u16string piece;
    std::vector<std::size_t> changed;
    while (reader.Next(piece)) {
        std::replace(piece.begin(), piece.end(), u'\x7F', u' ');
        // A mark after markup is converted apart from it: "<title>" and an
        // accent would be one blank.
        for (std::size_t start = 0; start < piece.size();) {
            const std::size_t end = FindMarkAfterMarkup(piece, start + 1);
            changed.clear();
            const std::size_t at = text.size();
            text += WideToShiftJIS(std::u16string_view(piece).substr(start, end - start), &changed);
            for (std::size_t offset : changed) {
                if (text[at + offset] == ' ')
                    text[at + offset] = kLostMark;
            }
            start = end;
        }
    }
    std::replace(text.begin(), text.end(), '\0', ' ');
    return true;
}

// The page's text in code page 932, each character without a form marked.
std::string PageTextInCp932(std::string_view page, const PageCharset& charset)
{
    // Read up to its first zero byte, unless zero bytes are half its
    // characters.
    if (charset.kind != ENCODING_UTF16LE && charset.kind != ENCODING_UTF16BE)
        page = page.substr(0, page.find('\0'));
    std::string text;
    if (charset.IsReadAsUnicode() && AppendReadAsUnicode(page, charset, text))
        return text;
    text.assign(page);
    std::replace(text.begin(), text.end(), kLostMark, ' ');
    if (charset.kind == ENCODING_EUCJP || charset.kind == ENCODING_JIS)
        ConvertEncoding(text, ENCODING_SHIFTJIS, charset.kind);
    // No zero byte is left to end the program's text early.
    std::replace(text.begin(), text.end(), '\0', ' ');
    MarkWhatIsNoCp932(text);
    return text;
}

// Makes the marks blanks and tells how many there were.
std::size_t UnmarkLost(std::string& text)
{
    const std::size_t count
        = static_cast<std::size_t>(std::count(text.begin(), text.end(), kLostMark));
    std::replace(text.begin(), text.end(), kLostMark, ' ');
    return count;
}

// The digest's expressions run over EUC-JP text, which must be read as
// EUC-JP: read as Shift_JIS, a kanji whose second byte is 0xE0 or above
// would swallow the "<" after it and hide that tag.
constexpr const char kEucAll[] = "gie";

// The replacement steps of one digest under one deadline; once a step is
// given up, the rest do nothing. Nothing is taken from a page given up,
// which leaves its entry as it was.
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

// At most `count` bytes and whole characters only: a page cut inside a
// double-byte character leaves its first byte at the end, which would take
// the first byte of whatever text follows the digest as its second.
std::string WholeCharactersLeft(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next
            = end + (IsCp932LeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1);
        if (next > text.size() || next > count)
            break;
        end = next;
    }
    return text.substr(0, end);
}

// One blank for each run of blanks, none at the ends.
std::string CollapseBlanks(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void LogCutOff(const char* what)
{
    CString line;
    line.Format("ページの%sを時間内に取り出せないため打ち切りました", what);
    WriteCheckerLog(line);
}

// The position of the first `tag` (ASCII letters in any case) at or after
// `from` that the next byte ends: a blank, "/" or ">" after a start tag's
// name; npos for none.
std::size_t FindTag(std::string_view page, std::string_view tag, std::size_t from)
{
    for (std::size_t at = page.find('<', from); at != std::string_view::npos;
         at = page.find('<', at + 1)) {
        if (!AsciiEqualNoCase(page.substr(at, tag.size()), tag))
            continue;
        const char next = at + tag.size() < page.size() ? page[at + tag.size()] : '>';
        if (tag.back() == '>' || next == '>' || next == '/' || IsMarkupBlank(next))
            return at;
    }
    return std::string_view::npos;
}

// A title start tag, with or without attributes (never "<titlex>"); the
// title is the first group.
constexpr char kTitlePattern[]
    = "<title(?:[\\t\\n\\f\\r /](?:[^\"'>]|\"[^\"]*\"|'[^']*')*)?>(.*?)</title>";

// Cuts the page after its first title element, so that no more of a large
// page than the title needs is converted: false when it has none. In every
// set but UTF-16 and JIS the bytes of "<", "/" and ">" stand for themselves
// alone, never in another character, so the tags are found in the bytes.
bool CutAfterTitle(std::string_view& page, const PageCharset& charset)
{
    if (charset.kind == ENCODING_UTF16LE || charset.kind == ENCODING_UTF16BE
        || charset.kind == ENCODING_JIS)
        return true;
    const std::size_t start = FindTag(page, "<title", 0);
    const std::size_t end
        = start == std::string_view::npos ? start : FindTag(page, "</title>", start + 6);
    if (end == std::string_view::npos)
        return false;
    page = page.substr(0, end + 8);
    return true;
}

} // namespace

CString ExtractTitle(std::string_view page, const CString& headers, std::size_t* lost)
{
    const PageCharset charset = FindPageCharset(page, headers);
    if (!CutAfterTitle(page, charset))
        return CString();
    std::string text = PageTextInCp932(page, charset);
    CBoundedMatch match;
    BoundedSearchOutcome outcome
        = SearchFirstMatch(text, kTitlePattern, "i", match, DeadlineForPage(text.size()));
    if (outcome == BoundedSearchOutcome::CutOff)
        LogCutOff("タイトル");
    if (outcome != BoundedSearchOutcome::Found)
        return CString();
    std::string title = CRegMatch(text, &match.region, match.encoding).GetGroupText(1);
    const std::size_t lostHere = UnmarkLost(title);
    if (lost)
        *lost = lostHere;
    RemoveLineBreaks(title);
    TrimSpacesAndTabs(title);
    return CString(title);
}

CString HtmlToText(std::string_view page, const CString& headers, std::size_t* lost)
{
    std::string text = PageTextInCp932(page, FindPageCharset(page, headers));
    // The digest goes back from EUC-JP because that is what the text was
    // made, never by a guess: EUC-JP's half-width katakana read as Shift_JIS
    // kanji.
    ConvertEncoding(text, ENCODING_EUCJP, ENCODING_SHIFTJIS);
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

    std::string digest = headings + " " + text;
    ConvertEncoding(digest, ENCODING_SHIFTJIS, ENCODING_EUCJP);
    steps.ReplaceAll(digest, R"re(^\s+)re", "", "g");
    steps.ReplaceAll(digest, R"re(\s+$)re", "", "g");
    steps.ReplaceAll(digest, R"re(\s+)re", " ", "g");
    if (steps.CutOff()) {
        LogCutOff("本文");
        return CString();
    }
    digest = WholeCharactersLeft(digest, kDigestLength);
    // The cut may fall just after a blank between two words.
    if (!digest.empty() && digest.back() == ' ')
        digest.pop_back();
    // The characters lost within the digest become blanks like any other.
    const std::size_t lostHere = UnmarkLost(digest);
    if (lost)
        *lost = lostHere;
    if (lostHere > 0)
        digest = CollapseBlanks(digest);
    return CString(digest);
}

CString PageTextOfResult(const CCheckResult& result, std::int32_t kind)
{
    const std::string_view page(
        reinterpret_cast<const char*>(result.body.data()), result.body.size());
    if (kind == PAGE_TEXT_SOURCE) {
        // Read in the set a title is read in, as the page will be saved.
        std::string text = PageTextInCp932(page, FindPageCharset(page, result.headers));
        UnmarkLost(text);
        CString shown(text);
        shown.Replace("\n", "\r\n");
        return shown;
    }
    if (kind != PAGE_TEXT_TITLE && kind != PAGE_TEXT_DIGEST)
        return CString();
    std::size_t lost = 0;
    const CString text = kind == PAGE_TEXT_TITLE ? ExtractTitle(page, result.headers, &lost)
                                                 : HtmlToText(page, result.headers, &lost);
    // A fetch leaves the entry's own text in place of an empty one.
    const char* insteadOfBlank = nullptr;
    if (text.IsEmpty())
        insteadOfBlank = kind == PAGE_TEXT_TITLE ? "タイトルを変更しませんでした"
                                                 : "コメントを変更しませんでした";
    LogLostCharacters(kind, lost, result.url, insteadOfBlank);
    return text;
}

void LogLostCharacters(
    std::int32_t kind, std::size_t lost, const CString& url, const char* insteadOfBlank)
{
    if (lost == 0)
        return;
    const char* what = kind == PAGE_TEXT_TITLE ? "タイトル" : "コメント";
    const CString shownUrl = MaskUrlPasswords(url);
    CString line;
    if (insteadOfBlank)
        line.Format("%sの%u文字はすべてShift_JISにないため、%s: %s", what,
            static_cast<unsigned>(lost), insteadOfBlank, shownUrl.GetString());
    else
        line.Format("%sの%u文字はShift_JISにないため空白にしました: %s", what,
            static_cast<unsigned>(lost), shownUrl.GetString());
    WriteCheckerLog(line);
}
