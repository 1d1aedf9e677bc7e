// Creating objects of registered in-process servers: a class is found by its
// ProgID (following CurVer to the current version) or CLSID in the
// registry's classes, its library (InprocServer32) is loaded, and its
// DllGetClassObject makes the class object. Libraries stay loaded until
// CoFreeUnusedLibraries finds that their DllCanUnloadNow allows it, or the
// last CoUninitialize of the process.
#pragma once

#include "platform/com/Unknown.h"

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// The exports of an in-process server library.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllInstallFunction = HRESULT (*)(BOOL install, LPCOLESTR commandLine);

// S_OK for the thread's first call, S_FALSE for each further one; each
// success is matched by a CoUninitialize.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

// Memory handed between a server and its caller.
void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* memory);

// CO_E_CLASSSTRING when the name is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// The class's ProgID, to be freed with CoTaskMemFree; REGDB_E_CLASSNOTREG
// when it has none.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

// Before CoInitialize: CO_E_NOTINITIALIZED. A class without a registered
// library: REGDB_E_CLASSNOTREG; a library that is missing: CO_E_DLLNOTFOUND;
// one that does not load or lacks DllGetClassObject: CO_E_ERRORINDLL.
HRESULT CoGetClassObject(
    REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Frees the loaded server libraries whose DllCanUnloadNow gives S_OK.
void CoFreeUnusedLibraries();
