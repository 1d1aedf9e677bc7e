// Internal to the platform library: the one table of module handles, shared
// by GetModuleHandle and LoadLibrary so that one library has one handle and
// GetModuleFileName works on either.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>

// A loaded object of the process: its load base and the name the dynamic
// linker knows it by; the program has the empty name.
struct LoadedModule
{
    std::uintptr_t base = 0;
    std::string name;
};

HMODULE ModuleHandleFor(const LoadedModule& module);
// FALSE for a handle that names no module, or one that is no longer loaded.
bool ModuleFor(HMODULE handle, LoadedModule& module);
