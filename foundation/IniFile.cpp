/*
 * Reads and writes typed settings under one section, going to the application's registry profile
 * when the file name is empty and to a private INI file otherwise. Every typed accessor comes down
 * to GetString, WriteString, GetInt or WriteInt; doubles, lists and rectangles are built on those
 * four. Each write passes its result through CheckWrite. The section starts as "Options" with the
 * throw flag off, and both are public fields the owner may change between calls.
 */
#include "foundation/IniFile.h"

#include "foundation/GeneralError.h"
#include "platform/locale/CLocale.h"
#include "platform/settings/AppProfile.h"
#include "platform/settings/PrivateProfile.h"

#include <cstring>

namespace {

constexpr DWORD kIniBufferSize = 260;

} // namespace

CIniFile::CIniFile(const CString& fileName)
    : m_strFileName(fileName)
    , m_strSection("Options")
    , m_bThrowOnWriteFailure(FALSE)
{
}

CIniFile::~CIniFile() = default;

BOOL CIniFile::CheckWrite(BOOL result, const CString& key)
{
    // A success goes straight back, and so does any failure while the flag is off, so by default a
    // failed write only returns FALSE.
    if (result || !m_bThrowOnWriteFailure)
        return result;
    CString message;
    // An empty file name means the registry profile, so the message names the registry instead of
    // a file.
    message.Format("%sのセクション[%s]、キー[%s]の保存に失敗",
        m_strFileName.IsEmpty() ? "レジストリ" : m_strFileName.GetString(),
        m_strSection.GetString(), key.GetString());
    throw CSystemError(message);
}

CString CIniFile::GetString(const CString& key, const CString& defaultValue)
{
    if (m_strFileName.IsEmpty())
        return AfxGetAppProfile().GetProfileString(m_strSection, key, defaultValue);
    char buffer[kIniBufferSize];
    // Zeroed first, so the buffer is terminated even when the reader writes nothing into it.
    std::memset(buffer, 0, sizeof buffer);
    GetSettingsIniString(m_strSection, key, defaultValue, buffer, sizeof buffer, m_strFileName);
    return CString(buffer);
}

BOOL CIniFile::WriteString(const CString& key, const CString& value)
{
    BOOL result;
    if (m_strFileName.IsEmpty()) {
        result = AfxGetAppProfile().WriteProfileString(m_strSection, key, value);
    } else {
        CString quoted;
        quoted.Format("\"%s\"", value.GetString());
        result = WritePrivateProfileStringA(m_strSection, key, quoted, m_strFileName);
    }
    return CheckWrite(result, key);
}

int CIniFile::GetInt(const CString& key, int defaultValue)
{
    if (m_strFileName.IsEmpty())
        return static_cast<int>(AfxGetAppProfile().GetProfileInt(m_strSection, key, defaultValue));
    return static_cast<int>(GetSettingsIniInt(m_strSection, key, defaultValue, m_strFileName));
}

BOOL CIniFile::WriteInt(const CString& key, int value)
{
    BOOL result;
    if (m_strFileName.IsEmpty()) {
        result = AfxGetAppProfile().WriteProfileInt(m_strSection, key, value);
    } else {
        CString text;
        text.Format("%d", value);
        result = WritePrivateProfileStringA(m_strSection, key, text, m_strFileName);
    }
    return CheckWrite(result, key);
}

// The Read and Save pairs, and the double, list and rectangle accessors, all forward to the
// virtual Get and Write methods, so overriding those four in a subclass changes every typed
// accessor.
CString CIniFile::ReadString(const CString& key, const CString& defaultValue)
{
    return GetString(key, defaultValue);
}

BOOL CIniFile::SaveString(const CString& key, const CString& value)
{
    return WriteString(key, value);
}

int CIniFile::ReadInt(const CString& key, int defaultValue)
{
    return GetInt(key, defaultValue);
}

BOOL CIniFile::SaveInt(const CString& key, int value)
{
    return WriteInt(key, value);
}

LONG CIniFile::ReadLong(const CString& key, LONG defaultValue)
{
    // Goes through GetInt and WriteInt, so the value is held as an int on both the read and the
    // write.
    return GetInt(key, defaultValue);
}

BOOL CIniFile::SaveLong(const CString& key, LONG value)
{
    return WriteInt(key, value);
}

double CIniFile::GetDouble(const CString& key, double defaultValue)
{
    // The default is formatted the same way as a stored value, so a missing key parses back to the
    // default rounded to the six decimals "%lf" keeps. For example, 0.1234567 becomes "0.123457".
    return WinAtof(GetString(key, FormatCLocale("%lf", defaultValue)));
}

BOOL CIniFile::WriteDouble(const CString& key, double value)
{
    return SaveString(key, FormatCLocale("%lf", value));
}

BOOL CIniFile::ReadBool(const CString& key, BOOL defaultValue)
{
    return GetInt(key, defaultValue);
}

BOOL CIniFile::SaveBool(const CString& key, BOOL value)
{
    return WriteInt(key, value);
}

CRect CIniFile::GetRect(const CString& key, const CRect& defaultValue)
{
    CRect rect;
    // Each side falls back to its own default, so a store holding only some of the four keys gives
    // a mixed rectangle.
    rect.left = GetInt(key + "Left", defaultValue.left);
    rect.top = GetInt(key + "Top", defaultValue.top);
    rect.right = GetInt(key + "Right", defaultValue.right);
    rect.bottom = GetInt(key + "Bottom", defaultValue.bottom);
    return rect;
}

BOOL CIniFile::WriteRect(const CString& key, const CRect& value)
{
    // With the throw flag set, the first failing WriteInt throws from CheckWrite instead of
    // returning FALSE here.
    return WriteInt(key + "Left", value.left) && WriteInt(key + "Top", value.top)
        && WriteInt(key + "Right", value.right) && WriteInt(key + "Bottom", value.bottom);
}

CStringVector CIniFile::GetStringList(const CString& key, const CStringVector& defaultValue)
{
    // The default list is joined into text first, so it passes through the same split as a stored
    // value. For example, a default of {"a", "", "b"} comes back as {"a", "b"}.
    return SplitString(GetString(key, JoinStrings(defaultValue, ",")), ",", TRUE);
}

BOOL CIniFile::WriteStringList(const CString& key, const CStringVector& value)
{
    return WriteString(key, JoinStrings(value, ","));
}

IntVector CIniFile::GetIntList(const CString& key, const IntVector& defaultValue)
{
    IntVector values;
    // Makes the same text round trip as GetStringList; StringsToInts then fills values from the
    // split fields.
    StringsToInts(SplitString(GetString(key, JoinInts(defaultValue, ",")), ",", TRUE), values);
    return values;
}

BOOL CIniFile::WriteIntList(const CString& key, const IntVector& value)
{
    return WriteString(key, JoinInts(value, ","));
}
