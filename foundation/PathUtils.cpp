/*
 * Path texts are taken apart, shortened, cleaned and turned between absolute and relative form.
 * The text is read as code page 932 one character at a time, so a byte inside a double-byte
 * character never counts as '/' or '.'. SplitPath is the one scanner: SplitDirAndFile,
 * GetFileNamePart, GetDirectoryPart and GetParentFolder build on it, and ListPathAndParents climbs
 * with GetParentFolder until it gives "". MakeRelativePath and MakeAbsolutePath need an absolute
 * base and report failure as "" with errno set.
 */
#include "foundation/PathUtils.h"

#include "foundation/StringUtils.h"
#include "platform/files/FileApi.h"
#include "platform/text/Mbcs.h"

#include <cerrno>
#include <string>
#include <string_view>

const char InvalidFileNameChars[] = "/\\<>*?\"|:;";
const char InvalidShellFileNameChars[]
    = "/\\<>*?\"|:;"
      "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
      "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F";

namespace {

// Relative-path results must fit a 260-byte buffer with its terminating zero.
constexpr std::size_t kPathBuffer = 260;

} // namespace

// Only the last byte is compared, so the text ends with ch exactly once: "/a" becomes "/a/", "/a/"
// stays, and an empty text becomes the single character.
void AddTrailingChar(CString& text, char ch)
{
    if (!text.IsEmpty() && text[text.GetLength() - 1] == ch)
        return;
    text += ch;
}

// One separator is dropped and no more: "/a//" becomes "/a/", and "/" becomes "", which
// GetParentFolder takes as having no parent.
void RemoveTrailingBackslash(CString& path)
{
    if (EndsWithBackslash(path))
        path = path.Left(path.GetLength() - 1);
}

void RemoveLeadingBackslash(CString& path)
{
    if (!path.IsEmpty() && path[0] == kPathSeparator)
        path = path.Mid(1);
}

BOOL EndsWithBackslash(const CString& path)
{
    return !path.IsEmpty() && path[path.GetLength() - 1] == kPathSeparator;
}

// An exact comparison, so "" and "//" are not roots.
BOOL IsDriveRoot(const CString& path)
{
    return path == "/";
}

void SplitPath(const CString& path, CString& drive, CString& folder, CString& name, CString& extension)
{
    drive.Empty();
    folder.Empty();
    name.Empty();
    extension.Empty();
    const std::string& s = path.Str();
    std::size_t lastSep = std::string::npos;
    std::size_t lastDot = std::string::npos;
    for (std::size_t pos = 0; pos < s.size(); pos += Cp932CharLength(s, pos)) {
        // Only single-byte characters are looked at, so the last separator and the last dot are
        // found in character terms.
        if (Cp932CharLength(s, pos) != 1)
            continue;
        if (s[pos] == kPathSeparator)
            lastSep = pos;
        else if (s[pos] == '.')
            lastDot = pos;
    }
    // Example: "/a/b.c.txt" gives folder "/a/", name "b.c" and extension ".txt"; "/a.b/c" gives
    // name "c" and no extension, because that dot lies before the name.
    std::size_t nameStart = lastSep == std::string::npos ? 0 : lastSep + 1;
    folder = CString(s.substr(0, nameStart));
    // A dot that starts the name counts too: ".bashrc" has an empty name and the extension
    // ".bashrc"; the extension always keeps its dot.
    if (lastDot != std::string::npos && lastDot >= nameStart) {
        name = CString(s.substr(nameStart, lastDot - nameStart));
        extension = CString(s.substr(lastDot));
    } else {
        name = CString(s.substr(nameStart));
    }
}

void SplitDirAndFile(const CString& path, CString& directory, CString& fileName)
{
    CString drive, folder, name, extension;
    SplitPath(path, drive, folder, name, extension);
    // The directory keeps its closing separator, so "/a/b" gives "/a/" and "b", and directory plus
    // file name is the path again.
    directory = drive + folder;
    fileName = name + extension;
}

CString GetFileNamePart(const CString& path)
{
    CString directory, fileName;
    SplitDirAndFile(path, directory, fileName);
    return fileName;
}

CString GetDirectoryPart(const CString& path)
{
    CString directory, fileName;
    SplitDirAndFile(path, directory, fileName);
    return directory;
}

CString GetParentFolder(const CString& path)
{
    CString copy = path;
    RemoveTrailingBackslash(copy);
    CString directory = GetDirectoryPart(copy);
    // The two are equal only when the copy is empty or still ends with a separator after one was
    // dropped (as "/a//"); a path without any separator gives "" as well. Example: "/a/b/" gives
    // "/a/", "/a/" gives "/", and "/" gives "".
    return directory == copy ? CString() : directory;
}

std::vector<CString> ListPathAndParents(const CString& path)
{
    std::vector<CString> list;
    // The path itself is listed only when it ends with a separator: "/a/b/" gives "/a/b/", "/a/",
    // "/", while "/a/b" gives "/a/", "/".
    if (EndsWithBackslash(path))
        list.push_back(path);
    CString current = path;
    while (true) {
        CString parent = GetParentFolder(current);
        if (parent.IsEmpty())
            break;
        list.push_back(parent);
        current = parent;
    }
    return list;
}

CString SanitizeFileName(const CString& text, const CString& invalidChars)
{
    CString trimmed = text;
    // Trimming comes first, so surrounding whitespace is removed rather than replaced; each
    // invalid byte inside becomes '_', as in "a:b" to "a_b".
    TrimWhitespace(trimmed);
    std::string out = trimmed.Str();
    const std::string& invalid = invalidChars.Str();
    for (std::size_t pos = 0; pos < out.size();) {
        // A lead byte makes a character with the byte after it only when that
        // byte can be its second one: "/" or a control byte after a lead byte
        // is a character of its own, and judged as one.
        const bool pair = IsCp932LeadByte(static_cast<unsigned char>(out[pos]))
            && pos + 1 < out.size() && IsCp932TrailByte(static_cast<unsigned char>(out[pos + 1]));
        // A zero byte is left as it is, whatever the set holds.
        if (!pair && invalid.find(out[pos]) != std::string::npos && out[pos] != '\0')
            out[pos] = '_';
        pos += pair ? 2 : 1;
    }
    return CString(std::move(out));
}

CString FitFileName(const CString& name, const char* suffix)
{
    std::string text = name.Str();
    // The name loses one character per pass until it fits together with the suffix. The suffix is
    // measured but is never part of the result, and if the suffix alone is too long the loop
    // empties the name and gives "".
    while (!text.empty() && GetFileSystemNameLength(CString(text + suffix)) > MAX_FILE_NAME_BYTES) {
        // CharPrevA finds where the last character begins, so a double-byte character is dropped
        // whole and never cut in half.
        const char* last = CharPrevA(text.c_str(), text.c_str() + text.size());
        text.resize(static_cast<std::size_t>(last - text.c_str()));
    }
    return CString(text);
}

CString MakeRelativePath(const CString& pathText, const CString& baseText, char sep)
{
    const std::string& path = pathText.Str();
    const std::string& base = baseText.Str();
    // A path that does not begin with the separator is taken as already relative and given back
    // unchanged; it only has to fit the buffer.
    if (path.empty() || path[0] != sep) {
        if (path.size() >= kPathBuffer) {
            errno = ERANGE;
            return CString();
        }
        return pathText;
    }
    // The base is treated as a directory even without a closing separator.
    if (base.empty() || base[0] != sep) {
        errno = EINVAL;
        return CString();
    }

    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t lastSep = 0;
    // Both texts are walked one character at a time while they agree. lastSep ends at the last
    // common separator, so the shared part is cut at a whole component: "/a/bc" against "/a/b"
    // shares only "/a/".
    while (i < path.size() && j < base.size()) {
        std::size_t n = Cp932CharLength(path, i);
        std::size_t m = Cp932CharLength(base, j);
        if (n != m || path.compare(i, n, base, j, m) != 0)
            break;
        if (n == 1 && path[i] == sep)
            lastSep = i;
        i += n;
        j += m;
    }

    auto emptyOrSeparator = [sep](const std::string& s, std::size_t from) {
        return from >= s.size() || (s.size() - from == 1 && s[from] == sep);
    };
    // Both point to the same place: "/a/b" with base "/a/b/" gives ".", and "/a/b/" with base
    // "/a/b" gives "./", which keeps the path's closing separator.
    if (emptyOrSeparator(path, i) && emptyOrSeparator(base, j)) {
        std::string result = ".";
        if ((i < path.size() && path[i] == sep) || (i > 0 && path[i - 1] == sep))
            result += sep;
        return CString(result);
    }
    // Here one text is a prefix of the other at a component boundary, and the common separator
    // lies just past the shorter one. Example: path "/a/b" with base "/a/b/c" gives lastSep 4 and
    // later ".."; path "/a/b/c" with base "/a/b" gives "c".
    if ((i == path.size() && j < base.size() && base[j] == sep)
        || (j == base.size() && i < path.size() && path[i] == sep))
        lastSep = i;

    std::string result;
    // One "../" is added for each separator of the base after the common one, skipping a closing
    // separator. Example: path "/a/x/y" and base "/a/b/c" share "/a/"; the base's "/b/c" gives
    // "../../", and the result is "../../x/y".
    for (std::size_t k = lastSep; k < base.size(); k += Cp932CharLength(base, k)) {
        if (Cp932CharLength(base, k) == 1 && base[k] == sep && k + 1 < base.size()) {
            result += "..";
            result += sep;
        }
    }
    // The path ends at the common separator, so nothing of it is appended and the last separator
    // of the ".." chain is dropped.
    if (lastSep >= path.size()) {
        if (!result.empty())
            result.pop_back();
    } else {
        result.append(path, lastSep + 1, std::string::npos);
    }
    // A result of 260 bytes or more does not fit with its terminating zero.
    if (result.size() + 1 > kPathBuffer) {
        errno = ERANGE;
        return CString();
    }
    return CString(std::move(result));
}

CString MakeAbsolutePath(const CString& relativeText, const CString& baseText, char sep)
{
    const std::string& rel = relativeText.Str();
    const std::string& base = baseText.Str();
    // An absolute input is given back unchanged, subject only to the length limit.
    if (!rel.empty() && rel[0] == sep) {
        if (rel.size() >= kPathBuffer) {
            errno = ERANGE;
            return CString();
        }
        return relativeText;
    }
    if (base.empty() || base[0] != sep) {
        errno = EINVAL;
        return CString();
    }
    std::string result;
    // "." gives the base itself, without its closing separator unless the base is "/".
    if (rel == ".") {
        result = base;
        if (result.size() > 1 && result.back() == sep)
            result.pop_back();
    } else if (rel.size() == 2 && rel[0] == '.' && rel[1] == sep) {
        // "./" gives the base with exactly one closing separator.
        result = base;
        if (result.back() != sep)
            result += sep;
    } else {
        // end marks how much of the base remains, starting before its closing separator; each ".."
        // moves it back to the separator before the last remaining component.
        std::size_t end = base.size();
        if (base.back() == sep)
            --end;
        auto moveBack = [&]() {
            // At end 0 it stays 0, so ".." beyond the root stops at the root: base "/a" with
            // "../.." gives "/".
            std::size_t found = base.rfind(sep, end == 0 ? 0 : end - 1);
            end = (found == std::string::npos || end == 0) ? 0 : found;
        };
        std::size_t pos = 0;
        bool lastEndedWithSeparator = false;
        // Only a leading "./" or "../" and a final ".." are taken apart. A name such as ".x" or
        // "..x" stops the loop, and "a/../b" is appended as written.
        while (pos < rel.size() && rel[pos] == '.') {
            std::string_view rest(rel.data() + pos, rel.size() - pos);
            if (rest.size() >= 3 && rest[1] == '.' && rest[2] == sep) {
                pos += 3;
                moveBack();
                lastEndedWithSeparator = true;
            } else if (rest.size() >= 2 && rest[1] == sep) {
                pos += 2;
                lastEndedWithSeparator = true;
            } else if (rest == "..") {
                pos += 2;
                moveBack();
                lastEndedWithSeparator = false;
            } else {
                break;
            }
        }
        // Example: base "/a/b" with "../c" moves end from 4 to 2, so the result is "/a", then
        // "/a/", then "/a/c". With ".." no separator follows and the result is "/a"; with "../" it
        // is "/a/".
        result = base.substr(0, end);
        if (pos < rel.size() || lastEndedWithSeparator || result.empty())
            result += sep;
        result.append(rel, pos, std::string::npos);
    }
    if (result.size() >= kPathBuffer) {
        errno = ERANGE;
        return CString();
    }
    return CString(std::move(result));
}
