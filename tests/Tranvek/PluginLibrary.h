// The plug-in library as the editor meets it: the built module, copied into
// this run's own program folder and loaded by its path, called through its
// exports.
#pragma once

#include "foundation/IniFile.h"
#include "model/PluginInterface.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/text/CString.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

// The built library copied into this run's own program folder with the
// files that ship beside it, so that the settings file beside it is the
// run's own, and loaded once.
class CPluginLibrary
{
public:
    static CPluginLibrary& Get()
    {
        static CPluginLibrary library;
        return library;
    }

    template <typename Function> Function Find(const char* name) const
    {
        return reinterpret_cast<Function>(GetProcAddress(m_module, name));
    }
    HMODULE Module() const { return m_module; }
    const std::string& IniPath() const { return m_iniPath; }

private:
    CPluginLibrary()
    {
        const std::string folder = testenv::RunFolder() + "/program/plugin";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(QUIBEL_TRANVEK_MODULE, folder + "/Tranvek.so");
        const std::filesystem::path shipped = std::filesystem::path(QUIBEL_TRANVEK_MODULE)
                                                  .replace_filename("template_antenna.html");
        std::filesystem::copy_file(shipped, folder + "/template_antenna.html");
        m_iniPath = folder + "/Tranvek.ini";
        m_module = LoadLibraryA((folder + "/Tranvek.so").c_str());
    }

    HMODULE m_module = nullptr;
    std::string m_iniPath;
};

class TranvekLibrary : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, library.Module());
        unlink(library.IniPath().c_str());
    }

    int Import(const char* name, HGLOBAL* block) const
    {
        const auto function = library.Find<ImportFunction>(name);
        return function ? function(block) : -1;
    }

    int Export(const char* name, HGLOBAL block) const
    {
        const auto function = library.Find<ExportFunction>(name);
        return function ? function(block) : -1;
    }

    int Page(const char* name, WindowFunctionRequest* request) const
    {
        const auto function = library.Find<WindowFunction>(name);
        return function ? function(request) : -1;
    }

    CString Setting(const char* key) const
    {
        CIniFile ini(library.IniPath().c_str());
        return ini.ReadString(key, "<missing>");
    }

    void SetSetting(const char* key, const CString& value) const
    {
        CIniFile ini(library.IniPath().c_str());
        ini.SaveString(key, value);
    }

    const CPluginLibrary& library = CPluginLibrary::Get();
};
