/*
 * Gives the version information of an ELF file in the form of the Windows version API. Load reads
 * the file's version section, with every offset checked against the file size. It then parses the
 * section's key and value texts and builds a block holding a fixed-information entry, a
 * translation entry and one entry per text. GetFileVersionInfoSizeA and GetFileVersionInfoA each
 * build that block anew from the file. VerQueryValueA looks up a path in a block the caller holds
 * and returns a pointer into it.
 */
#include "platform/process/WinVersion.h"

#include "platform/errors/WinError.h"
#include "platform/text/CodePage.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The section holds "QUIBELVERSION1", then pairs of zero-terminated key and
// value texts, ending with an empty key. "Translation" carries the language
// and code page as eight hexadecimal digits; every other key is a text of
// the string table.
//
// The block handed to callers is laid out for VerQueryValueA: a header
// (magic, total size, entry count) and entries of key length, value length,
// the key with its zero and the value, each part padded to four bytes.

namespace {

// sizeof kSectionMagic counts the terminating zero, so the section must start with the magic
// followed by its zero.
const char kSectionMagic[] = "QUIBELVERSION1";
const char kBlockMagic[8] = {'Q', 'V', 'I', 'B', 'L', 'K', '1', '\0'};
// The magic (8 bytes), then the total size and the entry count (4 bytes each).
constexpr std::size_t kHeaderSize = 16;
// Upper bounds on what the file's headers may ask to be read, so a damaged header cannot cause a
// huge allocation.
constexpr std::uint64_t kMaxSectionSize = 64 * 1024;
constexpr unsigned kMaxSections = 65536;

// Closes the descriptor on every return path of ReadVersionSection.
struct FileCloser
{
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Fails before reading when the range is not inside the file; the test is size > fileSize -
// offset, so no sum can overflow. pread may return fewer bytes than asked, hence the loop; a
// return of 0 (end of file) or an error fails.
bool ReadAt(int fd, std::uint64_t fileSize, std::uint64_t offset, void* out, std::uint64_t size)
{
    if (offset > fileSize || size > fileSize - offset)
        return false;
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

// A program names the interpreter that loads it; a library does not.
bool HasInterpreter(int fd, std::uint64_t fileSize, const Elf64_Ehdr& header)
{
    // An unexpected entry size, no program headers, or the PN_XNUM escape all count as no
    // interpreter, so such a file is treated as a library.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0
        || header.e_phnum == PN_XNUM)
        return false;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!ReadAt(
            fd, fileSize, header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
        return false;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type == PT_INTERP)
            return true;
    }
    return false;
}

// The bytes of the version section of an ELF file; false when the file
// cannot be read, is not a 64-bit little-endian ELF file, or has no such
// section. Every offset comes from the file and is checked against its size.
bool ReadVersionSection(const std::string& path, std::string* bytes, bool* isProgram, DWORD* error)
{
    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    FileCloser file {open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info;
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(info.st_size);
    Elf64_Ehdr header;
    // Only 64-bit little-endian files with a section table are read; any failure here keeps
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    if (!ReadAt(file.fd, fileSize, 0, &header, sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0)
        return false;
    *isProgram = HasInterpreter(file.fd, fileSize, header);
    Elf64_Shdr first;
    if (!ReadAt(file.fd, fileSize, header.e_shoff, &first, sizeof first))
        return false;
    // Under ELF extended numbering, a zero count and SHN_XINDEX are resolved from the first
    // section header's size and link fields.
    std::uint64_t count = header.e_shnum ? header.e_shnum : first.sh_size;
    std::uint64_t namesIndex = header.e_shstrndx == SHN_XINDEX ? first.sh_link : header.e_shstrndx;
    // Caps the number of headers read and requires the names section index to be one of them.
    if (count == 0 || count > kMaxSections || namesIndex >= count)
        return false;
    std::vector<Elf64_Shdr> sections(count);
    if (!ReadAt(file.fd, fileSize, header.e_shoff, sections.data(), count * sizeof(Elf64_Shdr)))
        return false;
    const Elf64_Shdr& namesSection = sections[namesIndex];
    // The names table must be a string table and is capped at 16 MiB before it is allocated.
    if (namesSection.sh_type != SHT_STRTAB || namesSection.sh_size > 16 * 1024 * 1024)
        return false;
    std::string names(namesSection.sh_size, '\0');
    if (!ReadAt(file.fd, fileSize, namesSection.sh_offset, names.data(), names.size()))
        return false;
    for (const Elf64_Shdr& section : sections) {
        // c_str supplies a zero after the table, so strcmp stops even if the last name lacks one;
        // offsets outside the table are skipped.
        if (section.sh_name >= names.size())
            continue;
        if (std::strcmp(names.c_str() + section.sh_name, kVersionSectionName) != 0)
            continue;
        // The first section with that name decides: a wrong type or oversized section fails
        // without looking at later ones.
        if (section.sh_type != SHT_PROGBITS || section.sh_size > kMaxSectionSize)
            return false;
        bytes->assign(section.sh_size, '\0');
        return ReadAt(file.fd, fileSize, section.sh_offset, bytes->data(), bytes->size());
    }
    return false;
}

// Exactly eight hexadecimal digits of either case; anything else fails, so a section without a
// valid Translation is rejected.
bool ParseHex(const std::string& text, unsigned* value)
{
    if (text.size() != 8)
        return false;
    unsigned result = 0;
    for (char ch : text) {
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else
            return false;
        result = result * 16 + static_cast<unsigned>(digit);
    }
    *value = result;
    return true;
}

// "a, b, c, d" or "a.b.c.d" (up to four numbers of 16 bits) as the two
// words of the fixed information; false for any other text.
bool ParseVersionNumbers(const std::string& text, DWORD* high, DWORD* low)
{
    DWORD parts[4] = {0, 0, 0, 0};
    std::size_t count = 0;
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        const std::size_t digits = pos;
        DWORD number = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && number <= 0xFFFF)
            number = number * 10 + static_cast<DWORD>(text[pos++] - '0');
        // An empty number (as after a trailing separator), a number over 16 bits, or a fifth
        // number all fail.
        if (pos == digits || number > 0xFFFF || count == 4)
            return false;
        parts[count++] = number;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos == text.size())
            break;
        // Commas and dots may be mixed in one text.
        if (text[pos] != ',' && text[pos] != '.')
            return false;
        ++pos;
    }
    *high = (parts[0] << 16) | parts[1];
    *low = (parts[2] << 16) | parts[3];
    return true;
}

// What the root query gives: the version numbers of the texts (none: 0) and
// the kind of file.
std::string FixedFileInfo(
    const std::vector<std::pair<std::string, std::string>>& texts, bool isProgram)
{
    VS_FIXEDFILEINFO info {};
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = VS_FFI_STRUCVERSION;
    info.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    info.dwFileType = isProgram ? VFT_APP : VFT_DLL;
    bool haveProduct = false;
    for (const auto& text : texts) {
        if (text.first == "FileVersion") {
            // A FileVersion that does not parse leaves the file version at 0, because
            // ParseVersionNumbers writes only on success.
            ParseVersionNumbers(text.second, &info.dwFileVersionMS, &info.dwFileVersionLS);
        } else if (text.first == "ProductVersion") {
            haveProduct = ParseVersionNumbers(
                text.second, &info.dwProductVersionMS, &info.dwProductVersionLS);
        }
    }
    // A missing or unparsable ProductVersion falls back to the file version.
    if (!haveProduct) {
        info.dwProductVersionMS = info.dwFileVersionMS;
        info.dwProductVersionLS = info.dwFileVersionLS;
    }
    return std::string(reinterpret_cast<const char*>(&info), sizeof info);
}

// The query paths and values of the section; false when it is malformed.
bool ParseSection(const std::string& section, bool isProgram,
    std::vector<std::pair<std::string, std::string>>* entries)
{
    // Parsing starts just after the magic and its zero.
    std::size_t pos = sizeof kSectionMagic;
    if (section.size() < pos || std::memcmp(section.data(), kSectionMagic, pos) != 0)
        return false;
    std::vector<std::pair<std::string, std::string>> texts;
    std::string translation;
    for (;;) {
        std::size_t keyEnd = section.find('\0', pos);
        if (keyEnd == std::string::npos)
            return false;
        std::string key = section.substr(pos, keyEnd - pos);
        // An empty key ends the list; running out of bytes before it fails.
        if (key.empty())
            break;
        std::size_t valueEnd = section.find('\0', keyEnd + 1);
        if (valueEnd == std::string::npos)
            return false;
        std::string value = section.substr(keyEnd + 1, valueEnd - keyEnd - 1);
        pos = valueEnd + 1;
        // A later Translation replaces an earlier one. Repeated text keys are all kept, and
        // VerQueryValueA finds the first.
        if (key == "Translation")
            translation = value;
        else
            texts.emplace_back(std::move(key), std::move(value));
    }
    unsigned code = 0;
    // A missing Translation leaves the empty text, which ParseHex rejects.
    if (!ParseHex(translation, &code))
        return false;
    // The code as two little-endian 16-bit words, high half first: 0x12345678 gives the bytes 34
    // 12 78 56.
    std::string pair(4, '\0');
    pair[0] = static_cast<char>((code >> 16) & 0xFF);
    pair[1] = static_cast<char>((code >> 24) & 0xFF);
    pair[2] = static_cast<char>(code & 0xFF);
    pair[3] = static_cast<char>((code >> 8) & 0xFF);
    entries->emplace_back("\\", FixedFileInfo(texts, isProgram));
    entries->emplace_back("\\VarFileInfo\\Translation", pair);
    for (auto& text : texts) {
        // String values carry their zero in the block, and their stored length counts it.
        text.second.push_back('\0');
        // The path contains the translation text exactly as written in the section; VerQueryValueA
        // compares without regard to case.
        entries->emplace_back(
            "\\StringFileInfo\\" + translation + "\\" + text.first, std::move(text.second));
    }
    return true;
}

std::size_t Padded(std::size_t size)
{
    // Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
    return (size + 3) & ~std::size_t(3);
}

std::string BuildBlock(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The header space is reserved first and filled last, once the total size is known.
    std::string block(kHeaderSize, '\0');
    for (const auto& entry : entries) {
        DWORD lengths[2]
            = {static_cast<DWORD>(entry.first.size() + 1), static_cast<DWORD>(entry.second.size())};
        block.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
        std::string key = entry.first;
        // Example: the root key, a single backslash, has stored length 2 and takes 4 bytes.
        key.resize(Padded(key.size() + 1), '\0');
        block += key;
        std::string value = entry.second;
        value.resize(Padded(value.size()), '\0');
        block += value;
    }
    DWORD total = static_cast<DWORD>(block.size());
    DWORD count = static_cast<DWORD>(entries.size());
    std::memcpy(&block[0], kBlockMagic, sizeof kBlockMagic);
    std::memcpy(&block[8], &total, sizeof total);
    std::memcpy(&block[12], &count, sizeof count);
    return block;
}

bool Load(LPCSTR path, std::string* block)
{
    if (!path || !*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string section;
    bool isProgram = false;
    DWORD error;
    std::vector<std::pair<std::string, std::string>> entries;
    if (!ReadVersionSection(ToFileSystemPath(path), &section, &isProgram, &error)) {
        SetLastError(error);
        return false;
    }
    if (!ParseSection(section, isProgram, &entries)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    *block = BuildBlock(entries);
    return true;
}

bool SameNoCase(const char* a, const char* b)
{
    // Only ASCII letters are folded; the loop ends at the first difference or at a terminator the
    // two share.
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

} // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    std::string block;
    // The block is built only to be measured. GetFileVersionInfoA reads the file again and fails
    // with ERROR_INSUFFICIENT_BUFFER if the block it builds is larger than size.
    if (!Load(path, &block))
        return 0;
    return static_cast<DWORD>(block.size());
}

// The second argument is not used; the data is rebuilt from path.
BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data)
{
    std::string block;
    if (!data || !Load(path, &block))
        return FALSE;
    if (size < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length)
{
    if (!block || !subBlock || !value)
        return FALSE;
    const auto* bytes = static_cast<const char*>(block);
    // Only a block built here is recognised, by its magic.
    if (std::memcmp(bytes, kBlockMagic, sizeof kBlockMagic) != 0)
        return FALSE;
    DWORD total, count;
    std::memcpy(&total, bytes + 8, sizeof total);
    std::memcpy(&count, bytes + 12, sizeof count);
    std::size_t pos = kHeaderSize;
    // Walks the entries in stored order, each one bounded by the header's total: a value that
    // would end past it fails the query.
    for (DWORD i = 0; i < count && pos + 8 <= total; ++i) {
        DWORD keyLength, valueLength;
        std::memcpy(&keyLength, bytes + pos, sizeof keyLength);
        std::memcpy(&valueLength, bytes + pos + 4, sizeof valueLength);
        const char* key = bytes + pos + 8;
        std::size_t valueOffset = pos + 8 + Padded(keyLength);
        if (valueOffset + valueLength > total)
            return FALSE;
        // The path is compared with the key regardless of ASCII case.
        if (SameNoCase(key, subBlock)) {
            *value = const_cast<char*>(bytes + valueOffset);
            if (length)
                *length = valueLength;
            return TRUE;
        }
        pos = valueOffset + Padded(valueLength);
    }
    return FALSE;
}
