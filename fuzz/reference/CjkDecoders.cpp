// The reference decoders of gb18030, Big5, EUC-KR, Shift_JIS, EUC-JP and
// ISO-2022-JP, each handler as the standard writes it (DecoderParts.h).
#include "reference/DecoderParts.h"

namespace reference::parts {

namespace {

// Decodes gb18030 one byte per call and keeps up to three earlier bytes of a sequence in m_first,
// m_second and m_third. A zero field means that byte has not been read yet. This works because a
// kept first or third byte is at least 0x81 and a kept second byte is at least 0x30.
class Gb18030 : public Decoder
{
public:
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        // At the end with nothing pending the decoder is done. With a partial sequence pending it
        // gives one error instead, and because the queue keeps the end in place, the next call
        // sees the end again and finishes.
        if (byte == kEnd && m_first == 0 && m_second == 0 && m_third == 0)
            return Step::Finished;
        if (byte == kEnd) {
            m_first = m_second = m_third = 0;
            out += kError;
            return Step::Output;
        }
        // Fourth byte: it must be a digit 0x30..0x39. Otherwise the first byte is dropped, and the
        // second, third and current bytes go back in front of the queue to be read again.
        if (m_third != 0) {
            if (!InRange(byte, 0x30, 0x39)) {
                queue.Prepend({m_second, m_third, byte});
                m_first = m_second = m_third = 0;
                out += kError;
                return Step::Output;
            }
            // Each first byte spans 10*126*10 pointers, each second 126*10 and each third 10. For
            // example, 0x81 0x30 0x81 0x30 gives pointer 0, and 0x81 0x31 0x81 0x30 gives 12600.
            const long pointer = ((m_first - 0x81) * (10 * 126 * 10))
                + ((m_second - 0x30) * (10 * 126)) + ((m_third - 0x81) * 10) + byte - 0x30;
            // RangesCodePoint gives 0 for a pointer with no code point, and that 0 becomes the
            // error below.
            const char32_t codePoint = RangesCodePoint(pointer);
            m_first = m_second = m_third = 0;
            out += codePoint ? codePoint : kError;
            return Step::Output;
        }
        // Third byte: only 0x81..0xFE continues the four-byte form. Anything else drops the first
        // byte and re-reads the second and current bytes.
        if (m_second != 0) {
            if (InRange(byte, 0x81, 0xFE)) {
                m_third = byte;
                return Step::Continue;
            }
            queue.Prepend({m_second, byte});
            m_first = m_second = 0;
            out += kError;
            return Step::Output;
        }
        // Second byte: a digit starts the four-byte form, and any other byte ends a two-byte pair.
        if (m_first != 0) {
            if (InRange(byte, 0x30, 0x39)) {
                m_second = byte;
                return Step::Continue;
            }
            const int lead = m_first;
            long pointer = -1;
            m_first = 0;
            // Trail bytes 0x40..0x7E and 0x80..0xFE give 190 pointers per lead with 0x7F skipped,
            // so 0x81 0x40 is pointer 0, 0x81 0x7E is 62 and 0x81 0x80 is 63.
            const int offset = byte < 0x7F ? 0x40 : 0x41;
            if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFE))
                pointer = (lead - 0x81) * 190 + (byte - offset);
            const char32_t codePoint
                = pointer < 0 ? 0 : IndexCodePoint(IndexNamed("gb18030"), pointer);
            if (codePoint) {
                out += codePoint;
                return Step::Output;
            }
            // An ASCII trail byte cannot belong to the failed pair, so it is put back and decoded
            // on its own after the error.
            if (IsAscii(byte))
                queue.Prepend({byte});
            out += kError;
            return Step::Output;
        }
        if (IsAscii(byte)) {
            out += static_cast<char32_t>(byte);
            return Step::Output;
        }
        if (byte == 0x80) {
            out += U'\u20AC';
            return Step::Output;
        }
        // A lead byte emits nothing yet; the pair or four-byte sequence is finished on later
        // calls.
        if (InRange(byte, 0x81, 0xFE)) {
            m_first = byte;
            return Step::Continue;
        }
        out += kError;
        return Step::Output;
    }

private:
    // Maps a four-byte pointer through gb18030Ranges. Pointers in the excluded spans give 0, and
    // one pointer has a fixed code point. Otherwise the last entry, in table order, whose pointer
    // is at most this one is taken, and the distance from it is added to its code point: an entry
    // {100, 0x500} turns pointer 103 into 0x503. The loop reads every entry, so this is the
    // nearest entry below only when the table is ascending.
    static char32_t RangesCodePoint(long pointer)
    {
        if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
            return 0;
        if (pointer == 7457)
            return 0xE7C7;
        std::pair<std::uint32_t, char32_t> last {0, 0};
        for (const auto& range : TheStandard().gb18030Ranges) {
            if (range.first <= static_cast<std::uint32_t>(pointer))
                last = range;
        }
        return last.second + static_cast<char32_t>(pointer) - last.first;
    }

    // The bytes of the pending sequence in order, 0 for each not yet read; a later field is set
    // only while the earlier ones are.
    int m_first = 0;
    int m_second = 0;
    int m_third = 0;
};

// Big5, EUC-KR, Shift_JIS: a lead byte and the pointer it makes with the
// next.
class TwoByte : public Decoder
{
public:
    enum class Kind
    {
        Big5,
        EucKr,
        ShiftJis,
    };
    explicit TwoByte(Kind kind)
        : m_kind(kind)
    {
    }
    // The three sets share one flow. ASCII passes through, a lead byte waits in m_lead, and the
    // next byte is paired with it by Pair. Only the lead ranges and the single-byte extras of
    // Shift_JIS differ by kind.
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        // A lead pending at the end gives one error; the next call sees the end again and
        // finishes.
        if (byte == kEnd && m_lead != 0) {
            m_lead = 0;
            out += kError;
            return Step::Output;
        }
        if (byte == kEnd)
            return Step::Finished;
        if (m_lead != 0) {
            // m_lead is cleared before Pair, so the decoder is back at its start state whether or
            // not the pair decodes.
            const int lead = m_lead;
            m_lead = 0;
            if (Pair(lead, byte, out))
                return Step::Output;
            // An ASCII trail byte is put back and read again as a character of its own.
            if (IsAscii(byte))
                queue.Prepend({byte});
            out += kError;
            return Step::Output;
        }
        // Shift_JIS also passes 0x80 through, as U+0080.
        if (IsAscii(byte) || (m_kind == Kind::ShiftJis && byte == 0x80)) {
            out += static_cast<char32_t>(byte);
            return Step::Output;
        }
        // Shift_JIS single-byte katakana: 0xA1 gives U+FF61 and 0xDF gives U+FF9F.
        if (m_kind == Kind::ShiftJis && InRange(byte, 0xA1, 0xDF)) {
            out += static_cast<char32_t>(0xFF61 - 0xA1 + byte);
            return Step::Output;
        }
        // Bytes outside these lead ranges, such as 0xFD in Shift_JIS, are errors at once.
        const bool lead = m_kind == Kind::ShiftJis
            ? InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC)
            : InRange(byte, 0x81, 0xFE);
        if (lead) {
            m_lead = byte;
            return Step::Continue;
        }
        out += kError;
        return Step::Output;
    }

private:
    // The pair's code points, false for none.
    bool Pair(int lead, int byte, std::u32string& out) const
    {
        // The pointer stays -1 when the trail byte is out of range; both Append and the Big5
        // lookup then find nothing.
        long pointer = -1;
        switch (m_kind) {
        case Kind::Big5: {
            // Big5 trail bytes 0x40..0x7E give 0..62 and 0xA1..0xFE give 63..156, so there are 157
            // pointers per lead. For example, 0x81 0xA1 is pointer 63.
            const int offset = byte < 0x7F ? 0x40 : 0x62;
            if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0xA1, 0xFE))
                pointer = (lead - 0x81) * 157 + (byte - offset);
            // These four Big5 pointers decode to two code points each, a letter followed by a
            // combining mark, so they are checked before the index.
            const std::map<long, std::u32string> pairs {{1133, U"\u00CA\u0304"},
                {1135, U"\u00CA\u030C"}, {1164, U"\u00EA\u0304"}, {1166, U"\u00EA\u030C"}};
            const auto pair = pairs.find(pointer);
            if (pair != pairs.end()) {
                out += pair->second;
                return true;
            }
            return Append(IndexNamed("big5"), pointer, out);
        }
        case Kind::EucKr:
            // EUC-KR trail bytes 0x41..0xFE give 190 pointers per lead: 0x81 0x41 is 0 and 0x82
            // 0x41 is 190.
            if (InRange(byte, 0x41, 0xFE))
                pointer = (lead - 0x81) * 190 + (byte - 0x41);
            return Append(IndexNamed("euc-kr"), pointer, out);
        case Kind::ShiftJis: {
            // The trail skips 0x7F as in gb18030. Leads from 0xE0 continue the rows after 0x9F, so
            // lead 0x9F is row 30 and 0xE0 is row 31, each row holding 188 pointers.
            const int offset = byte < 0x7F ? 0x40 : 0x41;
            const int leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
            if (InRange(byte, 0x40, 0x7E) || InRange(byte, 0x80, 0xFC))
                pointer = (lead - leadOffset) * 188 + byte - offset;
            // Pointers 8836..10715 map in order to code points from U+E000, so 8836 gives U+E000
            // and 10715 gives U+E757.
            if (pointer >= 8836 && pointer <= 10715) {
                out += static_cast<char32_t>(0xE000 - 8836 + pointer);
                return true;
            }
            return Append(IndexNamed("jis0208"), pointer, out);
        }
        }
        // Reached only when m_kind holds none of the three kinds.
        return false;
    }

    // Appends the index's code point for the pointer. A negative pointer or a 0 entry appends
    // nothing and returns false.
    static bool Append(const Index& index, long pointer, std::u32string& out)
    {
        const char32_t codePoint = pointer < 0 ? 0 : IndexCodePoint(index, pointer);
        if (codePoint)
            out += codePoint;
        return codePoint != 0;
    }

    Kind m_kind;
    int m_lead = 0;
};

// Decodes EUC-JP with m_lead holding the byte that waits for a trail. 0x8E introduces one
// half-width katakana byte, 0x8F makes the next pair use the jis0212 index, and 0xA1..0xFE leads a
// jis0208 pair.
class EucJp : public Decoder
{
public:
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        if (byte == kEnd && m_lead != 0) {
            m_lead = 0;
            out += kError;
            return Step::Output;
        }
        if (byte == kEnd)
            return Step::Finished;
        // 0x8E followed by 0xA1..0xDF gives U+FF61..U+FF9F.
        if (m_lead == 0x8E && InRange(byte, 0xA1, 0xDF)) {
            m_lead = 0;
            out += static_cast<char32_t>(0xFF61 - 0xA1 + byte);
            return Step::Output;
        }
        // After 0x8F, the next byte becomes the pair's lead and m_jis0212 marks the index, so 0x8F
        // 0xA1 0xA1 looks up jis0212 pointer 0.
        if (m_lead == 0x8F && InRange(byte, 0xA1, 0xFE)) {
            m_jis0212 = true;
            m_lead = byte;
            return Step::Continue;
        }
        // This branch is also reached for 0x8E or 0x8F followed by an out-of-range byte. Those
        // leads lie outside 0xA1..0xFE, so no code point is found and an error follows.
        if (m_lead != 0) {
            const int lead = m_lead;
            m_lead = 0;
            char32_t codePoint = 0;
            // There are 94 cells per row: 0xA1 0xA1 is pointer 0 and 0xA2 0xA1 is 94.
            if (InRange(lead, 0xA1, 0xFE) && InRange(byte, 0xA1, 0xFE))
                codePoint = IndexCodePoint(IndexNamed(m_jis0212 ? "jis0212" : "jis0208"),
                    (lead - 0xA1) * 94 + byte - 0xA1);
            // The rows 83 and 84 after 0x8F, which the program reads on
            // purpose where the standard has nothing.
            if (!codePoint && m_jis0212 && TheStandard().eucJpIbmRows
                && (lead == 0xF3 || lead == 0xF4) && InRange(byte, 0xA1, 0xFE))
                codePoint = TheStandard().eucJpIbmRows(lead - 0xA0, byte - 0xA0);
            // The jis0212 choice lasts for one pair only.
            m_jis0212 = false;
            if (codePoint) {
                out += codePoint;
                return Step::Output;
            }
            if (IsAscii(byte))
                queue.Prepend({byte});
            out += kError;
            return Step::Output;
        }
        if (IsAscii(byte)) {
            out += static_cast<char32_t>(byte);
            return Step::Output;
        }
        if (byte == 0x8E || byte == 0x8F || InRange(byte, 0xA1, 0xFE)) {
            m_lead = byte;
            return Step::Continue;
        }
        out += kError;
        return Step::Output;
    }

private:
    bool m_jis0212 = false;
    int m_lead = 0;
};

// Decodes ISO-2022-JP as a state machine in which escape sequences switch among ASCII, Roman,
// half-width katakana and two-byte jis0208 text. m_outputState is the text state restored after a
// failed escape. m_output is set when an escape switches state and cleared by any text byte.
class Iso2022Jp : public Decoder
{
public:
    Step Handle(Queue& queue, int byte, std::u32string& out) override
    {
        // The four text states share the escape and end handling; Text decodes everything else.
        switch (m_state) {
        case State::Ascii:
        case State::Roman:
        case State::Katakana:
        case State::LeadByte:
            if (byte == 0x1B) {
                m_state = State::EscapeStart;
                return Step::Continue;
            }
            // Escape bytes are checked before the end, so the end in a text state finishes, while
            // an ESC followed by the end reaches EscapeStart and gives an error there.
            if (byte == kEnd)
                return Step::Finished;
            return Text(byte, out);
        case State::TrailByte:
            // An ESC in place of a trail gives an error for the lost lead and starts an escape
            // itself, so it is not read again.
            if (byte == 0x1B) {
                m_state = State::EscapeStart;
                out += kError;
                return Step::Output;
            }
            // The pointer is (m_lead - 0x21) * 94 + byte - 0x21, so 0x21 0x21 is 0 and 0x22 0x21
            // is 94.
            if (InRange(byte, 0x21, 0x7E)) {
                m_state = State::LeadByte;
                const char32_t codePoint
                    = IndexCodePoint(IndexNamed("jis0208"), (m_lead - 0x21) * 94 + byte - 0x21);
                out += codePoint ? codePoint : kError;
                return Step::Output;
            }
            // The end of the queue stays where it is, read next.
            m_state = State::LeadByte;
            out += kError;
            return Step::Output;
        case State::EscapeStart:
            // The byte after ESC is kept in m_lead for the Escape state: 0x24 leads to the
            // two-byte state and 0x28 to the single-byte states.
            if (byte == 0x24 || byte == 0x28) {
                m_lead = byte;
                m_state = State::Escape;
                return Step::Continue;
            }
            // After a failed ESC, the next byte goes back to be read in the restored state. The
            // end is not prepended because it stays in the queue anyway.
            if (byte != kEnd)
                queue.Prepend({byte});
            m_output = false;
            m_state = m_outputState;
            out += kError;
            return Step::Output;
        case State::Escape: {
            const int lead = m_lead;
            m_lead = 0;
            State state = State::None;
            // ESC ( B selects Ascii, ESC ( J Roman, ESC ( I Katakana, and ESC $ @ or ESC $ B
            // LeadByte.
            if (lead == 0x28 && byte == 0x42)
                state = State::Ascii;
            else if (lead == 0x28 && byte == 0x4A)
                state = State::Roman;
            else if (lead == 0x28 && byte == 0x49)
                state = State::Katakana;
            else if (lead == 0x24 && (byte == 0x40 || byte == 0x42))
                state = State::LeadByte;
            // A valid escape sets both the current state and the restore state. If m_output was
            // already set, meaning two escapes came with no text between, one error is emitted.
            if (state != State::None) {
                m_state = m_outputState = state;
                const bool output = m_output;
                m_output = true;
                if (!output)
                    return Step::Continue;
                out += kError;
                return Step::Output;
            }
            // For a failed escape, both bytes after ESC go back in front, so ESC ( X gives an
            // error and then ( and X are decoded in the restored state. At the end only the lead
            // is prepended.
            if (byte == kEnd)
                queue.Prepend({lead});
            else
                queue.Prepend({lead, byte});
            m_output = false;
            m_state = m_outputState;
            out += kError;
            return Step::Output;
        }
        // None only marks a failed match in Escape; m_state is never assigned it.
        case State::None:
            break;
        }
        return Step::Finished;
    }

private:
    enum class State
    {
        None,
        Ascii,
        Roman,
        Katakana,
        LeadByte,
        TrailByte,
        EscapeStart,
        Escape,
    };

    // Decodes one byte in the current text state. A byte the state does not accept gives an error
    // without changing state, and every byte clears m_output, even one that gives an error.
    Step Text(int byte, std::u32string& out)
    {
        m_output = false;
        switch (m_state) {
        case State::Ascii:
            // The ASCII state passes 0x00..0x7F except 0x0E and 0x0F, which are errors.
            if (byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
                out += static_cast<char32_t>(byte);
                return Step::Output;
            }
            break;
        case State::Roman:
            // The Roman state maps 0x5C to U+00A5 and 0x7E to U+203E and is otherwise like ASCII.
            if (byte == 0x5C)
                out += U'\u00A5';
            else if (byte == 0x7E)
                out += U'\u203E';
            else if (byte <= 0x7F && byte != 0x0E && byte != 0x0F)
                out += static_cast<char32_t>(byte);
            else
                break;
            return Step::Output;
        case State::Katakana:
            if (InRange(byte, 0x21, 0x5F)) {
                // 0x21 gives U+FF61 and 0x5F gives U+FF9F.
                out += static_cast<char32_t>(0xFF61 - 0x21 + byte);
                return Step::Output;
            }
            break;
        case State::LeadByte:
            if (InRange(byte, 0x21, 0x7E)) {
                m_lead = byte;
                m_state = State::TrailByte;
                return Step::Continue;
            }
            break;
        default:
            break;
        }
        out += kError;
        return Step::Output;
    }

    State m_state = State::Ascii;
    State m_outputState = State::Ascii;
    // Holds the byte after ESC while in Escape, or the two-byte lead while in TrailByte.
    int m_lead = 0;
    bool m_output = false;
};

} // namespace

// Each call gives a fresh decoder with nothing pending, since a decoder keeps pending bytes
// between Handle calls.
std::unique_ptr<Decoder> MakeGb18030()
{
    return std::make_unique<Gb18030>();
}

// Big5, EUC-KR and Shift_JIS share TwoByte and differ only by Kind.
std::unique_ptr<Decoder> MakeBig5()
{
    return std::make_unique<TwoByte>(TwoByte::Kind::Big5);
}

std::unique_ptr<Decoder> MakeEucKr()
{
    return std::make_unique<TwoByte>(TwoByte::Kind::EucKr);
}

std::unique_ptr<Decoder> MakeShiftJis()
{
    return std::make_unique<TwoByte>(TwoByte::Kind::ShiftJis);
}

std::unique_ptr<Decoder> MakeEucJp()
{
    return std::make_unique<EucJp>();
}

std::unique_ptr<Decoder> MakeIso2022Jp()
{
    return std::make_unique<Iso2022Jp>();
}

} // namespace reference::parts
