// A file of the program's conf folder (beside the test program) for one
// test: written when made, removed with the folder when it goes. The test
// asserts first that no such file exists: it never overwrites a real one.
#pragma once

#include "support/TestEnvironment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

class CScopedConfFile
{
public:
    CScopedConfFile(std::string folder, std::string file, const std::string& bytes)
        : m_folder(std::move(folder))
        , m_file(std::move(file))
    {
        mkdir(m_folder.c_str(), 0700);
        testenv::WriteFileBytes(m_file, bytes);
    }
    ~CScopedConfFile()
    {
        unlink(m_file.c_str());
        rmdir(m_folder.c_str());
    }
    CScopedConfFile(const CScopedConfFile&) = delete;
    CScopedConfFile& operator=(const CScopedConfFile&) = delete;

private:
    std::string m_folder;
    std::string m_file;
};
