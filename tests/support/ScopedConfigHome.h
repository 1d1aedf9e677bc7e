// Points XDG_CONFIG_HOME at a new empty folder for one test, so the registry
// and relative INI files of that test are its own, then restores it.
#pragma once

#include "support/TestEnvironment.h"

#include <cstdlib>
#include <string>

class CScopedConfigHome
{
public:
    CScopedConfigHome()
        : m_folder(testenv::MakeTempFolder("config"))
    {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        m_previous = previous ? previous : "";
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    ~CScopedConfigHome() { setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1); }
    CScopedConfigHome(const CScopedConfigHome&) = delete;
    CScopedConfigHome& operator=(const CScopedConfigHome&) = delete;

    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_previous;
};
