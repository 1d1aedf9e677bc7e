/*
 * Runs a per-process table of in-process server libraries and the thread initialization counts
 * that decide when they are freed. CoCreateInstance asks CoGetClassObject for the class factory.
 * That call reads the class's InprocServer32 path under Software\Classes, loads the library once
 * through LoadServer, and calls its DllGetClassObject. Libraries leave the table through
 * DropServer, when the export is missing, or through CoFreeUnusedLibraries. The last thread's
 * CoUninitialize also runs CoFreeUnusedLibraries. All table access holds g_librariesMutex.
 */
#include "platform/com/ComRuntime.h"

#include "platform/errors/WinError.h"
#include "platform/files/FileApi.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// How deeply this thread has nested CoInitialize calls.
thread_local int t_initialized = 0;
// The number of threads whose count is above zero.
std::atomic<int> g_initializedThreads {0};

std::mutex g_librariesMutex;
// The loaded server libraries by their registered path.
std::map<std::string, HMODULE> g_libraries;

const char kClasses[] = "Software\\Classes\\";
// A CurVer names another ProgID; a chain this long is a loop.
constexpr int kLongestCurVerChain = 8;

bool ReadText(const CString& key, const char* name, CString& text)
{
    RegistryValue value;
    // A value of any other type reads as missing.
    if (CRegistryStore::QueryValue(key, name, value) != ERROR_SUCCESS
        || (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
        return false;
    text = value.data;
    return true;
}

CString ClassKey(REFCLSID clsid)
{
    return CString(kClasses) + "CLSID\\" + GuidToString(clsid);
}

// The library's handle, loaded on first use.
HRESULT LoadServer(const CString& path, HMODULE& module)
{
    std::lock_guard<std::mutex> lock(g_librariesMutex);
    auto found = g_libraries.find(path.Str());
    if (found != g_libraries.end()) {
        module = found->second;
        return S_OK;
    }
    // A missing file is told apart from one that fails to load, giving CO_E_DLLNOTFOUND rather
    // than CO_E_ERRORINDLL.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return CO_E_DLLNOTFOUND;
    module = LoadLibraryA(path);
    if (!module)
        return CO_E_ERRORINDLL;
    g_libraries[path.Str()] = module;
    return S_OK;
}

// A library that serves no class is not kept: nothing would ever free it.
void DropServer(const CString& path, HMODULE module)
{
    std::lock_guard<std::mutex> lock(g_librariesMutex);
    auto found = g_libraries.find(path.Str());
    // Only an entry that still maps to this same handle is dropped.
    if (found == g_libraries.end() || found->second != module)
        return;
    g_libraries.erase(found);
    FreeLibrary(module);
}

} // namespace

HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*flags*/)
{
    // The post-increment makes only the first call see 0. It returns S_OK and counts the thread;
    // later calls see 1 or more and return S_FALSE. The flags are ignored.
    if (t_initialized++ > 0)
        return S_FALSE;
    ++g_initializedThreads;
    return S_OK;
}

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    // A call without a matching initialization does nothing, and only the call that brings the
    // count to 0 goes on.
    if (t_initialized == 0 || --t_initialized > 0)
        return;
    if (--g_initializedThreads == 0)
        CoFreeUnusedLibraries();
}

void* CoTaskMemAlloc(SIZE_T size)
{
    // Zero-byte requests ask for 1 byte, so a success is not confused with the null that malloc(0)
    // may give.
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    CString name = Utf16ToCp932(progId);
    // Example: "App.Doc" without a CLSID key but with CurVer "App.Doc.2" makes the next step look
    // up "App.Doc.2\CLSID". At most 8 names are tried, and an empty CurVer ends the loop.
    for (int step = 0; step < kLongestCurVerChain && !name.IsEmpty(); ++step) {
        CString key = CString(kClasses) + name;
        CString text;
        // Once a CLSID key exists, its text decides the result; a malformed GUID does not fall
        // back to CurVer.
        if (ReadText(key + "\\CLSID", "", text))
            return GuidFromString(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
        // A version-independent name without a class of its own stands for
        // its current version.
        if (!ReadText(key + "\\CurVer", "", name))
            break;
    }
    return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    CString text;
    // An empty ProgID counts as unregistered.
    if (!ReadText(ClassKey(clsid) + "\\ProgID", "", text) || text.IsEmpty())
        return REGDB_E_CLASSNOTREG;
    std::u16string wide = Cp932ToUtf16(text.Str());
    // The size includes the terminator: "Ab" takes 3 units, 6 bytes.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    *progId = copy;
    return S_OK;
}

HRESULT CoGetClassObject(
    REFCLSID clsid, DWORD context, void* /*serverInfo*/, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The check is per thread; another thread's initialization does not count.
    if (t_initialized == 0)
        return CO_E_NOTINITIALIZED;
    CString path;
    if (!(context & CLSCTX_INPROC_SERVER)
        || !ReadText(ClassKey(clsid) + "\\InprocServer32", "", path) || path.IsEmpty())
        return REGDB_E_CLASSNOTREG;
    HMODULE module = nullptr;
    if (HRESULT loaded = LoadServer(path, module); FAILED(loaded))
        return loaded;
    auto getClassObject
        = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
    if (!getClassObject) {
        DropServer(path, module);
        return CO_E_ERRORINDLL;
    }
    // The library stays loaded even if this call fails, until CoFreeUnusedLibraries finds it
    // unloadable.
    return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    CComPtr<IClassFactory> factory;
    HRESULT result = CoGetClassObject(
        clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result))
        return result;
    // The factory is used for this one creation only; aggregation rules are left to its
    // CreateInstance.
    return factory->CreateInstance(outer, iid, object);
}

void CoFreeUnusedLibraries()
{
    std::lock_guard<std::mutex> lock(g_librariesMutex);
    // DllCanUnloadNow runs under the lock, so LoadServer and DropServer wait for the whole sweep.
    for (auto it = g_libraries.begin(); it != g_libraries.end();) {
        auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(
            GetProcAddress(it->second, "DllCanUnloadNow"));
        if (canUnloadNow && canUnloadNow() == S_OK) {
            FreeLibrary(it->second);
            // erase returns the next entry, which keeps the loop valid while removing.
            it = g_libraries.erase(it);
        } else {
            ++it;
        }
    }
}
