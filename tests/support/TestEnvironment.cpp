/*
 * File helpers for tests, built on the run folder that the test main stores in g_runFolder before
 * any test runs. Temp folder names take a process-wide atomic counter, so the same hint never
 * repeats within a run. Failed writes throw std::runtime_error.
 */
#include "support/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/time.h>

namespace testenv {

std::string g_runFolder;

const std::string& RunFolder()
{
    return g_runFolder;
}

std::string MakeTempFolder(const std::string& hint)
{
    static std::atomic<int> counter{0};
    std::string path = g_runFolder + "/tmp/" + hint + "." + std::to_string(counter++);
    // mkdir creates no parent folders and fails on a name that already exists; either failure
    // throws.
    if (mkdir(path.c_str(), 0700) != 0)
        throw std::runtime_error("cannot create " + path);
    return path;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteFileBytesAt(const std::string& path, const std::string& bytes, std::int64_t modified)
{
    WriteFileBytes(path, bytes);
    const timeval times[2]
        = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
    if (utimes(path.c_str(), times) != 0)
        throw std::runtime_error("cannot set the time of " + path);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A missing or unreadable file gives an empty string, not an error.
    s << in.rdbuf();
    return s.str();
}

} // namespace testenv
