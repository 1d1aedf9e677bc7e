// Where each character of a page stands as a browser reads the page: who
// reads it (the markup's reader, a script or style sheet engine, or no one,
// in text shown as written), so that a character Shift_JIS cannot hold is
// written in the form that reader resolves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Who reads a stretch of a page: the markup's own reader, which knows
// character references; the script or style sheet engine that reads the
// content of a script or style element (and the whole of a style sheet),
// which knows only its own escapes; or no one, in the content of an "xmp"
// element or after "<plaintext>", which a browser shows as it is written.
enum class TextReader
{
    Markup,
    Script,
    Style,
    Shown,
};

// Where a character of the page stands: who reads it, whether the
// character before it is a backslash that escapes it in a script or style
// sheet, and whether it stands in a script's code (where a name may be)
// rather than in its strings, regular expressions or comments.
struct TextPlace
{
    TextReader reader = TextReader::Markup;
    bool escaped = false;
    bool scriptCode = false;
};

// Follows a script's text as its engine splits it: code, strings,
// templates, regular expressions and comments. A "/" is taken for the
// start of a regular expression where an operand may begin.
class CScriptLexer
{
public:
    // Whether the character stands in code; then moves past it.
    bool Take(char16_t c);

private:
    enum class State
    {
        Code,
        Slash, // after a "/" in code
        String,
        Template,
        LineComment,
        BlockComment,
        BlockCommentStar,
        Regex,
        RegexClass,
    };

    void InCode(char16_t c);
    bool RegexMayStart() const;

    State m_state = State::Code;
    char16_t m_quote = 0;
    bool m_backslash = false;
    // Whether the last character of code that is no blank ended a name, a
    // number or a literal, after which "/" divides.
    bool m_afterOperand = false;
    // The name (or number) last read, and whether it goes on.
    std::u16string m_word;
    bool m_inWord = false;
    // Whether only blanks stand before this character on its line, and how
    // far "<!--" or "-->" (comments to the end of a line in scripts) is read.
    bool m_lineStart = true;
    int m_openMatched = 0;
    int m_closeMatched = 0;
    // Whether the "/" began where a regular expression may.
    bool m_slashStartsRegex = false;
};

// Follows a page through the markup a character at a time, as a browser's
// tokenizer does as far as the readers go: the content of a script or style
// element is the engines', up to that element's end tag (a script's end tag
// written inside "<!--<script>" is no end); the content of the elements
// that hold text alone (title, textarea, xmp, iframe, noembed, noframes,
// noscript) opens no element and no comment; "<plaintext>" holds the rest
// of the page; a comment ends where the tokenizer ends it ("-->", "--!>",
// and "<!-->" and "<!--->" are whole, but "<!--!>" is not).
class CMarkupScanner
{
public:
    explicit CMarkupScanner(bool styleSheet)
        : m_state(styleSheet ? State::StyleSheet : State::Text)
    {
    }

    // Where the character stands; then moves past it.
    TextPlace Take(char16_t c);
    // Whether a "<" next would start a tag or a comment: the page is in its
    // text, not in a tag, a comment, raw text or after "<plaintext>".
    bool IsInText() const { return m_state == State::Text; }
    // Whether the page is inside a tag, among its name and attributes.
    bool IsInTag() const
    {
        return m_state == State::TagName || m_state == State::InTag || m_state == State::BeforeValue
            || m_state == State::QuotedValue || m_state == State::UnquotedValue;
    }

private:
    enum class State
    {
        Text,
        TagOpen, // after "<"
        EndTagOpen, // after "</"
        TagName,
        InTag, // among the attributes
        BeforeValue, // after "="
        QuotedValue,
        UnquotedValue,
        Declaration, // after "<!"
        CommentOpen, // after "<!-"
        // A comment, in the tokenizer's states.
        CommentStart,
        CommentStartDash,
        Comment,
        CommentLessThan,
        CommentLessThanBang,
        CommentLessThanBangDash,
        CommentLessThanBangDashDash,
        CommentEndDash,
        CommentEnd,
        CommentEndBang,
        Bogus, // a declaration or processing instruction, up to ">"
        RawText, // the content of an element that holds text alone
        StyleSheet,
    };

    // The states of a script's content that decide where it ends.
    enum class ScriptState
    {
        Data,
        Escaped, // after "<!--"
        DoubleEscaped, // after "<!--" and "<script"
    };

    static constexpr std::size_t kLongestName = 9; // "plaintext"

    void Move(char16_t c);
    void MoveInComment(char16_t c);
    void MoveInRawText(char16_t c);
    void MoveInScriptData(char16_t c);
    // Among a tag's attributes, before the name of the next one.
    void EnterTag();
    void StartName(char16_t first, bool endTag);
    bool NameIs(std::string_view name) const;
    void EndTag();

    State m_state;
    char m_name[kLongestName + 1] = {};
    std::size_t m_nameLength = 0;
    bool m_endTag = false;
    char16_t m_quote = 0;
    // Whether an attribute's name was read since the tag's name, the last
    // value or a "/", so that an "=" gives it a value.
    bool m_attributeName = false;
    TextReader m_raw = TextReader::Script;
    // The end tag of the raw text's element up to its name ("</script"),
    // empty when it has none.
    std::string m_rawEnd;
    std::size_t m_backslashes = 0;
    ScriptState m_script = ScriptState::Data;
    // The last characters of the raw text in lower case, enough for the
    // longest "</" and name, and for "<!--" and "<script" in a script.
    std::u16string m_tail;
    CScriptLexer m_lexer;
};

// Tells the positions of a text (its bytes read as ASCII, as markup is)
// where a tag starts as a browser reads it: a "<" in the page's text, not
// one in an attribute's value, a comment, a script or text shown as written.
// Positions are asked for in order.
class CTagStarts
{
public:
    // `before`: the scanner where the page stands at the text's start.
    explicit CTagStarts(std::string_view text, const CMarkupScanner& before = CMarkupScanner(false))
        : m_text(text)
        , m_scanner(before)
    {
    }
    bool IsTagStart(std::size_t position);
    // The position just after the ">" that ends the tag starting at
    // `position` (a tag start), as a browser reads it: a quote in a value
    // without quotes, for one, is no quote. The text's size when it has none.
    std::size_t EndOfTag(std::size_t position) const;

private:
    std::string_view m_text;
    CMarkupScanner m_scanner;
    std::size_t m_at = 0;
};

// The scanner after the bytes of a page.
CMarkupScanner ScannerAfter(std::string_view page);

using TextStretches = std::vector<std::pair<std::size_t, std::size_t>>;
// The stretches of a page (its bytes read as ASCII, as markup is: the bytes
// of a Shift_JIS character other than its first are never "<", "/", "!",
// "-" or ">") that a browser shows as they are written: the content of
// "xmp" elements and whatever follows "<plaintext>". Each is [first, end).
TextStretches FindTextShownAsWritten(std::string_view page);
// Whether the position lies in one of the stretches.
bool IsInStretches(const TextStretches& stretches, std::size_t position);

// The position of the first non-spacing mark at or after `from` that
// follows markup (an ASCII character other than a letter or a digit), or the
// text's size: a conversion given both would take them for one character
// (">" and U+0338 for "≯", "=" and U+0338 for "≠", a quote and an accent
// for one blank), and markup is never composed.
std::size_t FindMarkAfterMarkup(std::u16string_view text, std::size_t from);
