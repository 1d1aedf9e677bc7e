#include "platform/settings/PrivateProfile.h"

#include "platform/errors/ErrorText.h"
#include "platform/errors/WinError.h"
#include "platform/files/AtomicFile.h"
#include "platform/process/HookSlot.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/SettingsFileIo.h"
#include "platform/settings/SettingsLock.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"
#include "platform/text/Numbers.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

CHookSlot<PrivateProfileWriteFailureHook> g_failureHook;

bool InjectedFailure(const CString& fileName, const CString& section, const CString& key)
{
    const PrivateProfileWriteFailureHook hook = g_failureHook.Get();
    return hook && hook(fileName, section, key);
}

// The file-system path of an INI file name of the program.
std::string ResolvePath(const char* fileName)
{
    std::string path = ToFileSystemPath(fileName);
    if (!path.empty() && path[0] != '/') {
        std::string folder = CRegistryStore::GetFolderPath();
        if (folder.empty())
            return std::string();
        path = folder + "/" + path;
    }
    return path;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

struct Line
{
    std::string text; // without its line break
    std::string ending; // "\r\n", "\n" or "" for a last line without one
};

enum class LineKind
{
    Other,
    Section,
    Key
};

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    std::string name; // section or key name, trimmed
    std::string value; // trimmed value of a key
    bool hasValue = false;
};

ParsedLine ParseLine(const std::string& text)
{
    ParsedLine parsed;
    std::string trimmed = Trim(text);
    if (trimmed.empty() || trimmed[0] == ';')
        return parsed;
    if (trimmed[0] == '[') {
        CString rest(trimmed.substr(1));
        // Searched by character: ']' may be the second byte of a double-byte one.
        int close = rest.Find(']');
        parsed.kind = LineKind::Section;
        parsed.name = Trim(close < 0 ? rest.Str() : rest.Left(close).Str());
        return parsed;
    }
    CString line(trimmed);
    int equals = line.Find('=');
    parsed.kind = LineKind::Key;
    if (equals < 0) {
        parsed.name = trimmed;
        return parsed;
    }
    parsed.name = Trim(line.Left(equals).Str());
    parsed.value = Trim(line.Mid(equals + 1).Str());
    parsed.hasValue = true;
    return parsed;
}

bool SameName(const std::string& a, const char* b)
{
    return CString(a).CompareNoCase(b) == 0;
}

std::vector<Line> SplitLines(const std::string& bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        Line line;
        if (end == std::string::npos) {
            line.text = bytes.substr(start);
            start = bytes.size();
        } else {
            line.text = bytes.substr(start, end - start);
            line.ending = "\n";
            start = end + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = "\r" + line.ending;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Before anything is written after a line, it must end in a line break: the
// last line of a file may end without one, or in a CR alone, which the
// reader does not take for the end of a line.
void EndLine(Line& line)
{
    if (line.ending.empty() || line.ending.back() != '\n')
        line.ending = "\r\n";
}

std::string JoinLines(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& line : lines)
        out += line.text + line.ending;
    return out;
}

// The first section of the name: the index of its header and the end of its
// lines (the next header or the end of the file); false when there is none.
bool FindSection(
    const std::vector<Line>& lines, const char* section, std::size_t& header, std::size_t& end)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ParsedLine parsed = ParseLine(lines[i].text);
        if (parsed.kind == LineKind::Section && SameName(parsed.name, section)) {
            header = i;
            end = i + 1;
            while (end < lines.size() && ParseLine(lines[end].text).kind != LineKind::Section)
                ++end;
            return true;
        }
    }
    return false;
}

// The line of the first key of the name inside a section; false when missing.
bool FindKey(const std::vector<Line>& lines, std::size_t first, std::size_t end, const char* key,
    std::size_t& index, ParsedLine& parsed)
{
    for (std::size_t i = first; i < end; ++i) {
        parsed = ParseLine(lines[i].text);
        if (parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
            index = i;
            return true;
        }
    }
    return false;
}

std::string StripQuotes(const std::string& value)
{
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// Copies a text cut to the buffer; a cut never keeps the first byte of a
// double-byte character without its second.
DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size)
{
    std::size_t count = text.size();
    if (count > size - 1) {
        count = size - 1;
        if (!IsCp932CharBoundary(text.data(), text.size(), count))
            --count;
        SetLastError(ERROR_MORE_DATA);
    }
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

// Copies names, each followed by a zero byte, and a final zero. When they do
// not fit, the last name is cut and followed by two zero bytes.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    std::string list;
    for (const std::string& name : names)
        list += name + '\0';
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<DWORD>(list.size());
    }
    SetLastError(ERROR_MORE_DATA);
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t count = size - 2;
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (list[i] == '\0')
            nameStart = i + 1;
    }
    if (count > nameStart
        && !IsCp932CharBoundary(
            list.data() + nameStart, list.size() - nameStart, count - nameStart))
        --count;
    std::memcpy(buffer, list.data(), count);
    std::memset(buffer + count, 0, size - count);
    return static_cast<DWORD>(size - 2);
}

// A UTF-8 byte-order mark that starts the file (editors and other programs
// write one before a first section header) is no part of its first line; a
// write keeps it where it was.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasByteOrderMark(const std::string& bytes)
{
    return bytes.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
}

std::vector<Line> SplitFileLines(const std::string& bytes)
{
    return HasByteOrderMark(bytes) ? SplitLines(bytes.substr(kByteOrderMark.size()))
                                   : SplitLines(bytes);
}

bool HasLineBreak(const char* text)
{
    return text && (std::strchr(text, '\r') || std::strchr(text, '\n'));
}

// The folder of a whole file-system path.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file's bytes as a read of settings takes them from the held folder,
// by the one rule of every settings file (ReadSettingsFile), with the
// settings lock held or not. What is not read reads as missing, and the
// user is told; a folder under the name, a refused file that could not be
// kept aside and a folder others can write cannot be written either.
int ReadSettingsIni(const CSettingsFolder& folder, const std::string& path, std::string& bytes,
    SettingsLocking locking)
{
    SettingsEntry entry = SettingsEntry::Missing;
    const int error = ReadSettingsFile(folder, path, bytes, entry, locking);
    switch (entry) {
    case SettingsEntry::Untrusted:
    case SettingsEntry::NotAFile:
    case SettingsEntry::KeptAside:
        return ENOENT;
    case SettingsEntry::Folder:
        return EISDIR;
    case SettingsEntry::NotKept:
    case SettingsEntry::OpenFolder:
        return EACCES;
    case SettingsEntry::Missing:
    case SettingsEntry::File:
    case SettingsEntry::OwnLink:
        break;
    }
    return error;
}

// Which files a read looks at: any INI file, or only settings that no other
// user could have planted.
enum class IniUse
{
    AnyFile,
    Settings
};

int ReadIni(const char* fileName, IniUse use, std::string& bytes)
{
    bytes.clear();
    const std::string path = ResolvePath(fileName);
    if (path.empty() || path.find('/') == std::string::npos)
        return ENOENT;
    if (use == IniUse::AnyFile)
        return ReadWholeFile(path, bytes);
    // A relative name lies in the user's settings folder, which is closed
    // to others before anything in it is looked at.
    std::unique_ptr<CSettingsFolder> settings;
    if (ToFileSystemPath(fileName)[0] != '/') {
        if (const int error = TakeUsersSettingsFolder(MissingFolder::Leave, settings))
            return error;
    }
    const CSettingsFolder folder(FolderOf(path));
    return folder.IsOpen() ? ReadSettingsIni(folder, path, bytes, SettingsLocking::Take)
                           : folder.GetErrno();
}

// Looks up a key's value; false when the file, section or key is missing or
// the key has no '='.
bool LookUp(
    const char* section, const char* key, const char* fileName, IniUse use, std::string& value)
{
    std::string bytes;
    if (ReadIni(fileName, use, bytes) != 0)
        return false;
    std::vector<Line> lines = SplitFileLines(bytes);
    std::size_t header = 0;
    std::size_t end = 0;
    if (!FindSection(lines, section, header, end))
        return false;
    std::size_t index = 0;
    ParsedLine parsed;
    if (!FindKey(lines, header + 1, end, key, index, parsed) || !parsed.hasValue)
        return false;
    value = StripQuotes(parsed.value);
    return true;
}

DWORD GetString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
    LPCSTR fileName, IniUse use)
{
    if (!buffer || size == 0)
        return 0;
    SetLastError(ERROR_SUCCESS);
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CopyText(std::string(), buffer, size);
    }
    if (!section || !key) {
        std::vector<std::string> names;
        std::string bytes;
        if (ReadIni(fileName, use, bytes) != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return CopyList(names, buffer, size);
        }
        std::vector<Line> lines = SplitFileLines(bytes);
        if (!section) {
            for (const Line& line : lines) {
                ParsedLine parsed = ParseLine(line.text);
                if (parsed.kind == LineKind::Section)
                    names.push_back(parsed.name);
            }
        } else {
            std::size_t header = 0;
            std::size_t end = 0;
            if (FindSection(lines, section, header, end)) {
                for (std::size_t i = header + 1; i < end; ++i) {
                    ParsedLine parsed = ParseLine(lines[i].text);
                    if (parsed.kind == LineKind::Key)
                        names.push_back(parsed.name);
                }
            }
        }
        return CopyList(names, buffer, size);
    }
    std::string value;
    if (LookUp(section, key, fileName, use, value))
        return CopyText(value, buffer, size);
    std::string fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && IsBlank(fallback.back()))
        fallback.pop_back();
    DWORD copied = CopyText(fallback, buffer, size);
    if (GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return copied;
}

UINT GetInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName, IniUse use)
{
    std::string value;
    if (!section || !key || !fileName || !LookUp(section, key, fileName, use, value)
        || value.empty())
        return static_cast<UINT>(defaultValue);
    return static_cast<UINT>(WinAtoi(value.c_str()));
}

} // namespace

DWORD GetPrivateProfileStringA(
    LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetString(section, key, defaultValue, buffer, size, fileName, IniUse::AnyFile);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    return GetInt(section, key, defaultValue, fileName, IniUse::AnyFile);
}

DWORD GetSettingsIniString(
    LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetString(section, key, defaultValue, buffer, size, fileName, IniUse::Settings);
}

UINT GetSettingsIniInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    return GetInt(section, key, defaultValue, fileName, IniUse::Settings);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName || !*fileName || HasLineBreak(section) || HasLineBreak(key)
        || HasLineBreak(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = ResolvePath(fileName);
    if (path.find('/') == std::string::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The user's settings lock, whatever folder the file is in: one in a
    // folder that others can open could be held by one of them for good.
    const CSettingsLock lock;
    if (!lock.IsLocked()) {
        SetLastError(ErrorFromErrno(lock.GetErrno(), path));
        return FALSE;
    }
    const CSettingsFolder folder(FolderOf(path));
    if (!folder.IsOpen()) {
        SetLastError(ErrorFromErrno(folder.GetErrno(), path));
        return FALSE;
    }
    std::string bytes;
    int error = ReadSettingsIni(folder, path, bytes, SettingsLocking::Held);
    // Writing what could not be read would erase the rest of the file.
    if (error != 0 && error != ENOENT) {
        SetLastError(ErrorFromErrno(error, path));
        return FALSE;
    }
    std::vector<Line> lines = SplitFileLines(bytes);
    std::size_t header = 0;
    std::size_t end = 0;
    bool haveSection = FindSection(lines, section, header, end);
    if (!key) {
        if (!haveSection)
            return TRUE;
        lines.erase(
            lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(end));
    } else {
        std::size_t index = 0;
        ParsedLine parsed;
        bool haveKey = haveSection && FindKey(lines, header + 1, end, key, index, parsed);
        if (!value) {
            if (!haveKey)
                return TRUE;
            lines.erase(lines.begin() + static_cast<long>(index));
        } else if (haveKey) {
            lines[index].text = parsed.name + "=" + value;
        } else {
            Line entry {std::string(key) + "=" + value, "\r\n"};
            std::size_t at;
            if (haveSection) {
                // After the section's last non-blank line, so a blank line
                // before the next section stays where it is.
                at = end;
                while (at > header + 1 && Trim(lines[at - 1].text).empty())
                    --at;
            } else {
                if (!lines.empty()) {
                    EndLine(lines.back());
                    if (!Trim(lines.back().text).empty())
                        lines.push_back(Line {std::string(), "\r\n"});
                }
                lines.push_back(Line {"[" + std::string(section) + "]", "\r\n"});
                at = lines.size();
            }
            if (at > 0)
                EndLine(lines[at - 1]);
            lines.insert(lines.begin() + static_cast<long>(at), entry);
        }
    }
    std::string text = (HasByteOrderMark(bytes) ? std::string(kByteOrderMark) : std::string())
        + JoinLines(lines);
    // Whatever stands under the name is replaced, never followed: a link
    // there may be one that another user planted while the folder was open
    // to them. Settings files are the user's alone, as the registry is, so
    // that none of them is ever one that others could have written.
    CAtomicFile out;
    if (!out.OpenInFolder(folder.GetDescriptor(), FromFileSystemPath(path), TRUE)
        || !out.Write(text.data(), text.size())) {
        SetLastError(ErrorFromErrno(out.GetErrno(), path));
        return FALSE;
    }
    if (InjectedFailure(CString(fileName), CString(section), CString(key))) {
        out.Abort();
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    if (!out.Commit()) {
        SetLastError(ErrorFromErrno(out.GetErrno(), path));
        return FALSE;
    }
    return TRUE;
}

PrivateProfileWriteFailureHook SetPrivateProfileWriteFailureHook(
    PrivateProfileWriteFailureHook hook)
{
    return g_failureHook.Set(std::move(hook));
}
