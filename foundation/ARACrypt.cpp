/*
 * Implements the keystream from three 32-bit shift registers. SetKey shifts twelve key bytes into
 * the registers. TransformChar then clocks register A eight times per text byte; each step also
 * steps B or C, chosen by A's low bit, and the XOR of B's and C's outputs supplies one keystream
 * bit. Because TransformString reloads the key before every string, the same key always yields the
 * same keystream. Applying it twice therefore restores the text, even with the rule that keeps a
 * byte whose result would be zero.
 */
#include "foundation/ARACrypt.h"

#include <string>

namespace {

// Four bytes for each of the three 32-bit registers.
constexpr std::size_t kKeyBytes = 12;

// Used only for an empty key, which the program never passes.
const char kInternalKey[] = "\x1bQuibel-ARA\x7f";
static_assert(sizeof kInternalKey - 1 == kKeyBytes, "the internal key fills the registers");

// Starting values; loading a key always overwrites them.
constexpr std::uint32_t kStartA = 0x13579BDF;
constexpr std::uint32_t kStartB = 0x2468ACE0;
constexpr std::uint32_t kStartC = 0xFDB97531;

// The byte taken as a signed value and widened, as the stored form was made:
// a byte of 0x80 or more sets every bit above it.
std::uint32_t Widen(char byte)
{
    // For the byte 0xE3 the casts give -29 and then 0xFFFFFFE3, so OR-ing it into a register in
    // SetKey sets the register's upper 24 bits.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
}

} // namespace

// For each register the clear mask and the set mask are complements: 0x3FFFFFFF | 0xC0000000 is
// 0xFFFFFFFF.
ARACrypt::ARACrypt()
    : m_registerA(kStartA)
    , m_registerB(kStartB)
    , m_registerC(kStartC)
    , m_feedbackA(0x80000062)
    , m_feedbackB(0x40000020)
    , m_feedbackC(0x10000002)
    , m_clearA(0x7FFFFFFF)
    , m_clearB(0x3FFFFFFF)
    , m_clearC(0x0FFFFFFF)
    , m_setA(0x80000000)
    , m_setB(0xC0000000)
    , m_setC(0xF0000000)
{
}

ARACrypt::~ARACrypt() = default;

void ARACrypt::TransformString(const CString& key, CString& text)
{
    // Reloading the key first makes every call start from the same register state, which is what
    // lets a second call with the same key undo the first.
    SetKey(key);
    std::string& bytes = text.Str();
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        TransformChar(c);
        bytes[i] = static_cast<char>(c);
    }
}

void ARACrypt::SetKey(const CString& key)
{
    m_key = key;
    // m_key keeps the key as given, even when it is empty and the internal key is used instead.
    std::string working = key.IsEmpty() ? std::string(kInternalKey, kKeyBytes) : key.Str();
    // A short key repeats from its start: "abcde" becomes "abcdeabcdeab". Bytes past the twelfth
    // are never read.
    for (std::size_t i = 0; working.size() < kKeyBytes; ++i)
        working.push_back(working[i]);
    // Four 8-bit shifts replace all 32 bits of each register, so nothing of an earlier key
    // survives. Bytes 0 to 3 fill A, 4 to 7 fill B and 8 to 11 fill C, the first byte of each
    // group ending highest.
    for (std::size_t j = 0; j < 4; ++j) {
        m_registerA = (m_registerA << 8) | Widen(working[j]);
        m_registerB = (m_registerB << 8) | Widen(working[4 + j]);
        m_registerC = (m_registerC << 8) | Widen(working[8 + j]);
    }
    // A zero register stepped without its feedback would stay zero forever, so a zero result takes
    // the starting value instead.
    if (m_registerA == 0)
        m_registerA = kStartA;
    if (m_registerB == 0)
        m_registerB = kStartB;
    if (m_registerC == 0)
        m_registerC = kStartC;
}

CString ARACrypt::GetKey() const
{
    return m_key;
}

void ARACrypt::TransformChar(unsigned char& c)
{
    // A register that is not stepped during a round keeps its last output bit for the XOR.
    std::uint32_t outB = m_registerB & 1;
    std::uint32_t outC = m_registerC & 1;
    std::uint32_t k = 0;
    for (int step = 0; step < 8; ++step) {
        // A's low bit chooses the branch: a one steps A with its feedback and then B, a zero steps
        // A plainly and then C.
        if (m_registerA & 1) {
            m_registerA = ((m_registerA ^ m_feedbackA) >> 1) | m_setA;
            if (m_registerB & 1) {
                m_registerB = ((m_registerB ^ m_feedbackB) >> 1) | m_setB;
                outB = 1;
            } else {
                m_registerB = (m_registerB >> 1) & m_clearB;
                outB = 0;
            }
        } else {
            m_registerA = (m_registerA >> 1) & m_clearA;
            if (m_registerC & 1) {
                m_registerC = ((m_registerC ^ m_feedbackC) >> 1) | m_setC;
                outC = 1;
            } else {
                m_registerC = (m_registerC >> 1) & m_clearC;
                outC = 0;
            }
        }
        // Each step appends a new lowest bit, so the first step's bit ends as the top bit of k.
        k = ((k << 1) | (outB ^ outC)) & 0xFF;
    }
    auto result = static_cast<unsigned char>(c ^ k);
    if (result != 0)
        c = result;
}
