/*
 * Reads a file's version resource. ReadVersionInfo fetches the whole block and takes the first
 * language and code-page pair from its translation table to build the StringFileInfo path. It
 * reads three strings through QueryText, then splits the file version, its commas first made
 * points, at the last point into version and build.
 */
#include "foundation/VersionInfo.h"

#include "platform/process/WinVersion.h"
#include "platform/text/Mbcs.h"

#include <cstring>
#include <vector>

namespace {

CString QueryText(const std::vector<char>& block, const CString& path)
{
    LPVOID value = nullptr;
    UINT length = 0;
    // Empty when the value is absent, null or zero-length.
    if (!VerQueryValueA(block.data(), path, &value, &length) || !value || length == 0)
        return CString();
    const auto* text = static_cast<const char*>(value);
    // strnlen stops at the first zero within the reported length, so a terminator counted in the
    // length is dropped and a value without one is not read past its end.
    return CString(text, static_cast<int>(strnlen(text, length)));
}

// Single-byte commas become points; double-byte characters are stepped over
// whole, so their second bytes never change.
CString CommasToPoints(const CString& text)
{
    std::string result = text.Str();
    // For example "1, 0, 2, 5" becomes "1. 0. 2. 5"; i advances by each character's full length.
    for (std::size_t i = 0; i < result.size();) {
        std::size_t length = Cp932CharLength(result.data() + i, result.size() - i);
        if (length == 1 && result[i] == ',')
            result[i] = '.';
        i += length;
    }
    return CString(result);
}

} // namespace

CVersionInfo::CVersionInfo(const CString& description, const CString& version, const CString& build,
    const CString& copyright)
    : m_description(description)
    , m_version(version)
    , m_build(build)
    , m_copyright(copyright)
{
}

CString CVersionInfo::Format() const
{
    CString text;
    text.Format("%s version %s build %s %s\n", m_description.GetString(), m_version.GetString(),
        m_build.GetString(), m_copyright.GetString());
    return text;
}

CVersionInfo ReadVersionInfo(const char* path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return CVersionInfo();
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path, handle, size, block.data()))
        return CVersionInfo();
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length)
        || length < 2 * sizeof(WORD))
        return CVersionInfo();
    WORD pair[2];
    // Copied into an aligned array rather than read through the returned pointer; only the first
    // pair is used.
    std::memcpy(pair, value, sizeof pair);
    CString prefix;
    // Each WORD becomes four upper-case hex digits: a pair 0x1234 and 0xABC gives
    // \StringFileInfo\12340ABC\.
    prefix.Format("\\StringFileInfo\\%04X%04X\\", pair[0], pair[1]);
    CString description = QueryText(block, prefix + "FileDescription");
    CString fileVersion = CommasToPoints(QueryText(block, prefix + "FileVersion"));
    CString copyright = QueryText(block, prefix + "LegalCopyright");
    // "1. 0. 2. 5" splits at its last point into version "1. 0. 2" and build " 5", and the space
    // that followed the comma stays with the build. A text with no point is all version, with an
    // empty build.
    int point = fileVersion.ReverseFind('.');
    CString version = point < 0 ? fileVersion : fileVersion.Left(point);
    CString build = point < 0 ? CString() : fileVersion.Mid(point + 1);
    return CVersionInfo(description, version, build, copyright);
}
