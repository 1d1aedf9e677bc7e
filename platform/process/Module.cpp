/*
 * Maps the program and its shared libraries to small handle values through one process-wide table,
 * and maps handles back. Names and addresses are resolved by walking the dynamic linker's list of
 * loaded objects with dl_iterate_phdr, and the first object reported is taken as the program.
 * ModuleHandleFor adds an object to the table once, keyed by base and name. ModuleFor turns a
 * handle back into its object only while the linker still lists that object. GetModuleFileNameA
 * then reports /proc/self/exe for the program, or the resolved path for a library.
 */
#include "platform/process/Module.h"

#include "platform/errors/ErrorText.h"
#include "platform/process/ModuleTable.h"
#include "platform/text/CodePage.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using LoadedObject = LoadedModule;

// State passed through dl_iterate_phdr's void pointer: the address sought, whether an object
// contains it and which, and whether the next callback is the first one, which is the program.
struct AddressQuery
{
    std::uintptr_t address;
    bool found = false;
    bool first = true;
    LoadedObject object;
};

// Callback for one loaded object. A segment's run-time start is the load base plus its virtual
// address, and only loadable segments count. Returning 1 stops the walk at the match; returning 0
// moves on to the next object.
int FindContaining(struct dl_phdr_info* info, size_t, void* data)
{
    auto* query = static_cast<AddressQuery*>(data);
    bool isProgram = query->first;
    query->first = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (query->address >= start && query->address < start + header.p_memsz) {
            query->found = true;
            query->object.base = info->dlpi_addr;
            // The program is stored with the empty name, so it maps to table index 0, the same as
            // GetModuleHandleA(nullptr).
            query->object.name
                = isProgram ? std::string() : std::string(info->dlpi_name ? info->dlpi_name : "");
            return 1;
        }
    }
    return 0;
}

struct ListQuery
{
    bool first = true;
    std::vector<LoadedObject> objects;
};

// Collects every loaded object except the vDSO. The program, reported first, keeps the empty name
// whatever the linker calls it.
int ListObjects(struct dl_phdr_info* info, size_t, void* data)
{
    auto* query = static_cast<ListQuery*>(data);
    LoadedObject object;
    object.base = info->dlpi_addr;
    if (!query->first)
        object.name = info->dlpi_name ? info->dlpi_name : "";
    bool skip = !query->first && object.name.empty(); // the vDSO
    query->first = false;
    if (!skip)
        query->objects.push_back(object);
    return 0;
}

std::vector<LoadedObject> LoadedObjects()
{
    ListQuery query;
    dl_iterate_phdr(ListObjects, &query);
    return query.objects;
}

// Handles are small numbers spaced apart, far from any address.
constexpr std::uintptr_t kHandleBase = 0x4D000;
// A handle is kHandleBase + index * kHandleStep, so index 2 gives 0x4D020; ModuleFor inverts this
// and refuses values off that grid.
constexpr std::uintptr_t kHandleStep = 0x10;

std::mutex g_mutex;
// Entries are only ever appended, so an index stays valid for the life of the process. A library
// loaded again at another base gets a new entry.
std::vector<LoadedObject> g_modules; // index 0 is the program

} // namespace

// Index 0 is reserved for the program on first use. A named object gets the index of an entry with
// the same base and name, or a new entry at the end, so equal objects always give the same handle.
HMODULE ModuleHandleFor(const LoadedObject& object)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_modules.empty())
        g_modules.push_back(LoadedObject {});
    std::size_t index = 0;
    if (!object.name.empty()) {
        for (index = 1; index < g_modules.size(); ++index) {
            if (g_modules[index].base == object.base && g_modules[index].name == object.name)
                break;
        }
        if (index == g_modules.size())
            g_modules.push_back(object);
    }
    return reinterpret_cast<HMODULE>(kHandleBase + index * kHandleStep);
}

// Checks that the handle lies on the grid and inside the table, then copies the entry out under
// the lock. Outside the lock it confirms that a library is still loaded, so the handle of an
// unloaded library is refused.
bool ModuleFor(HMODULE module, LoadedObject& object)
{
    auto value = reinterpret_cast<std::uintptr_t>(module);
    if (value < kHandleBase || (value - kHandleBase) % kHandleStep != 0)
        return false;
    std::size_t index = (value - kHandleBase) / kHandleStep;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (index >= g_modules.size())
            return false;
        object = g_modules[index];
    }
    // The program cannot be unloaded, so its entry needs no check.
    if (index == 0)
        return true;
    for (const LoadedObject& loaded : LoadedObjects()) {
        if (loaded.base == object.base && loaded.name == object.name)
            return true;
    }
    return false;
}

namespace {

std::string ProgramPath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the returned length sizes the string; a failure gives the
    // empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string LibraryPath(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    // A relative name is resolved against the current directory; if that fails, the name is kept
    // as it stands.
    char* resolved = realpath(name.c_str(), nullptr);
    if (!resolved)
        return name;
    std::string path = resolved;
    std::free(resolved);
    return path;
}

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (!moduleName)
        return ModuleHandleFor(LoadedObject {});
    // The name is compared in file-system form with the linker's name, with its resolved path and
    // with its last path part, so a bare file name also matches.
    std::string wanted = ToFileSystemPath(moduleName);
    for (const LoadedObject& object : LoadedObjects()) {
        if (object.name.empty())
            continue;
        if (object.name == wanted || LibraryPath(object.name) == wanted
            || BaseName(object.name) == wanted)
            return ModuleHandleFor(object);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleNameOrAddress, HMODULE* module)
{
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    // Without the address flag the argument is a name, and the other flags have no effect here.
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
        *module = GetModuleHandleA(moduleNameOrAddress);
        return *module ? TRUE : FALSE;
    }
    AddressQuery query;
    query.address = reinterpret_cast<std::uintptr_t>(moduleNameOrAddress);
    dl_iterate_phdr(FindContaining, &query);
    if (!query.found) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    *module = ModuleHandleFor(query.object);
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    LoadedObject object;
    if (!module)
        module = GetModuleHandleA(nullptr);
    if (!ModuleFor(module, object)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // A library's linker name may be relative, so it is resolved before it is converted back to
    // the program's code page.
    std::string path = object.name.empty() ? ProgramPath() : LibraryPath(object.name);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    CString text = FromFileSystemPath(path);
    // The buffer is checked only after the path is known, so a missing module reports
    // ERROR_MOD_NOT_FOUND even when no buffer is given.
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD length = static_cast<DWORD>(text.GetLength());
    // Example: for a 20-byte path, size 10 copies 9 bytes, puts the zero at index 9 and returns
    // 10; size 21 or more copies the text with its zero and returns 20.
    if (length + 1 > size) {
        std::memcpy(fileName, text.GetString(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, text.GetString(), length + 1);
    return length;
}
