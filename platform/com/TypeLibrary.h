// A server's type library: its identity and the dispatch interfaces it
// describes. Nothing reads type information here; registering the library
// records it in the registry the way other programs look type libraries and
// interfaces up.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/text/CString.h"

#include <vector>

struct CTypeLibraryInfo
{
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    // The library's name.
    const char* name;
    std::vector<const CDispatchInterface*> interfaces;
};

// The registration script of the library (see Registrar.h): the version key
// under TypeLib\{LIBID} with the library file ("%MODULE%") for win32, and
// each interface under Interface\{IID} with its library and version. The
// library's key goes once it holds no version.
CString BuildTypeLibraryScript(const CTypeLibraryInfo& library);
