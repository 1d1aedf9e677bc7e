/*
 * Keeps the library's settings as one table of texts indexed by IOConfigValue, with each entry's
 * INI key and default beside it in kValues, so that Load and Save walk the same keys in the same
 * order. Load reads every key and then lets Validate repair stored paths that no longer exist.
 * CAutoIOConfig brackets a piece of work with Load and Save on the one instance that Instance
 * returns.
 */
#include "Tranvek/plugin/IOConfig.h"

#include "Tranvek/plugin/TranvekApp.h"
#include "foundation/FileUtils.h"
#include "foundation/IniFile.h"
#include "foundation/PathUtils.h"

namespace {

struct ValueInfo
{
    const char* key;
    const char* defaultValue;
};

// Indexed by IOConfigValue, so the entries follow the enum's order with one entry for each value.
constexpr ValueInfo kValues[IOCONFIG_COUNT] = {
    {"EXPORTFAVORITESDIR", ""},
    {"IMPORTFAVORITESDIR", ""},
    {"EXPORTBOOKMARK4FILE", ""},
    {"IMPORTBOOKMARK4FILE", ""},
    {"EXPORTBOOKMARK6FILE", ""},
    {"IMPORTBOOKMARK6FILE", ""},
    {"EXPORTANTENNAFILE", ""},
    {"ANTENNATEMPLATEFILE", ""},
    {"ANTENNATITLE", "Quibelアンテナ"},
};

// Stored folders: a folder that is gone is emptied.
constexpr IOConfigValue kFolderValues[]
    = {IOCONFIG_EXPORTFAVORITESDIR, IOCONFIG_IMPORTFAVORITESDIR};
// Stored files: a file that is gone falls back to its folder.
constexpr IOConfigValue kFileValues[] = {IOCONFIG_EXPORTBOOKMARK4FILE, IOCONFIG_IMPORTBOOKMARK4FILE,
    IOCONFIG_EXPORTBOOKMARK6FILE, IOCONFIG_IMPORTBOOKMARK6FILE, IOCONFIG_EXPORTANTENNAFILE};

} // namespace

// The defaults are in place before any Load, so GetValue gives them even if the file is never
// read.
CIOConfig::CIOConfig()
{
    for (int i = 0; i < IOCONFIG_COUNT; ++i)
        m_values[i] = kValues[i].defaultValue;
}

CIOConfig& CIOConfig::Instance()
{
    static CIOConfig config;
    return config;
}

CString CIOConfig::GetFilePath()
{
    return GetModuleIniPath(GetTranvekModule(), CString());
}

CString CIOConfig::GetValue(IOConfigValue value) const
{
    return m_values[value];
}

void CIOConfig::SetValue(IOConfigValue value, const CString& text)
{
    m_values[value] = text;
}

void CIOConfig::Load()
{
    CIniFile ini(GetFilePath());
    for (int i = 0; i < IOCONFIG_COUNT; ++i)
        m_values[i] = ini.ReadString(kValues[i].key, kValues[i].defaultValue);
    Validate();
}

void CIOConfig::Save() const
{
    CIniFile ini(GetFilePath());
    for (int i = 0; i < IOCONFIG_COUNT; ++i)
        ini.SaveString(kValues[i].key, m_values[i]);
}

void CIOConfig::Validate()
{
    for (IOConfigValue value : kFolderValues) {
        if (!DirectoryExists(m_values[value]))
            m_values[value].Empty();
    }
    for (IOConfigValue value : kFileValues) {
        CString& path = m_values[value];
        if (FileExists(path))
            continue;
        // If the path names a file that is gone but its folder is still there, the value becomes
        // that folder; if the folder is gone too, the value is emptied.
        const CString folder = GetDirectoryPart(path);
        path = DirectoryExists(folder) ? folder : CString();
    }
    // The template file is never emptied: a missing one is replaced by template_antenna.html in
    // the library's folder. The title is kept as it was read.
    CString& templateFile = m_values[IOCONFIG_ANTENNATEMPLATEFILE];
    if (!FileExists(templateFile))
        templateFile = GetModuleFolderPath(GetTranvekModule()) + "template_antenna.html";
}

CAutoIOConfig::CAutoIOConfig()
{
    CIOConfig::Instance().Load();
}

CAutoIOConfig::~CAutoIOConfig()
{
    try {
        CIOConfig::Instance().Save();
    } catch (...) {
        // A destructor that runs while an error passes must not raise; the
        // settings are kept best effort, like every refused INI write.
    }
}
