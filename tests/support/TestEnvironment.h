// The folder of the running test program and the fresh per-run folders that
// the test main creates.
#pragma once

#include <cstdint>
#include <string>

namespace testenv {

// The fresh folder of this run (holds home/, config/, runtime/ and tmp/).
const std::string& RunFolder();
// A new empty folder inside the run folder's tmp/, named after `hint`.
std::string MakeTempFolder(const std::string& hint);
// Writes a file with the given bytes; creates no folders.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The same, with the file's modification (and access) time set to `modified`
// seconds since 1970.
void WriteFileBytesAt(const std::string& path, const std::string& bytes, std::int64_t modified);
std::string ReadFileBytes(const std::string& path);

} // namespace testenv
