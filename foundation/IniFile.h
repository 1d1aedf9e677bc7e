// Typed values of one section of a settings store: a private INI file when a
// file name is given, the application's registry profile when it is empty.
// Reads give the default for a missing key; writes report success, or throw
// CSystemError when the owner has set m_bThrowOnWriteFailure.
#pragma once

#include "foundation/StringUtils.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

class CIniFile
{
public:
    explicit CIniFile(const CString& fileName);
    virtual ~CIniFile();

    // Returns a successful result unchanged; a failed one too, unless the
    // throw flag is set: then it throws CSystemError naming the store, the
    // section and the key.
    virtual BOOL CheckWrite(BOOL result, const CString& key);

    // An INI file gives at most 259 bytes, with one pair of enclosing quotes removed.
    virtual CString GetString(const CString& key, const CString& defaultValue);
    // An INI file holds the text in double quotes, so its blanks survive.
    virtual BOOL WriteString(const CString& key, const CString& value);
    virtual int GetInt(const CString& key, int defaultValue);
    virtual BOOL WriteInt(const CString& key, int value);

    virtual CString ReadString(const CString& key, const CString& defaultValue);
    virtual BOOL SaveString(const CString& key, const CString& value);
    virtual int ReadInt(const CString& key, int defaultValue);
    virtual BOOL SaveInt(const CString& key, int value);
    virtual LONG ReadLong(const CString& key, LONG defaultValue);
    virtual BOOL SaveLong(const CString& key, LONG value);
    // Stored as text in "%lf" form; always with '.' as the decimal point.
    virtual double GetDouble(const CString& key, double defaultValue);
    virtual BOOL WriteDouble(const CString& key, double value);
    // Any non-zero stored number is true and comes back unchanged.
    virtual BOOL ReadBool(const CString& key, BOOL defaultValue);
    virtual BOOL SaveBool(const CString& key, BOOL value);
    // Four numbers under the key with "Left", "Top", "Right" and "Bottom"
    // appended; writing stops at the first failure.
    virtual CRect GetRect(const CString& key, const CRect& defaultValue);
    virtual BOOL WriteRect(const CString& key, const CRect& value);
    // Comma-separated; blanks and tabs around the whole text are dropped and
    // so are empty fields.
    virtual CStringVector GetStringList(const CString& key, const CStringVector& defaultValue);
    virtual BOOL WriteStringList(const CString& key, const CStringVector& value);
    virtual IntVector GetIntList(const CString& key, const IntVector& defaultValue);
    virtual BOOL WriteIntList(const CString& key, const IntVector& value);

    CString m_strFileName;
    CString m_strSection;
    BOOL m_bThrowOnWriteFailure;
};
