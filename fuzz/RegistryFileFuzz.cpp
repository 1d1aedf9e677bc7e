// The registry file as the program reads it (the user may edit it), then
// rewritten by a change and read again: every key and value it read comes
// back as it was, and the rewritten file reads cleanly, so that a second
// change writes the same bytes and keeps no copy of unreadable lines.
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A key of the program's own, which the change makes and removes again.
const char kProbeKey[] = "QuibelFuzzProbe";

void AppendHex(std::string& out, const std::string& bytes)
{
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        out += digits;
    }
}

// Every key below `path` with its values, in the registry's own order.
void AppendKey(std::string& out, const CString& path)
{
    out += "[";
    AppendHex(out, path.Str());
    out += "]\n";
    std::vector<RegistryValue> values;
    if (CRegistryStore::EnumValues(path, values) != ERROR_SUCCESS)
        fuzz::Fail("a key that is listed can be read");
    for (const RegistryValue& value : values) {
        AppendHex(out, value.name.Str());
        out += "=" + std::to_string(value.type) + ":";
        AppendHex(out, value.data);
        out += "\n";
    }
    std::vector<CString> names;
    if (CRegistryStore::EnumKeys(path, names) != ERROR_SUCCESS)
        fuzz::Fail("a key that is listed can be read");
    for (const CString& name : names)
        AppendKey(out, path.IsEmpty() ? name : path + "\\" + name);
}

std::string Dump()
{
    std::string out;
    AppendKey(out, CString());
    return out;
}

// A change that leaves every key and value as it was, but rewrites the
// file; false when the registry held the probe key already.
bool Rewrite()
{
    bool rewritten = false;
    const LONG result = CRegistryStore::Transact([&](CRegistryTransaction& registry) -> LONG {
        if (registry.KeyExists(kProbeKey))
            return ERROR_SUCCESS;
        LONG error = registry.CreateKey(kProbeKey);
        if (error == ERROR_SUCCESS)
            error = registry.DeleteKey(kProbeKey, TRUE);
        rewritten = error == ERROR_SUCCESS;
        return error;
    });
    if (result != ERROR_SUCCESS)
        fuzz::Fail("a change to the registry is written");
    return rewritten;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareProcess();
    SetRegistryNoticeHook([](const CString&) {});
    // The registry's folder, made as the program makes it.
    if (CRegistryStore::CreateKey("Software", nullptr) != ERROR_SUCCESS)
        fuzz::Fail("the registry can be written");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = CRegistryStore::GetFilePath();
    const std::string copy = path + ".unreadable";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteRunFile("registry.new", bytes);
    if (rename((fuzz::RunFolder() + "/tmp/registry.new").c_str(), path.c_str()) != 0)
        fuzz::Fail("the registry file can be replaced");
    unlink(copy.c_str());

    const std::string read = Dump();
    if (!Rewrite())
        return 0;
    const std::string rewritten = fuzz::ReadRunFile(path);
    if (Dump() != read)
        fuzz::Fail("every key and value read comes back after a change", bytes);
    unlink(copy.c_str());
    if (!Rewrite())
        fuzz::Fail("a rewritten registry reads without the probe key");
    if (fuzz::ReadRunFile(path) != rewritten)
        fuzz::Fail("a rewritten registry is written again the same", rewritten);
    if (access(copy.c_str(), F_OK) == 0)
        fuzz::Fail("a rewritten registry reads cleanly", rewritten);
    return 0;
}
