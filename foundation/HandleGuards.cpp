/*
 * Frees the guarded block when the guard is destroyed, and frees the held library when its holder
 * is destroyed, before each Load and on Free.
 */
#include "foundation/HandleGuards.h"

#include "platform/memory/GlobalMemory.h"
#include "platform/process/DynamicLibrary.h"

CGlobalMemGuard::~CGlobalMemGuard()
{
    GlobalFree(m_block);
}

CDllModule::~CDllModule()
{
    Free();
}

HMODULE CDllModule::Load(const char* path)
{
    Free();
    m_module = LoadLibraryA(path);
    return m_module;
}

BOOL CDllModule::Free()
{
    if (!m_module)
        return 0;
    BOOL result = FreeLibrary(m_module);
    // Cleared so that a later Free or the destructor does nothing more.
    m_module = nullptr;
    return result;
}
