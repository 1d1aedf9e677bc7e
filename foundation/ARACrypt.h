// The obfuscation of the passwords that entries keep for authenticated link
// checks and page saves. A keystream from three shift registers, loaded from
// a key, is combined with the text byte by byte; the same call with the same
// key turns the stored form back into the text. It hides a password from a
// glance at a data file and nothing more: anyone with the program's key can
// reverse it, so it is no encryption. Its stored form must stay as it is so
// that existing data files keep their passwords.
#pragma once

#include "platform/text/CString.h"

#include <cstdint>

class ARACrypt
{
public:
    ARACrypt();

    // Loads the key, then transforms every byte of the text in place.
    virtual void TransformString(const CString& key, CString& text);
    // Stores the key and loads the registers from its first 12 bytes (a
    // shorter key repeats itself; an empty one means a fixed internal key).
    virtual void SetKey(const CString& key);
    virtual CString GetKey() const;
    // Combines the byte with the next 8 keystream bits; a byte equal to them
    // is left alone, so no zero byte is ever produced.
    virtual void TransformChar(unsigned char& c);
    virtual ~ARACrypt();

private:
    CString m_key;
    std::uint32_t m_registerA;
    std::uint32_t m_registerB;
    std::uint32_t m_registerC;
    const std::uint32_t m_feedbackA;
    const std::uint32_t m_feedbackB;
    const std::uint32_t m_feedbackC;
    const std::uint32_t m_clearA;
    const std::uint32_t m_clearB;
    const std::uint32_t m_clearC;
    const std::uint32_t m_setA;
    const std::uint32_t m_setB;
    const std::uint32_t m_setC;
};
