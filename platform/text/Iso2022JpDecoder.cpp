/*
 * Decodes ISO-2022-JP with a byte-at-a-time state machine. Decode hands each input byte to Step,
 * which appends characters or U+FFFD to `out` and may put bytes into `again`; Decode replays those
 * before the next input byte. m_state is where the machine stands, including partway through an
 * escape, while m_outputState is the set that text bytes are read in, and it changes only on an
 * escape that names a set. End, called only when `last` is set, settles a state that is still
 * waiting for bytes.
 */
#include "platform/text/Iso2022JpDecoder.h"

#include "platform/text/EucJpDecoder.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr unsigned char kEscape = 0x1B;

bool IsJisByte(unsigned char b)
{
    return b >= 0x21 && b <= 0x7E;
}

} // namespace

void CIso2022JpDecoder::Decode(std::string_view bytes, bool last, std::u16string& out)
{
    // Replayed bytes are swapped into `rest` so that Step can fill a fresh `again` while `rest` is
    // being walked.
    std::string again;
    std::string rest;
    for (char c : bytes) {
        Step(static_cast<unsigned char>(c), again, out);
        // An escape that names no set: its bytes are read again in the set
        // in use, where none of them is an escape's start.
        while (!again.empty()) {
            rest.swap(again);
            again.clear();
            for (char r : rest)
                Step(static_cast<unsigned char>(r), again, out);
        }
    }
    if (last)
        End(out);
}

void CIso2022JpDecoder::Step(unsigned char b, std::string& again, std::u16string& out)
{
    // Any output clears m_afterEscape, so only an escape that directly follows another counts as
    // doubled.
    const auto error = [&] {
        m_afterEscape = false;
        out.push_back(kReplacement);
    };
    const auto character = [&](char16_t c) {
        m_afterEscape = false;
        out.push_back(c);
    };
    switch (m_state) {
    case State::Ascii:
    case State::Roman:
        // Shift out and shift in (0x0E, 0x0F) are errors here. In Roman, 0x5C reads as the yen
        // sign and 0x7E as the overline.
        if (b == kEscape)
            m_state = State::EscapeStart;
        else if (b > 0x7F || b == 0x0E || b == 0x0F)
            error();
        else if (m_state == State::Roman && b == 0x5C)
            character(0x00A5);
        else if (m_state == State::Roman && b == 0x7E)
            character(0x203E);
        else
            character(b);
        return;
    case State::Katakana:
        if (b == kEscape)
            m_state = State::EscapeStart;
        else if (b >= 0x21 && b <= 0x5F)
            character(static_cast<char16_t>(0xFF61 - 0x21 + b));
        else
            error();
        return;
    case State::LeadByte:
        if (b == kEscape) {
            m_state = State::EscapeStart;
        } else if (IsJisByte(b)) {
            m_afterEscape = false;
            m_lead = b;
            m_state = State::TrailByte;
        } else {
            error();
        }
        return;
    case State::TrailByte:
        // The unfinished pair becomes one U+FFFD, and the escape is still read.
        if (b == kEscape) {
            m_state = State::EscapeStart;
            out.push_back(kReplacement);
            return;
        }
        m_state = State::LeadByte;
        if (IsJisByte(b)) {
            // Row and cell run from 1 to 94, so lead 0x30 with trail 0x21 is row 16, cell 1.
            const char16_t c = Jis0208ToUnicode(m_lead - 0x20, b - 0x20);
            out.push_back(c != 0 ? c : kReplacement);
        } else {
            // A trail byte outside 0x21-0x7E is consumed with its lead, not read again.
            out.push_back(kReplacement);
        }
        return;
    case State::EscapeStart:
        if (b == '$' || b == '(') {
            m_lead = b;
            m_state = State::Escape;
            return;
        }
        // The ESC becomes U+FFFD, and this byte is replayed in the set in use, after that U+FFFD.
        again.push_back(static_cast<char>(b));
        m_state = m_outputState;
        error();
        return;
    case State::Escape: {
        // m_lead is reused here to hold '$' or '('.
        const unsigned char lead = m_lead;
        m_lead = 0;
        State named = State::Escape;
        if (lead == '(' && b == 'B')
            named = State::Ascii;
        else if (lead == '(' && b == 'J')
            named = State::Roman;
        else if (lead == '(' && b == 'I')
            named = State::Katakana;
        else if (lead == '$' && (b == '@' || b == 'B'))
            named = State::LeadByte;
        if (named == State::Escape) {
            // Both bytes after the ESC are replayed, but the ESC itself is replaced by U+FFFD.
            again.push_back(static_cast<char>(lead));
            again.push_back(static_cast<char>(b));
            m_state = m_outputState;
            error();
            return;
        }
        m_state = named;
        m_outputState = named;
        // An escape with nothing before it since the last escape adds U+FFFD, but it still
        // switches the set.
        const bool twice = m_afterEscape;
        m_afterEscape = true;
        if (twice)
            out.push_back(kReplacement);
        return;
    }
    }
}

void CIso2022JpDecoder::End(std::u16string& out)
{
    // The loop repeats because replaying the escape's first byte can leave a pair waiting. For
    // example, ESC '$' at the end while two-byte text is in use gives U+FFFD, then '$' becomes a
    // lead byte, then that pair's U+FFFD.
    for (;;) {
        switch (m_state) {
        case State::TrailByte:
            m_state = State::LeadByte;
            out.push_back(kReplacement);
            return;
        case State::EscapeStart:
            m_afterEscape = false;
            m_state = m_outputState;
            out.push_back(kReplacement);
            return;
        case State::Escape: {
            // The escape's first byte is read again as text, and then the
            // end once more.
            const unsigned char lead = m_lead;
            m_lead = 0;
            m_afterEscape = false;
            m_state = m_outputState;
            out.push_back(kReplacement);
            // Step never fills `again` for a byte read in one of the sets, so this buffer stays
            // unused.
            std::string again;
            Step(lead, again, out);
            continue;
        }
        default:
            return;
        }
    }
}
