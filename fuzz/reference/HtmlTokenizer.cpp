/*
 * Runs the HTML tokenizer's states over a page's UTF-16 text to label each code unit with its
 * reader and to note whether a document type declaration is the first token that counts. Run gives
 * one unit to Step per turn. A state that reconsumes leaves the position where it is, so the state
 * that finally consumes a unit sets its label through ReaderOf. Emitted start tags switch the
 * tokenizer into script, raw text, RCDATA or plaintext, and an end tag brings it back to data only
 * when its name matches the last start tag. Tags, attributes and comments are walked through but
 * never built; the only names kept are those the switches need.
 */
#include "reference/HtmlTokenizer.h"

#include <string>

namespace reference {

namespace {

// One entry per state followed; attribute and comment states are kept only to find where tags and
// comments end, and ReaderOf folds them all into Markup.
enum class State
{
    Data,
    Rcdata,
    Rawtext,
    ScriptData,
    Plaintext,
    TagOpen,
    EndTagOpen,
    TagName,
    RcdataLessThan,
    RcdataEndTagOpen,
    RcdataEndTagName,
    RawtextLessThan,
    RawtextEndTagOpen,
    RawtextEndTagName,
    ScriptLessThan,
    ScriptEndTagOpen,
    ScriptEndTagName,
    ScriptEscapeStart,
    ScriptEscapeStartDash,
    ScriptEscaped,
    ScriptEscapedDash,
    ScriptEscapedDashDash,
    ScriptEscapedLessThan,
    ScriptEscapedEndTagOpen,
    ScriptEscapedEndTagName,
    ScriptDoubleEscapeStart,
    ScriptDoubleEscaped,
    ScriptDoubleEscapedDash,
    ScriptDoubleEscapedDashDash,
    ScriptDoubleEscapedLessThan,
    ScriptDoubleEscapeEnd,
    BeforeAttributeName,
    AttributeName,
    AfterAttributeName,
    BeforeAttributeValue,
    AttributeValueDoubleQuoted,
    AttributeValueSingleQuoted,
    AttributeValueUnquoted,
    AfterAttributeValueQuoted,
    SelfClosingStartTag,
    BogusComment,
    MarkupDeclarationOpen,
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
    // Every state of a document type declaration ends it at ">".
    Doctype,
};

// Carriage return is not listed because both entry points turn it into a line feed before
// tokenizing.
bool IsWhitespace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u' ';
}

bool IsUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

bool IsAlpha(char16_t c)
{
    return IsUpper(c) || (c >= u'a' && c <= u'z');
}

// Lowers ASCII letters only and returns every other unit unchanged, so tag names are compared with
// lower-case ASCII words.
char16_t Lower(char16_t c)
{
    return IsUpper(c) ? static_cast<char16_t>(c + 0x20) : c;
}

// Owns the text and all tokenizer state. Run resets the position but not the state, so each object
// is run once, and FirstToken is meaningful only after that run.
class Tokenizer
{
public:
    explicit Tokenizer(std::u16string text)
        : m_text(std::move(text))
    {
    }

    // The first token that is neither a comment nor a blank.
    enum class First
    {
        // No token was emitted: the text held only blanks and comments, or a tag or doctype was
        // still open at the end.
        None,
        Doctype,
        Other,
    };
    First FirstToken() const { return m_first; }

    std::vector<TokenizerReader> Run()
    {
        // Every unit starts as Markup, so the units that MarkupDeclarationOpen skips by look-ahead
        // (the second "-" of "--", or "octype") keep that label.
        std::vector<TokenizerReader> readers(m_text.size(), TokenizerReader::Markup);
        for (m_at = 0; m_at < m_text.size();) {
            const std::size_t at = m_at;
            // Set before each step; only Reconsume clears it.
            m_consumed = true;
            // Example: in "<script>a</script>" the units of "<script>" are Markup and the rest are
            // Script. This includes the whole of "</script>", because ScriptData through
            // ScriptEndTagName all map to Script, even for the ">" that ends the tag.
            Step(m_text[at]);
            // A state that reconsumes leaves the character to the next; the
            // one that consumes it tells who reads it.
            readers[at] = ReaderOf(m_stateBefore);
            if (m_consumed)
                ++m_at;
        }
        return readers;
    }

private:
    // RCDATA states fall to the default and count as Markup. Raw text states take whatever reader
    // the last raw-text start tag chose.
    TokenizerReader ReaderOf(State state) const
    {
        switch (state) {
        case State::Rawtext:
        case State::RawtextLessThan:
        case State::RawtextEndTagOpen:
        case State::RawtextEndTagName:
            return m_rawReader;
        case State::Plaintext:
            return TokenizerReader::Shown;
        case State::ScriptData:
        case State::ScriptLessThan:
        case State::ScriptEndTagOpen:
        case State::ScriptEndTagName:
        case State::ScriptEscapeStart:
        case State::ScriptEscapeStartDash:
        case State::ScriptEscaped:
        case State::ScriptEscapedDash:
        case State::ScriptEscapedDashDash:
        case State::ScriptEscapedLessThan:
        case State::ScriptEscapedEndTagOpen:
        case State::ScriptEscapedEndTagName:
        case State::ScriptDoubleEscapeStart:
        case State::ScriptDoubleEscaped:
        case State::ScriptDoubleEscapedDash:
        case State::ScriptDoubleEscapedDashDash:
        case State::ScriptDoubleEscapedLessThan:
        case State::ScriptDoubleEscapeEnd:
            return TokenizerReader::Script;
        default:
            return TokenizerReader::Markup;
        }
    }

    // Changes state without consuming, so Run hands the same unit to the new state on the next
    // turn.
    void Reconsume(State state)
    {
        m_state = state;
        m_consumed = false;
    }

    // Compares `word` with the text from the current unit onward. Only the text side is lowered,
    // so `word` must be lower case when anyCase is set. Running past the end gives false; m_at is
    // below the size whenever Step runs, so the subtraction cannot wrap.
    bool LookingAt(std::u16string_view word, bool anyCase) const
    {
        if (m_text.size() - m_at < word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char16_t c = m_text[m_at + i];
            if ((anyCase ? Lower(c) : c) != word[i])
                return false;
        }
        return true;
    }

    // The start tag just emitted switches the tokenizer as the tree
    // construction of a page's body does.
    void Emitted(First token)
    {
        // Only the first emitted token is kept. Comments, bogus comments, "</>" and blanks in data
        // never call this, so they are passed over.
        if (m_first == First::None)
            m_first = token;
    }

    void EmitTag()
    {
        // Every tag, start or end, counts as a token other than a doctype, and the state returns
        // to data before any switch is made.
        Emitted(First::Other);
        m_state = State::Data;
        // End tags switch nothing and leave m_lastStartTag as it was.
        if (m_endTag)
            return;
        // Kept for EndTagName: only an end tag with exactly this lower-cased name can leave
        // RCDATA, raw text or script data.
        m_lastStartTag = m_tagName;
        const std::u16string& name = m_tagName;
        if (name == u"script") {
            m_state = State::ScriptData;
        } else if (name == u"style") {
            m_state = State::Rawtext;
            // ReaderOf reads this for every raw text unit until another raw-text start tag changes
            // it.
            m_rawReader = TokenizerReader::Style;
        } else if (name == u"xmp") {
            m_state = State::Rawtext;
            m_rawReader = TokenizerReader::Shown;
        } else if (name == u"iframe" || name == u"noembed" || name == u"noframes"
            || name == u"noscript") {
            m_state = State::Rawtext;
            m_rawReader = TokenizerReader::Markup;
        } else if (name == u"title" || name == u"textarea") {
            m_state = State::Rcdata;
        } else if (name == u"plaintext") {
            m_state = State::Plaintext;
        }
    }

    // `endTag` decides whether EmitTag makes a switch; the name is built from empty.
    void StartTag(bool endTag)
    {
        m_endTag = endTag;
        m_tagName.clear();
    }

    // The end tag name states of RCDATA, RAWTEXT and script data (escaped
    // too): `text` is the state to go back to.
    void EndTagName(char16_t c, State text)
    {
        // Example: after <title>, "</titlex>" appends each letter. At ">", "titlex" differs from
        // "title", so ">" is reconsumed in Rcdata and the title text goes on.
        const bool appropriate = m_tagName == m_lastStartTag;
        if (IsWhitespace(c) && appropriate) {
            m_state = State::BeforeAttributeName;
        } else if (c == u'/' && appropriate) {
            m_state = State::SelfClosingStartTag;
        } else if (c == u'>' && appropriate) {
            EmitTag();
        } else if (IsAlpha(c)) {
            m_tagName += Lower(c);
            m_buffer += c;
        } else {
            Reconsume(text);
        }
    }

    void Step(char16_t c)
    {
        // Recorded before the switch changes m_state, so Run labels the unit by the state that
        // handled it.
        m_stateBefore = m_state;
        switch (m_state) {
        case State::Data:
            if (c == u'<')
                m_state = State::TagOpen;
            else if (!IsWhitespace(c))
                Emitted(First::Other);
            break;
        case State::Rcdata:
            if (c == u'<')
                m_state = State::RcdataLessThan;
            break;
        case State::Rawtext:
            if (c == u'<')
                m_state = State::RawtextLessThan;
            break;
        case State::ScriptData:
            if (c == u'<')
                m_state = State::ScriptLessThan;
            break;
        case State::Plaintext:
            break;
        case State::TagOpen:
            if (c == u'!') {
                m_state = State::MarkupDeclarationOpen;
            } else if (c == u'/') {
                m_state = State::EndTagOpen;
            } else if (IsAlpha(c)) {
                StartTag(false);
                Reconsume(State::TagName);
            } else if (c == u'?') {
                // "<?" opens a bogus comment that reconsumes the "?" and ends at the next ">".
                Reconsume(State::BogusComment);
            } else {
                // The "<" is text.
                Emitted(First::Other);
                Reconsume(State::Data);
            }
            break;
        case State::EndTagOpen:
            if (IsAlpha(c)) {
                StartTag(true);
                Reconsume(State::TagName);
            } else if (c == u'>') {
                // "</>" is dropped without emitting anything.
                m_state = State::Data;
            } else {
                Reconsume(State::BogusComment);
            }
            break;
        case State::TagName:
            if (IsWhitespace(c))
                m_state = State::BeforeAttributeName;
            else if (c == u'/')
                m_state = State::SelfClosingStartTag;
            else if (c == u'>')
                EmitTag();
            else
                m_tagName += Lower(c);
            break;
        case State::RcdataLessThan:
        case State::RawtextLessThan:
            if (c == u'/') {
                m_buffer.clear();
                // The condition reads m_state before it is reassigned, so each of the two states
                // goes to its own end tag open state.
                m_state = m_state == State::RcdataLessThan ? State::RcdataEndTagOpen
                                                           : State::RawtextEndTagOpen;
            } else {
                Reconsume(m_state == State::RcdataLessThan ? State::Rcdata : State::Rawtext);
            }
            break;
        case State::RcdataEndTagOpen:
        case State::RawtextEndTagOpen:
        case State::ScriptEndTagOpen:
        case State::ScriptEscapedEndTagOpen: {
            // The four end tag open states share this case. `text` is where a non-letter sends the
            // unit back: "</1" in script data reconsumes "1" as ScriptData.
            const State text = m_state == State::RcdataEndTagOpen ? State::Rcdata
                : m_state == State::RawtextEndTagOpen             ? State::Rawtext
                : m_state == State::ScriptEndTagOpen              ? State::ScriptData
                                                                  : State::ScriptEscaped;
            if (IsAlpha(c)) {
                StartTag(true);
                Reconsume(m_state == State::RcdataEndTagOpen  ? State::RcdataEndTagName
                        : m_state == State::RawtextEndTagOpen ? State::RawtextEndTagName
                        : m_state == State::ScriptEndTagOpen  ? State::ScriptEndTagName
                                                              : State::ScriptEscapedEndTagName);
            } else {
                Reconsume(text);
            }
            break;
        }
        case State::RcdataEndTagName:
            EndTagName(c, State::Rcdata);
            break;
        case State::RawtextEndTagName:
            EndTagName(c, State::Rawtext);
            break;
        case State::ScriptEndTagName:
            EndTagName(c, State::ScriptData);
            break;
        case State::ScriptEscapedEndTagName:
            EndTagName(c, State::ScriptEscaped);
            break;
        case State::ScriptLessThan:
            if (c == u'/') {
                m_buffer.clear();
                m_state = State::ScriptEndTagOpen;
            } else if (c == u'!') {
                // "<!" may begin the "<!--" escape; if either of the next two units is not "-",
                // that unit falls back to script data.
                m_state = State::ScriptEscapeStart;
            } else {
                Reconsume(State::ScriptData);
            }
            break;
        case State::ScriptEscapeStart:
            if (c == u'-')
                m_state = State::ScriptEscapeStartDash;
            else
                Reconsume(State::ScriptData);
            break;
        case State::ScriptEscapeStartDash:
            if (c == u'-')
                m_state = State::ScriptEscapedDashDash;
            else
                Reconsume(State::ScriptData);
            break;
        case State::ScriptEscaped:
            if (c == u'-')
                m_state = State::ScriptEscapedDash;
            else if (c == u'<')
                m_state = State::ScriptEscapedLessThan;
            break;
        case State::ScriptEscapedDash:
            if (c == u'-')
                m_state = State::ScriptEscapedDashDash;
            else if (c == u'<')
                m_state = State::ScriptEscapedLessThan;
            else
                m_state = State::ScriptEscaped;
            break;
        case State::ScriptEscapedDashDash:
            if (c == u'<')
                m_state = State::ScriptEscapedLessThan;
            else if (c == u'>')
                m_state = State::ScriptData;
            else if (c != u'-')
                m_state = State::ScriptEscaped;
            break;
        case State::ScriptEscapedLessThan:
            if (c == u'/') {
                m_buffer.clear();
                m_state = State::ScriptEscapedEndTagOpen;
            } else if (IsAlpha(c)) {
                m_buffer.clear();
                // The letter is reconsumed so that ScriptDoubleEscapeStart collects it into the
                // freshly cleared buffer.
                Reconsume(State::ScriptDoubleEscapeStart);
            } else {
                Reconsume(State::ScriptEscaped);
            }
            break;
        case State::ScriptDoubleEscapeStart:
        case State::ScriptDoubleEscapeEnd: {
            const bool start = m_state == State::ScriptDoubleEscapeStart;
            if (IsWhitespace(c) || c == u'/' || c == u'>') {
                const bool script = m_buffer == u"script";
                // Example: "<script>" inside escaped script gives start true and script true, so
                // the tokenizer goes to double escaped. "</script>" there gives start false and
                // script true, so it goes back to escaped. Any other name leaves the state where
                // it was.
                m_state = start == script ? State::ScriptDoubleEscaped : State::ScriptEscaped;
            } else if (IsAlpha(c)) {
                m_buffer += Lower(c);
            } else {
                Reconsume(start ? State::ScriptEscaped : State::ScriptDoubleEscaped);
            }
            break;
        }
        case State::ScriptDoubleEscaped:
            if (c == u'-')
                m_state = State::ScriptDoubleEscapedDash;
            else if (c == u'<')
                m_state = State::ScriptDoubleEscapedLessThan;
            break;
        case State::ScriptDoubleEscapedDash:
            if (c == u'-')
                m_state = State::ScriptDoubleEscapedDashDash;
            else if (c == u'<')
                m_state = State::ScriptDoubleEscapedLessThan;
            else
                m_state = State::ScriptDoubleEscaped;
            break;
        case State::ScriptDoubleEscapedDashDash:
            if (c == u'<')
                m_state = State::ScriptDoubleEscapedLessThan;
            else if (c == u'>')
                m_state = State::ScriptData;
            else if (c != u'-')
                m_state = State::ScriptDoubleEscaped;
            break;
        case State::ScriptDoubleEscapedLessThan:
            if (c == u'/') {
                m_buffer.clear();
                m_state = State::ScriptDoubleEscapeEnd;
            } else {
                Reconsume(State::ScriptDoubleEscaped);
            }
            break;
        case State::BeforeAttributeName:
            if (IsWhitespace(c))
                break;
            if (c == u'/' || c == u'>')
                Reconsume(State::AfterAttributeName);
            else if (c == u'=')
                m_state = State::AttributeName;
            else
                Reconsume(State::AttributeName);
            break;
        case State::AttributeName:
            if (IsWhitespace(c) || c == u'/' || c == u'>')
                Reconsume(State::AfterAttributeName);
            else if (c == u'=')
                m_state = State::BeforeAttributeValue;
            break;
        case State::AfterAttributeName:
            if (IsWhitespace(c))
                break;
            if (c == u'/')
                m_state = State::SelfClosingStartTag;
            else if (c == u'=')
                m_state = State::BeforeAttributeValue;
            else if (c == u'>')
                EmitTag();
            else
                Reconsume(State::AttributeName);
            break;
        case State::BeforeAttributeValue:
            if (IsWhitespace(c))
                break;
            if (c == u'"')
                m_state = State::AttributeValueDoubleQuoted;
            else if (c == u'\'')
                m_state = State::AttributeValueSingleQuoted;
            else if (c == u'>')
                EmitTag();
            else
                Reconsume(State::AttributeValueUnquoted);
            break;
        case State::AttributeValueDoubleQuoted:
        case State::AttributeValueSingleQuoted:
            if (c == (m_state == State::AttributeValueDoubleQuoted ? u'"' : u'\''))
                m_state = State::AfterAttributeValueQuoted;
            break;
        case State::AttributeValueUnquoted:
            if (IsWhitespace(c))
                m_state = State::BeforeAttributeName;
            else if (c == u'>')
                EmitTag();
            break;
        case State::AfterAttributeValueQuoted:
            if (IsWhitespace(c))
                m_state = State::BeforeAttributeName;
            else if (c == u'/')
                m_state = State::SelfClosingStartTag;
            else if (c == u'>')
                EmitTag();
            else
                Reconsume(State::BeforeAttributeName);
            break;
        case State::SelfClosingStartTag:
            // So "<script/>" switches to script data just as "<script>" does.
            if (c == u'>')
                EmitTag();
            else
                Reconsume(State::BeforeAttributeName);
            break;
        case State::BogusComment:
            if (c == u'>')
                m_state = State::Data;
            break;
        case State::MarkupDeclarationOpen:
            // The current unit is the one after "<!". These increments plus Run's own advance skip
            // the whole keyword: two units for "--" and seven for "doctype".
            if (LookingAt(u"--", false)) {
                ++m_at;
                m_state = State::CommentStart;
            } else if (LookingAt(u"doctype", true)) {
                m_at += 6;
                m_state = State::Doctype;
            } else {
                // "[CDATA[" outside foreign content too.
                Reconsume(State::BogusComment);
            }
            break;
        case State::CommentStart:
            if (c == u'-')
                m_state = State::CommentStartDash;
            else if (c == u'>')
                m_state = State::Data;
            else
                Reconsume(State::Comment);
            break;
        case State::CommentStartDash:
            if (c == u'-')
                m_state = State::CommentEnd;
            else if (c == u'>')
                m_state = State::Data;
            else
                Reconsume(State::Comment);
            break;
        case State::Comment:
            if (c == u'<')
                m_state = State::CommentLessThan;
            else if (c == u'-')
                m_state = State::CommentEndDash;
            break;
        case State::CommentLessThan:
            if (c == u'!')
                m_state = State::CommentLessThanBang;
            else if (c != u'<')
                Reconsume(State::Comment);
            break;
        case State::CommentLessThanBang:
            if (c == u'-')
                m_state = State::CommentLessThanBangDash;
            else
                Reconsume(State::Comment);
            break;
        case State::CommentLessThanBangDash:
            if (c == u'-')
                m_state = State::CommentLessThanBangDashDash;
            else
                Reconsume(State::CommentEndDash);
            break;
        case State::CommentLessThanBangDashDash:
            // Whatever follows "<!--" inside a comment goes to CommentEnd, which closes the
            // comment on ">".
            Reconsume(State::CommentEnd);
            break;
        case State::CommentEndDash:
            if (c == u'-')
                m_state = State::CommentEnd;
            else
                Reconsume(State::Comment);
            break;
        case State::CommentEnd:
            if (c == u'>')
                m_state = State::Data;
            else if (c == u'!')
                m_state = State::CommentEndBang;
            else if (c != u'-')
                Reconsume(State::Comment);
            break;
        case State::CommentEndBang:
            if (c == u'-')
                m_state = State::CommentEndDash;
            else if (c == u'>')
                m_state = State::Data;
            else
                Reconsume(State::Comment);
            break;
        case State::Doctype:
            // The doctype's name and identifiers are not tracked. Only the closing ">" emits it,
            // so a doctype still open at the end of the text emits nothing.
            if (c == u'>') {
                Emitted(First::Doctype);
                m_state = State::Data;
            }
            break;
        }
    }

    std::u16string m_text;
    // Index of the unit Step is given; MarkupDeclarationOpen moves it past its look-ahead.
    std::size_t m_at = 0;
    bool m_consumed = true;
    State m_state = State::Data;
    State m_stateBefore = State::Data;
    TokenizerReader m_rawReader = TokenizerReader::Markup;
    bool m_endTag = false;
    // Lower-cased name of the tag being read; EndTagName compares it with m_lastStartTag.
    std::u16string m_tagName;
    std::u16string m_lastStartTag;
    // Cleared when an end tag or double escape begins; the double escape states compare it with
    // "script".
    std::u16string m_buffer;
    First m_first = First::None;
};

} // namespace

std::vector<TokenizerReader> ReadersOfCharacters(std::u16string_view text)
{
    // Each carriage return becomes one line feed, unit for unit, so the result has exactly one
    // reader per unit of `text`. A CR LF pair reads as two line feeds.
    std::u16string normalized(text);
    for (char16_t& c : normalized) {
        if (c == u'\r')
            c = u'\n';
    }
    return Tokenizer(std::move(normalized)).Run();
}

bool BeginsWithDocumentType(std::u16string_view text)
{
    std::u16string normalized(text);
    for (char16_t& c : normalized) {
        if (c == u'\r')
            c = u'\n';
    }
    Tokenizer tokenizer(std::move(normalized));
    // The labels are thrown away; the whole text is run only so that FirstToken is settled.
    tokenizer.Run();
    return tokenizer.FirstToken() == Tokenizer::First::Doctype;
}

} // namespace reference
