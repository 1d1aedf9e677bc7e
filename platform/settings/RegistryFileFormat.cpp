// The registry file's text: the registry in memory read from it (Parse) and
// written as it (Serialize), with the escapes that keep every value exact.
// When the file is read and replaced is RegistryStore.cpp's; the keys in
// memory are RegistryTree.cpp's.
#include "platform/settings/RegistryTree.h"

#include "platform/settings/WinReg.h"
#include "platform/text/Ascii.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// The file is UTF-8 text, one item a line:
//
//   [Software\Dorvane\Quibel Korvelle\Options]
//   "DefaultFile"="/home/user/ブックマーク.qbd"
//   "AutoSaveTime"=dword:0002bf20
//   "BarState"=hex:0c,00,ff
//   @="the key's default value"
//
// Texts are the program's code page 932 bytes: each character that converts
// to Unicode and back unchanged is written as UTF-8, every other byte (and
// '%', '"' and control bytes) as "%XX", so every value reads back exactly.

namespace quibel_platform {

namespace {

// The first line the registry writes; any other comment is the user's.
const char kHeaderLine[] = "; HKEY_CURRENT_USER";

void AppendEscaped(std::string& out, unsigned char byte)
{
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", byte);
    out += escape;
}

std::string EncodeText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = Cp932CharLength(text.data() + i, text.size() - i);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + i);
        if (n == 1 && bytes[0] < 0x80) {
            unsigned char b = bytes[0];
            if (b >= 0x20 && b < 0x7F && b != '%' && b != '"')
                out += static_cast<char>(b);
            else
                AppendEscaped(out, b);
        } else {
            char16_t unit = Cp932ToUnicode(bytes, n);
            unsigned char back[2] = {0, 0};
            // Private-use characters (the user-defined area, the single bytes
            // without a character) would be invisible in the file.
            bool visible = unit >= 0xA0 && (unit < 0xE000 || unit > 0xF8FF);
            bool exact = visible && Cp932FromUnicode(unit, back) == static_cast<int>(n)
                && std::memcmp(back, bytes, n) == 0;
            if (exact) {
                out += Utf16ToUtf8(std::u16string(1, unit));
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    AppendEscaped(out, bytes[k]);
            }
        }
        i += n;
    }
    return out;
}

// `lossy` is set when some text has no code page 932 form (or is no UTF-8),
// so that writing it back would change it.
std::string DecodeText(const std::string& text, bool& lossy)
{
    std::string out;
    std::string run;
    auto takeRun = [&] {
        std::string converted = Utf8ToCp932(run);
        if (Cp932ToUtf8(converted) != run)
            lossy = true;
        out += converted;
        run.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0
            && HexValue(text[i + 2]) >= 0) {
            takeRun();
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            run += text[i];
        }
    }
    takeRun();
    return out;
}

CString JoinKeyPath(const std::vector<CString>& parts, std::size_t count)
{
    CString path;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i > 0)
            path += '\\';
        path += parts[i];
    }
    return path;
}

bool ParseQuoted(const std::string& line, std::size_t& pos, std::string& text, bool& lossy)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    std::size_t close = line.find('"', pos + 1);
    if (close == std::string::npos)
        return false;
    text = DecodeText(line.substr(pos + 1, close - pos - 1), lossy);
    pos = close + 1;
    return true;
}

bool ParseHexBytes(const std::string& text, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 1 >= text.size() || HexValue(text[i]) < 0 || HexValue(text[i + 1]) < 0)
            return false;
        out += static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
        i += 2;
        if (i < text.size()) {
            if (text[i] != ',')
                return false;
            ++i;
        }
    }
    return true;
}

// False for a line that cannot be read; `lossy` for one that reads but
// would not be written back the same.
bool ParseValueLine(const std::string& line, RegistryValue& value, bool& lossy)
{
    std::size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else if (!ParseQuoted(line, pos, name, lossy) || HoldsZeroByte(name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    value.name = CString(name);
    std::string rest = line.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        std::size_t p = 0;
        std::string text;
        if (!ParseQuoted(rest, p, text, lossy) || p != rest.size())
            return false;
        value.type = REG_SZ;
        value.data = text;
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = rest.substr(6);
        if (digits.size() != 8)
            return false;
        DWORD number = 0;
        for (char c : digits) {
            if (HexValue(c) < 0)
                return false;
            number = number * 16 + static_cast<DWORD>(HexValue(c));
        }
        value.type = REG_DWORD;
        value.data.assign(4, '\0');
        for (int i = 0; i < 4; ++i)
            value.data[static_cast<std::size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        return ParseHexBytes(rest.substr(4), value.data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        std::size_t close = rest.find("):");
        if (close == std::string::npos || close == 4)
            return false;
        DWORD type = 0;
        for (std::size_t i = 4; i < close; ++i) {
            if (HexValue(rest[i]) < 0 || close - 4 > 8)
                return false;
            type = type * 16 + static_cast<DWORD>(HexValue(rest[i]));
        }
        value.type = type;
        if (!ParseHexBytes(rest.substr(close + 2), value.data))
            return false;
        // Texts are kept without their terminating zero.
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            std::size_t zero = value.data.find('\0');
            if (zero != std::string::npos)
                value.data.resize(zero);
        }
        return true;
    }
    return false;
}

} // namespace

void CRegistryTree::Parse(const std::string& bytes)
{
    m_keys.assign(1, RegistryKey {});
    m_unreadLines = 0;
    bool inKey = false;
    std::vector<CString> current;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Each line counted here is dropped (or changed) by the next write.
        if (line[0] == ';') {
            if (line != kHeaderLine)
                ++m_unreadLines;
            continue;
        }
        bool lossy = false;
        if (line[0] == '[') {
            inKey = false;
            if (line.back() != ']') {
                ++m_unreadLines;
                continue;
            }
            current = SplitKeyPath(CString(DecodeText(line.substr(1, line.size() - 2), lossy)));
            inKey = std::none_of(current.begin(), current.end(),
                [](const CString& part) { return part.IsEmpty() || HoldsZeroByte(part.Str()); });
            if (inKey)
                Ensure(current);
            if (!inKey || lossy)
                ++m_unreadLines;
            continue;
        }
        RegistryValue value;
        if (!inKey || !ParseValueLine(line, value, lossy)) {
            ++m_unreadLines;
            continue;
        }
        if (lossy)
            ++m_unreadLines;
        RegistryKey* key = Find(current);
        // The first of two values with the same name wins.
        if (key->FindValue(value.name))
            ++m_unreadLines;
        else
            key->values.push_back(std::move(value));
    }
}

std::string CRegistryTree::Serialize() const
{
    std::string out = std::string(kHeaderLine) + "\n";
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const RegistryKey& key = m_keys[i];
        // A key without values that has keys below it exists through them.
        if (key.values.empty() && i + 1 < m_keys.size() && IsInside(m_keys[i + 1].parts, key.parts))
            continue;
        out += "\n[";
        out += EncodeText(JoinKeyPath(key.parts, key.parts.size()).Str());
        out += "]\n";
        for (const RegistryValue& value : key.values) {
            if (value.name.IsEmpty()) {
                out += '@';
            } else {
                out += '"';
                out += EncodeText(value.name.Str());
                out += '"';
            }
            out += '=';
            char buffer[32];
            if (value.type == REG_SZ) {
                out += '"';
                out += EncodeText(value.data);
                out += '"';
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                DWORD number = 0;
                for (int i = 3; i >= 0; --i)
                    number = (number << 8)
                        | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
                std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
                out += buffer;
            } else {
                if (value.type == REG_BINARY)
                    std::snprintf(buffer, sizeof buffer, "hex:");
                else
                    std::snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
                out += buffer;
                for (std::size_t i = 0; i < value.data.size(); ++i) {
                    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x",
                        static_cast<unsigned char>(value.data[i]));
                    out += buffer;
                }
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace quibel_platform
