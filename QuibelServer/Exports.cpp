// The exports of the server library: the class object of "QuibelServer.API"
// and its registration.
#include "QuibelServer/API.h"
#include "foundation/FileUtils.h"
#include "platform/com/Registrar.h"
#include "platform/process/Module.h"

#define QUIBEL_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The keys of the class and its names; %MODULE% is the library's own path.
const char kRegistryScript[] = R"(
HKCR
{
    QuibelServer.API.1 = s 'API Class'
    {
        CLSID = s '{76F91443-E5E1-4578-9DCB-638D09C5CD03}'
    }
    QuibelServer.API = s 'API Class'
    {
        CLSID = s '{76F91443-E5E1-4578-9DCB-638D09C5CD03}'
        CurVer = s 'QuibelServer.API.1'
    }
    NoRemove CLSID
    {
        ForceRemove {76F91443-E5E1-4578-9DCB-638D09C5CD03} = s 'API Class'
        {
            ProgID = s 'QuibelServer.API.1'
            VersionIndependentProgID = s 'QuibelServer.API'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'TypeLib' = s '{BEC9E99F-67F5-4F33-97D5-A5D927DC66FF}'
        }
    }
}
)";

// The class's keys and the type library's, written or removed together.
HRESULT UpdateRegistry(bool doRegister)
{
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&UpdateRegistry), &module);
    CString path = module ? GetModuleFilePath(module) : CString();
    // A path longer than the buffer it is read into comes back cut short and
    // names some other file, which must not be registered as this library.
    if (path.IsEmpty() || GetModuleHandleA(path) != module)
        return E_UNEXPECTED;
    return UpdateRegistryFromScripts({kRegistryScript, BuildTypeLibraryScript(CAPI::TypeLibrary())},
        {{"MODULE", path}}, doRegister);
}

} // namespace

QUIBEL_SERVER_EXPORT HRESULT DllCanUnloadNow()
{
    return CAPI::Module().DllCanUnloadNow();
}

QUIBEL_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return GetClassObject<CAPI>(clsid, CLSID_API, iid, object);
}

QUIBEL_SERVER_EXPORT HRESULT DllRegisterServer()
{
    return UpdateRegistry(true);
}

QUIBEL_SERVER_EXPORT HRESULT DllUnregisterServer()
{
    return UpdateRegistry(false);
}

// "user" asks for a registration of the current user only. HKEY_CLASSES_ROOT
// is the current user's own classes key here, so both forms write the same
// keys. A failed registration changes nothing; the unregistration that
// follows it, as on Windows, removes an earlier registration too.
QUIBEL_SERVER_EXPORT HRESULT DllInstall(BOOL install, LPCOLESTR /*commandLine*/)
{
    if (!install)
        return DllUnregisterServer();
    HRESULT result = DllRegisterServer();
    if (FAILED(result))
        DllUnregisterServer();
    return result;
}
