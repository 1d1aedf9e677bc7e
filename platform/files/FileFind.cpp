/*
 * Implements the file finder and its wildcard test. FindFile splits the search text at its last
 * '/' into a folder, made absolute from the current folder, and a pattern. It reads that folder
 * once, describes each matching entry with fstatat relative to the open folder descriptor, then
 * sorts and stores the entries. FindNextFile only advances an index over the stored list, and the
 * getters read the entry it last moved past. FindNextFile must therefore be called once before any
 * getter returns data.
 */
#include "platform/files/FileFind.h"

#include "platform/text/Ascii.h"

#include "platform/errors/ErrorText.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Characters of different lengths never match. Single-byte characters compare without regard to
// ASCII case, and double-byte characters must match byte for byte.
bool SameChar(const std::string& a, std::size_t i, std::size_t n, const std::string& b,
    std::size_t j, std::size_t m)
{
    if (n != m)
        return false;
    if (n == 1)
        return AsciiLower(a[i]) == AsciiLower(b[j]);
    return a.compare(i, n, b, j, m) == 0;
}

// Classic wildcard matching with one backtracking point for the last '*'.
bool Match(const std::string& name, const std::string& pattern)
{
    // starP is the pattern position just after the last '*', and starN is how far that star has
    // absorbed the name. On a mismatch the star takes one more character and matching resumes. For
    // "abc.txt" against "*.t?t", the star absorbs "abc", then ".", "t", "x" (for '?') and "t"
    // match.
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        std::size_t nl = Cp932CharLength(name, n);
        if (p < pattern.size()) {
            std::size_t pl = Cp932CharLength(pattern, p);
            if ((pl == 1 && pattern[p] == '?') || SameChar(name, n, nl, pattern, p, pl)) {
                n += nl;
                p += pl;
                continue;
            }
        }
        if (starP == std::string::npos)
            return false;
        p = starP;
        // Stepping by a whole character keeps starN on a character boundary.
        starN += Cp932CharLength(name, starN);
        n = starN;
    }
    // Trailing stars match an empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool HasWildcard(const std::string& pattern)
{
    return pattern.find_first_of("*?") != std::string::npos;
}

DWORD AttributesOf(int folderFd, const char* name, ULONGLONG& length)
{
    struct stat st;
    // Only regular files set a length; links, folders and other entries report 0.
    length = 0;
    if (fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return INVALID_FILE_ATTRIBUTES;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        // A link takes only its folder bit from its target; its own type decides nothing else.
        bool folder = fstatat(folderFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        return FILE_ATTRIBUTE_REPARSE_POINT
            | (folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_ARCHIVE;
        length = static_cast<ULONGLONG>(st.st_size);
    } else {
        attributes = FILE_ATTRIBUTE_SYSTEM;
    }
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

} // namespace

BOOL MatchesWildcard(const char* nameText, const char* patternText)
{
    std::string name = nameText ? nameText : "";
    std::string pattern = patternText ? patternText : "";
    // These two patterns match every name without running the matcher.
    if (pattern == "*.*" || pattern == "*")
        return TRUE;
    // "readme" fails "readme.*" here, but the retry below, with ".*" cut off, matches it.
    if (Match(name, pattern))
        return TRUE;
    // "name.*" also matches the name without an extension, and a pattern
    // ending in '.' stands for names without one, as in Windows.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0
        && Match(name, pattern.substr(0, pattern.size() - 2)))
        return TRUE;
    // "readme" matches "readme.", but "read.me" does not, because a name containing any dot is
    // excluded.
    if (pattern.size() >= 2 && pattern.back() == '.' && name.find('.') == std::string::npos
        && Match(name, pattern.substr(0, pattern.size() - 1)))
        return TRUE;
    return FALSE;
}

BOOL CFileFind::FindFile(LPCSTR nameText, DWORD /*unused*/)
{
    Close();
    // A null or empty search becomes "*.*" in the current folder.
    std::string search = (nameText && *nameText) ? nameText : "*.*";
    std::size_t slash = search.rfind('/');
    std::string folder;
    std::string pattern;
    if (slash == std::string::npos) {
        pattern = search;
    } else {
        // A slash at position 0 keeps "/" as the folder, so "/x*" searches the root.
        folder = search.substr(0, slash == 0 ? 1 : slash);
        pattern = search.substr(slash + 1);
    }
    if (folder.empty() || folder[0] != '/') {
        char* current = getcwd(nullptr, 0);
        if (!current) {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
        std::string base = FromFileSystemPath(current).Str();
        std::free(current);
        folder = folder.empty() ? base : (base == "/" ? "/" : base + "/") + folder;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_root = CString(folder);
    // A search ending in '/' leaves the pattern empty, which finds nothing.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    std::string fsFolder = ToFileSystemPath(folder);
    // One descriptor serves both the listing and every fstatat, so all entries are described
    // relative to the same folder.
    int fd = open(fsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(
            errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }

    std::vector<Entry> found;
    auto add = [&](const std::string& fsName, const CString& name) {
        Entry entry;
        entry.name = name;
        // An entry that cannot be stat'ed, such as a plain name that does not exist or one removed
        // since listing, is left out.
        entry.attributes = AttributesOf(fd, fsName.c_str(), entry.length);
        if (entry.attributes != INVALID_FILE_ATTRIBUTES)
            found.push_back(entry);
    };
    if (!HasWildcard(pattern)) {
        // A plain name is looked up as it is, with the file system's case rules.
        add(ToFileSystemPath(pattern), CString(pattern));
        ::close(fd);
    } else {
        // fdopendir takes over the descriptor and closedir closes it; the descriptor is closed by
        // hand only when fdopendir fails.
        DIR* dir = fdopendir(fd);
        if (!dir) {
            SetLastErrorFromErrno(errno);
            ::close(fd);
            return FALSE;
        }
        while (struct dirent* entry = readdir(dir)) {
            // Matching uses the converted name, while the attribute lookup uses the on-disk
            // d_name.
            CString name = FromFileSystemPath(entry->d_name);
            if (MatchesWildcard(name, pattern.c_str()))
                add(entry->d_name, name);
        }
        closedir(dir);
    }

    // "." and ".." sort first, in that order, and every other name sorts after them in CString
    // order.
    auto rank = [](const CString& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    std::sort(found.begin(), found.end(), [&](const Entry& a, const Entry& b) {
        int ra = rank(a.name), rb = rank(b.name);
        if (ra != rb)
            return ra < rb;
        return a.name < b.name;
    });
    // Close has already emptied m_entries, so a failed search leaves nothing for the getters.
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    m_entries = std::move(found);
    m_next = 0;
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    // With three entries the calls return TRUE, TRUE, FALSE and then FALSE; the third call still
    // makes the last entry current.
    if (m_next >= m_entries.size())
        return FALSE;
    ++m_next;
    return m_next < m_entries.size() ? TRUE : FALSE;
}

void CFileFind::Close()
{
    m_entries.clear();
    m_next = 0;
    m_root.Empty();
}

const CFileFind::Entry* CFileFind::Current() const
{
    // m_next counts the entries handed out, so the current entry is at m_next - 1, and 0 means
    // none yet.
    if (m_next == 0 || m_next > m_entries.size())
        return nullptr;
    return &m_entries[m_next - 1];
}

CString CFileFind::GetFileName() const
{
    const Entry* entry = Current();
    return entry ? entry->name : CString();
}

CString CFileFind::GetFilePath() const
{
    const Entry* entry = Current();
    if (!entry)
        return CString();
    return m_root == "/" ? "/" + entry->name : m_root + "/" + entry->name;
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A dot at position 0 keeps ".profile" whole, while "a.b.txt" gives "a.b".
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetRoot() const
{
    return Current() ? m_root : CString();
}

ULONGLONG CFileFind::GetLength() const
{
    const Entry* entry = Current();
    return entry ? entry->length : 0;
}

BOOL CFileFind::IsDots() const
{
    const Entry* entry = Current();
    return entry && (entry->name == "." || entry->name == "..") ? TRUE : FALSE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    const Entry* entry = Current();
    // Any one bit of the mask is enough, so IsDirectory is TRUE for a link that leads to a folder.
    return entry && (entry->attributes & mask) ? TRUE : FALSE;
}
