// For one test, the per-user folder of the messages between processes is
// taken by someone else: XDG_RUNTIME_DIR and XDG_CACHE_HOME point at fresh
// folders, and the shared name there is another user's folder (open to all
// when the tests do not run as root). The fallback in the cache folder can
// be taken too, by a link. Both variables are restored at the end.
#pragma once

#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace testenv {

class CPlantedIpcFolder
{
public:
    CPlantedIpcFolder()
        : m_runtime(MakeTempFolder("runtime"))
        , m_cache(MakeTempFolder("cache"))
    {
        Save("XDG_RUNTIME_DIR", m_savedRuntime);
        Save("XDG_CACHE_HOME", m_savedCache);
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        setenv("XDG_CACHE_HOME", m_cache.c_str(), 1);
        const std::string planted = m_runtime + "/Dorvane";
        mkdir(planted.c_str(), 0777);
        chmod(planted.c_str(), 0777);
        if (geteuid() == 0)
            m_planted
                = chown(planted.c_str(), 65534, 65534) == 0 && chmod(planted.c_str(), 0700) == 0;
        else
            m_planted = true;
    }
    ~CPlantedIpcFolder()
    {
        setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        setenv("XDG_CACHE_HOME", m_savedCache.c_str(), 1);
    }
    CPlantedIpcFolder(const CPlantedIpcFolder&) = delete;
    CPlantedIpcFolder& operator=(const CPlantedIpcFolder&) = delete;

    bool Planted() const { return m_planted; }
    // Where this user's processes meet instead.
    std::string Fallback() const
    {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        return m_cache + "/Dorvane/ipc-" + host;
    }
    // The fallback is taken as well: a link (to a folder of this user) in
    // place of whatever was there.
    bool PlantFallback() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(Fallback(), ignored);
        std::filesystem::create_directories(m_cache + "/Dorvane", ignored);
        return symlink(MakeTempFolder("elsewhere").c_str(), Fallback().c_str()) == 0;
    }

private:
    static void Save(const char* name, std::string& saved)
    {
        const char* value = std::getenv(name);
        saved = value ? value : "";
    }

    std::string m_runtime;
    std::string m_cache;
    std::string m_savedRuntime;
    std::string m_savedCache;
    bool m_planted = false;
};

} // namespace testenv
