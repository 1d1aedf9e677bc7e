/*
 * Follows a page one character at a time, as a browser's tokenizer reads it, to tell who reads
 * each character. CMarkupScanner walks tags, attributes, comments and declarations. When a listed
 * element opens, it switches to raw text and starts a fresh CScriptLexer, which splits a script
 * into code, strings, regular expressions and comments. Take reports a character's place from the
 * state before that character, then advances. FindTextShownAsWritten, CTagStarts and ScannerAfter
 * feed a page's bytes through one scanner. A copy of a scanner looks ahead without moving the
 * original.
 */
#include "checker/MarkupScanner.h"

#include "checker/BoundedRegexSearch.h"

#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsLetter(char16_t c)
{
    // ASCII only; letters of other scripts count as word characters through the 0x80 test in
    // IsWordCharacter.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// A character of a name or a number in a script: letters of any script,
// digits, "_", "$", and the backslash of a "\u" escape.
bool IsWordCharacter(char16_t c)
{
    // Every unit from 0x80 up counts, non-ASCII punctuation included.
    return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'$' || c == u'\\' || c >= 0x80;
}

// Whether the text ends with `suffix` (lower case ASCII).
bool EndsWith(std::u16string_view text, std::string_view suffix)
{
    // Keeps text.end() - suffix.size() inside the text.
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
        [](char a, char16_t b) { return static_cast<char16_t>(a) == b; });
}

} // namespace

// A "/" returns false and waits in Slash until the next character shows whether it opens a
// comment, a regular expression or a division. That next character is then handled in the new
// state in the same call. For "a/b", "a" is no keyword, so at "b" the state goes back to Code and
// InCode reads "b".
bool CScriptLexer::Take(char16_t c)
{
    if (m_state == State::Slash) {
        if (c == u'/' || c == u'*') {
            m_state = c == u'/' ? State::LineComment : State::BlockComment;
            return false;
        }
        m_word.clear();
        m_inWord = false;
        if (m_slashStartsRegex) {
            m_state = State::Regex;
            m_backslash = false;
            m_afterOperand = true;
        } else {
            m_state = State::Code;
            // The dividing "/" is an operator, so an operand may follow it.
            m_afterOperand = false;
        }
    }
    // Read before the reset, so a backslash escapes one character only: in "\\\\" the second
    // backslash is escaped and escapes nothing.
    const bool escaped = m_backslash;
    m_backslash = false;
    switch (m_state) {
    case State::Code:
        InCode(c);
        return true;
    case State::String:
    case State::Template:
        if (escaped)
            break;
        if (c == u'\\')
            m_backslash = true;
        else if (c == m_quote)
            m_state = State::Code;
        else if (m_state == State::String && (c == u'\n' || c == u'\r'))
            m_state = State::Code;
        break;
    case State::LineComment:
        if (c == u'\n' || c == u'\r') {
            m_state = State::Code;
            // Starting a new line makes "-->" possible again.
            m_lineStart = true;
        }
        break;
    case State::BlockComment:
    case State::BlockCommentStar:
        if (m_state == State::BlockCommentStar && c == u'/')
            m_state = State::Code;
        else
            m_state = c == u'*' ? State::BlockCommentStar : State::BlockComment;
        // A block comment holding a line break leaves the next code at a line start.
        m_lineStart = m_lineStart || c == u'\n' || c == u'\r';
        break;
    case State::Regex:
    case State::RegexClass:
        if (escaped)
            break;
        if (c == u'\\')
            m_backslash = true;
        else if (m_state == State::Regex && c == u'[')
            m_state = State::RegexClass;
        else if (m_state == State::RegexClass && c == u']')
            m_state = State::Regex;
        else if ((m_state == State::Regex && c == u'/') || c == u'\n' || c == u'\r')
            m_state = State::Code;
        break;
    case State::Slash:
        break;
    }
    // Only Code answers true, so the "/" itself and every character of a string, comment or
    // regular expression report false.
    return false;
}

void CScriptLexer::InCode(char16_t c)
{
    const bool lineBreak = c == u'\n' || c == u'\r';
    // A blank cuts off a partial "<!--" or "-->" and the current word.
    if (lineBreak || IsMarkupBlank(c) || c == u'\v') {
        m_lineStart = m_lineStart || lineBreak;
        m_openMatched = 0;
        m_closeMatched = 0;
        m_inWord = false;
        return;
    }
    // "<!--", and "-->" at the start of a line, begin a comment that runs
    // to the end of the line.
    constexpr char16_t kOpen[] = u"<!--";
    constexpr char16_t kClose[] = u"-->";
    // On a mismatch, a "<" starts a new match: in "<<!--" the second "<" fails kOpen[1] but sets
    // the count to 1, and the marker is still found.
    m_openMatched = c == kOpen[m_openMatched] ? m_openMatched + 1 : c == u'<' ? 1 : 0;
    // "-->" counts only when its first dash is the first code on its line. m_lineStart is cleared
    // just below, so a later dash cannot start a match.
    m_closeMatched = c == kClose[m_closeMatched] && (m_closeMatched > 0 || m_lineStart)
        ? m_closeMatched + 1
        : 0;
    m_lineStart = false;
    // 4 and 3 are the lengths of the two markers.
    if (m_openMatched == 4 || m_closeMatched == 3) {
        m_openMatched = 0;
        m_closeMatched = 0;
        m_state = State::LineComment;
        return;
    }
    if (c == u'/') {
        // Decided now, because Take clears the word when it leaves Slash.
        m_slashStartsRegex = RegexMayStart();
        m_state = State::Slash;
        return;
    }
    const bool wordCharacter = IsWordCharacter(c);
    // Any character that is not a word character, and the first character of a new word, drops the
    // previous word.
    if (!wordCharacter || !m_inWord)
        m_word.clear();
    m_inWord = wordCharacter;
    if (c == u'"' || c == u'\'' || c == u'`') {
        m_quote = c;
        m_state = c == u'`' ? State::Template : State::String;
        // A literal is an operand: "/" after it divides.
        m_afterOperand = true;
    } else if (wordCharacter) {
        // Long enough for every keyword; a longer name is none.
        if (m_word.size() < 16)
            m_word += c;
        m_afterOperand = true;
    } else {
        // After a closing bracket "/" divides; after any other punctuation it may begin a regular
        // expression.
        m_afterOperand = c == u')' || c == u']' || c == u'}';
    }
}

// Example: "return /x/" gives true through the keyword, "x /2" gives false, and "= /x/" gives
// true.
bool CScriptLexer::RegexMayStart() const
{
    if (!m_afterOperand)
        return true;
    // After a name, "/" divides, but after the keywords that an operand
    // follows it begins a regular expression.
    for (std::u16string_view keyword : {u"return", u"typeof", u"instanceof", u"in", u"of", u"new",
             u"delete", u"void", u"throw", u"case", u"do", u"else", u"yield", u"await"}) {
        if (m_word == keyword)
            return true;
    }
    return false;
}

// The place reflects the state before c. So the "<" of "</script" is still reported as Script, and
// the element's start tag as Markup.
TextPlace CMarkupScanner::Take(char16_t c)
{
    TextPlace place;
    if (m_state == State::StyleSheet || m_state == State::RawText) {
        place.reader = m_state == State::StyleSheet ? TextReader::Style : m_raw;
        // An odd run of backslashes escapes the character: after "\\\\" it is not escaped, after
        // "\\\\\\" it is.
        place.escaped = (place.reader == TextReader::Script || place.reader == TextReader::Style)
            && m_backslashes % 2 == 1;
        m_backslashes = c == u'\\' ? m_backslashes + 1 : 0;
        if (place.reader == TextReader::Script)
            place.scriptCode = m_lexer.Take(c);
    }
    // In StyleSheet, Move does nothing, so a whole style sheet reads as Style.
    Move(c);
    return place;
}

void CMarkupScanner::Move(char16_t c)
{
    switch (m_state) {
    case State::Text:
        if (c == u'<')
            m_state = State::TagOpen;
        break;
    // "<<" stays in TagOpen so the second "<" may still start a tag.
    case State::TagOpen:
        if (IsLetter(c))
            StartName(c, false);
        else if (c == u'/')
            m_state = State::EndTagOpen;
        else if (c == u'!')
            m_state = State::Declaration;
        else if (c == u'?')
            m_state = State::Bogus;
        else if (c != u'<')
            m_state = State::Text;
        break;
    case State::EndTagOpen:
        if (IsLetter(c))
            StartName(c, true);
        else
            m_state = c == u'>' ? State::Text : State::Bogus;
        break;
    case State::TagName:
        // A "/" after the name is read among the attributes, where it only resets m_attributeName.
        if (IsMarkupBlank(c) || c == u'/')
            EnterTag();
        else if (c == u'>')
            EndTag();
        else if (m_nameLength < kLongestName + 1)
            m_name[m_nameLength++] = static_cast<char>(Lower(c) < 0x80 ? Lower(c) : '?');
        break;
    case State::InTag:
        // An "=" gives a value only to a name before it; one that begins an
        // attribute is the first character of its name, and a quote after
        // it opens no value: <p ="x> is the whole tag.
        if (c == u'>')
            EndTag();
        else if (c == u'=' && m_attributeName)
            m_state = State::BeforeValue;
        else if (c == u'/')
            m_attributeName = false;
        else if (!IsMarkupBlank(c))
            m_attributeName = true;
        break;
    case State::BeforeValue:
        if (c == u'"' || c == u'\'') {
            m_quote = c;
            m_state = State::QuotedValue;
        } else if (c == u'>') {
            EndTag();
        } else if (!IsMarkupBlank(c)) {
            m_state = State::UnquotedValue;
        }
        break;
    case State::QuotedValue:
        // The closing quote leaves no pending attribute name, so an "=" straight after it starts a
        // name.
        if (c == m_quote)
            EnterTag();
        break;
    case State::UnquotedValue:
        if (IsMarkupBlank(c))
            EnterTag();
        else if (c == u'>')
            EndTag();
        break;
    case State::Declaration:
        m_state = c == u'-' ? State::CommentOpen : c == u'>' ? State::Text : State::Bogus;
        break;
    case State::CommentOpen:
        // "<!->" is a whole declaration: its ">" ends it.
        m_state = c == u'-' ? State::CommentStart : c == u'>' ? State::Text : State::Bogus;
        break;
    case State::CommentStart:
    case State::CommentStartDash:
    case State::Comment:
    case State::CommentLessThan:
    case State::CommentLessThanBang:
    case State::CommentLessThanBangDash:
    case State::CommentLessThanBangDashDash:
    case State::CommentEndDash:
    case State::CommentEnd:
    case State::CommentEndBang:
        MoveInComment(c);
        break;
    // Covers "<!DOCTYPE ...>", "<?...>" and "</1...>", up to the first ">".
    case State::Bogus:
        if (c == u'>')
            m_state = State::Text;
        break;
    case State::RawText:
        MoveInRawText(c);
        break;
    case State::StyleSheet:
        break;
    }
}

// The tokenizer's comment states; a character a state leaves to another is
// read again there.
void CMarkupScanner::MoveInComment(char16_t c)
{
    // A state that breaks falls through to the comment-text handling at the end; a state that
    // returns is done with c.
    switch (m_state) {
    case State::CommentStart:
        // "<!-->" and "<!--->" are whole comments.
        if (c == u'-')
            m_state = State::CommentStartDash;
        else if (c == u'>')
            m_state = State::Text;
        else
            break;
        return;
    case State::CommentStartDash:
        if (c == u'-')
            m_state = State::CommentEnd;
        else if (c == u'>')
            m_state = State::Text;
        else
            break;
        return;
    case State::CommentLessThan:
        if (c == u'!')
            m_state = State::CommentLessThanBang;
        else if (c != u'<')
            break;
        return;
    case State::CommentLessThanBang:
        if (c != u'-')
            break;
        m_state = State::CommentLessThanBangDash;
        return;
    case State::CommentLessThanBangDash:
        // "<!--" nested in a comment. Any character other than "-" is read again as after one
        // dash, so "<!-x" is plain comment text.
        m_state = c == u'-' ? State::CommentLessThanBangDashDash : State::CommentEndDash;
        if (c != u'-')
            MoveInComment(c);
        return;
    case State::CommentLessThanBangDashDash:
        // The nested "<!--" is followed by CommentEnd's rules, so "<!-- <!---->" ends at its ">".
        m_state = State::CommentEnd;
        MoveInComment(c);
        return;
    case State::CommentEndDash:
        if (c != u'-')
            break;
        m_state = State::CommentEnd;
        return;
    case State::CommentEnd:
        // Extra dashes keep CommentEnd, so "--->" ends the comment.
        if (c == u'>')
            m_state = State::Text;
        else if (c == u'!')
            m_state = State::CommentEndBang;
        else if (c != u'-')
            break;
        return;
    case State::CommentEndBang:
        // "--!>" ends the comment, while "--!-" goes back to one dash.
        if (c == u'-')
            m_state = State::CommentEndDash;
        else if (c == u'>')
            m_state = State::Text;
        else
            break;
        return;
    default:
        break;
    }
    // The comment's own text.
    if (c == u'<')
        m_state = State::CommentLessThan;
    else if (c == u'-')
        m_state = State::CommentEndDash;
    else
        m_state = State::Comment;
}

// Looks for the end tag of the element, "</" and its name in any case
// followed by a blank, "/" or ">"; in a script, also for the "<!--" and
// "<script" that make such an end tag none until "-->".
void CMarkupScanner::MoveInRawText(char16_t c)
{
    const bool delimiter = IsMarkupBlank(c) || c == u'/' || c == u'>';
    // The end is seen at the delimiter after the name, so "</scriptx" ends nothing. m_tail does
    // not yet hold c.
    if (delimiter && !m_rawEnd.empty() && EndsWith(m_tail, m_rawEnd)
        && m_script != ScriptState::DoubleEscaped) {
        m_endTag = true;
        EnterTag();
        m_backslashes = 0;
        // The delimiter is read again among the end tag's attributes: a ">" leads to EndTag, which
        // returns to Text because m_endTag is set.
        Move(c);
        return;
    }
    // The script states check m_tail before c is added, the same way the end-tag test does.
    if (m_raw == TextReader::Script)
        MoveInScriptData(c);
    m_tail += Lower(c);
    // Trimmed now and then, not at every character.
    if (m_tail.size() > 8 * kLongestName)
        m_tail.erase(0, m_tail.size() - (kLongestName + 2));
}

void CMarkupScanner::MoveInScriptData(char16_t c)
{
    const bool delimiter = IsMarkupBlank(c) || c == u'/' || c == u'>';
    switch (m_script) {
    case ScriptState::Data:
        // "<!-" already in the tail plus this "-" makes "<!--".
        if (c == u'-' && EndsWith(m_tail, "<!-"))
            m_script = ScriptState::Escaped;
        break;
    case ScriptState::Escaped:
    case ScriptState::DoubleEscaped:
        if (c == u'>' && EndsWith(m_tail, "--"))
            m_script = ScriptState::Data;
        else if (m_script == ScriptState::Escaped && delimiter && EndsWith(m_tail, "<script"))
            m_script = ScriptState::DoubleEscaped;
        else if (m_script == ScriptState::DoubleEscaped && delimiter
            && EndsWith(m_tail, "</script"))
            m_script = ScriptState::Escaped;
        break;
    }
}

void CMarkupScanner::EnterTag()
{
    m_state = State::InTag;
    m_attributeName = false;
}

// Both callers pass a letter, so the stored first character is lower-case ASCII.
void CMarkupScanner::StartName(char16_t first, bool endTag)
{
    m_endTag = endTag;
    m_nameLength = 0;
    m_name[m_nameLength++] = static_cast<char>(Lower(first));
    m_state = State::TagName;
}

bool CMarkupScanner::NameIs(std::string_view name) const
{
    // Compares whole lengths: "scripts" is not "script".
    return std::string_view(m_name, m_nameLength) == name;
}

// An end tag, or a start tag naming no listed element, only returns to the text.
void CMarkupScanner::EndTag()
{
    m_state = State::Text;
    if (m_endTag)
        return;
    static const struct
    {
        std::string_view name;
        TextReader reader;
    } rawElements[] = {
        {"script", TextReader::Script},
        {"style", TextReader::Style},
        // Text with character references, but no elements.
        {"title", TextReader::Markup},
        {"textarea", TextReader::Markup},
        // Text alone to a browser, which shows it as written...
        {"xmp", TextReader::Shown},
        {"plaintext", TextReader::Shown},
        // ...or does not show it, where a browser that does show it reads
        // it as markup.
        {"iframe", TextReader::Markup},
        {"noembed", TextReader::Markup},
        {"noframes", TextReader::Markup},
        {"noscript", TextReader::Markup},
    };
    const auto raw = std::find_if(std::begin(rawElements), std::end(rawElements),
        [this](const auto& element) { return NameIs(element.name); });
    if (raw == std::end(rawElements))
        return;
    m_raw = raw->reader;
    // "<plaintext>" holds the rest of the page.
    m_rawEnd = raw->name == "plaintext" ? std::string() : "</" + std::string(raw->name);
    m_state = State::RawText;
    // Resetting the tail, backslash count, script state and lexer keeps nothing of an earlier
    // element.
    m_tail.clear();
    m_backslashes = 0;
    m_script = ScriptState::Data;
    m_lexer = CScriptLexer();
}

// Starts at 1 at least, because a mark at position 0 has no character before it. With ">" at 5 and
// U+0338 at 6, the result is 6.
std::size_t FindMarkAfterMarkup(std::u16string_view text, std::size_t from)
{
    for (std::size_t i = std::max<std::size_t>(from, 1); i < text.size(); ++i) {
        const char16_t before = text[i - 1];
        if (before < 0x80 && !IsLetter(before) && !IsDigit(before) && IsNonSpacingMark(text[i]))
            return i;
    }
    return text.size();
}

TextStretches FindTextShownAsWritten(std::string_view page)
{
    TextStretches shown;
    // Most pages hold neither element: no need to follow them.
    const auto opens = [page](std::size_t at) {
        for (std::string_view name : {"xmp", "plaintext"}) {
            if (page.size() - at > name.size()
                && std::equal(name.begin(), name.end(), page.begin() + at + 1,
                    [](char a, char b) { return a == AsciiLower(b); }))
                return true;
        }
        return false;
    };
    std::size_t at = page.find('<');
    while (at != std::string_view::npos && !opens(at))
        at = page.find('<', at + 1);
    if (at == std::string_view::npos)
        return shown;
    // The scan starts at the page's beginning, not at the found "<": comments and scripts before
    // it decide what that "<" is.
    CMarkupScanner scanner(false);
    for (std::size_t i = 0; i < page.size(); ++i) {
        // A page given up with its run's stop is read no further.
        if (i % (64 * 1024) == 0 && CSearchStop::IsSet())
            break;
        // Read as unsigned, so bytes from 0x80 up become units 0x80 to 0xFF.
        const auto c = static_cast<unsigned char>(page[i]);
        if (scanner.Take(c).reader != TextReader::Shown)
            continue;
        // Adjacent positions merge: shown bytes 10, 11 and 12 make {10, 13}. Stretches come out
        // sorted and apart, which IsInStretches needs.
        if (!shown.empty() && shown.back().second == i)
            shown.back().second = i + 1;
        else
            shown.emplace_back(i, i + 1);
    }
    return shown;
}

bool IsInStretches(const TextStretches& stretches, std::size_t position)
{
    // Finds the first stretch starting after the position; only the one before it can hold the
    // position. For {{10,13},{20,25}}, position 12 lands in {10,13}, and 15 lands in none.
    const auto after = std::upper_bound(stretches.begin(), stretches.end(), position,
        [](std::size_t at, const auto& stretch) { return at < stretch.first; });
    return after != stretches.begin() && position < std::prev(after)->second;
}

bool CTagStarts::IsTagStart(std::size_t position)
{
    // The scanner cannot go back: a position before m_at answers false, even if it was a tag
    // start.
    if (position < m_at || position >= m_text.size())
        return false;
    // Stops before position, so the same position may be asked again and the state is the one
    // before its "<".
    for (; m_at < position; ++m_at)
        m_scanner.Take(static_cast<unsigned char>(m_text[m_at]));
    return m_text[position] == '<' && m_scanner.IsInText();
}

std::size_t CTagStarts::EndOfTag(std::size_t position) const
{
    // Works on a copy, so m_scanner and m_at stay where IsTagStart left them.
    CMarkupScanner scanner = m_scanner;
    for (std::size_t i = m_at; i < position; ++i)
        scanner.Take(static_cast<unsigned char>(m_text[i]));
    for (std::size_t i = position; i < m_text.size(); ++i) {
        scanner.Take(static_cast<unsigned char>(m_text[i]));
        // A ">" inside a quoted value leaves the scanner in QuotedValue, so in <a title="x>y">
        // only the last ">" ends the tag.
        if (m_text[i] == '>' && !scanner.IsInTag())
            return i + 1;
    }
    return m_text.size();
}

// Its result can serve as the `before` of a CTagStarts for the text that follows the page.
CMarkupScanner ScannerAfter(std::string_view page)
{
    CMarkupScanner scanner(false);
    for (char c : page)
        scanner.Take(static_cast<unsigned char>(c));
    return scanner;
}
