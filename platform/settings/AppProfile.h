// The class library's profile functions of the application object: values
// below HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section> of
// the per-user registry. One object exists per process (AfxGetAppProfile), so
// the settings can be read and written before any window exists; the
// application object uses it for its own profile calls.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <mutex>
#include <vector>

class CAppProfile
{
public:
    // As in the class library, setting the registry key also sets the profile
    // name to the application's name; the application may set another after.
    void SetRegistryKey(const char* registryKey);
    void SetProfileName(const char* profileName);
    void SetAppName(const char* appName);
    CString GetRegistryKey() const;
    CString GetProfileName() const;
    // Software\<registry key>\<profile name>, relative to HKEY_CURRENT_USER;
    // empty while no registry key is set.
    CString GetAppRegistryPath() const;

    // Reads give the default when the value is missing or of another type,
    // and while no registry key is set; writes then fail.
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    CString GetProfileString(
        const char* section, const char* entry, const char* defaultValue = nullptr) const;
    // A null entry deletes the section with everything in it; a null value
    // deletes the entry.
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    // The class library's form: *data is allocated with new[] and owned by the
    // caller; FALSE (and *data null) when the value is missing.
    BOOL GetProfileBinary(const char* section, const char* entry, BYTE** data, UINT* bytes) const;
    BOOL GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>& data) const;
    BOOL WriteProfileBinary(const char* section, const char* entry, const BYTE* data, UINT bytes);

private:
    CString SectionPath(const char* section) const;

    mutable std::mutex m_mutex;
    CString m_registryKey;
    CString m_profileName;
    CString m_appName;
};

CAppProfile& AfxGetAppProfile();
