// What the settings tests write and what they watch for: a text value of
// the registry, and the notices the settings store gives the user.
#pragma once

#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"

#include <string>
#include <vector>

namespace testenv {

inline RegistryValue RegistryText(const char* name, const std::string& text)
{
    RegistryValue value;
    value.name = name;
    value.type = REG_SZ;
    value.data = text;
    return value;
}

// The notices of the settings store while this lives.
class CSettingsNotices
{
public:
    CSettingsNotices()
        : m_previous(SetRegistryNoticeHook([this](const CString& text) { texts.push_back(text); }))
    {
    }
    ~CSettingsNotices() { SetRegistryNoticeHook(m_previous); }
    CSettingsNotices(const CSettingsNotices&) = delete;
    CSettingsNotices& operator=(const CSettingsNotices&) = delete;

    // How many notices name the path (a file-system path) and hold the words.
    std::size_t Naming(const std::string& path, const char* words) const
    {
        std::size_t count = 0;
        for (const CString& text : texts)
            count += text.Find(FromFileSystemPath(path)) >= 0 && text.Find(words) >= 0;
        return count;
    }

    std::vector<CString> texts;

private:
    RegistryNoticeHook m_previous;
};

} // namespace testenv
