// What the settings tests write and what they watch for: a text value of
// the registry, the notices the settings store gives the user, and what a
// user does as a notice says.
#pragma once

#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"

#include <cstdio>
#include <cstdlib>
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

// Takes a kept settings file (`kept`) back under its name (`file`) as the
// notice about it says: runs the command the notice quotes, then gives the
// copy its name back where the notice says to do that after it.
inline bool TakeBackAsTold(const CString& notice, const std::string& kept, const std::string& file)
{
    const CString open = "「";
    const CString close = "」";
    const int start = notice.Find(open);
    const int end = start < 0 ? -1 : notice.Find(close, start);
    if (end < 0)
        return false;
    const CString command = notice.Mid(start + open.GetLength(), end - start - open.GetLength());
    if (std::system(ToFileSystemPath(command.GetString()).c_str()) != 0)
        return false;
    return notice.Find("元の名前に戻す") < 0 || std::rename(kept.c_str(), file.c_str()) == 0;
}

} // namespace testenv
