// Holders that release a global memory block and a loaded library when they
// go out of scope.
#pragma once

#include "platform/WinTypes.h"

class CGlobalMemGuard
{
public:
    explicit CGlobalMemGuard(HGLOBAL block)
        : m_block(block)
    {
    }
    // GlobalFree of the block; a null block is harmless.
    ~CGlobalMemGuard();
    CGlobalMemGuard(const CGlobalMemGuard&) = delete;
    CGlobalMemGuard& operator=(const CGlobalMemGuard&) = delete;

    HGLOBAL Get() const { return m_block; }

private:
    HGLOBAL m_block;
};

class CDllModule
{
public:
    CDllModule() = default;
    ~CDllModule();
    CDllModule(const CDllModule&) = delete;
    CDllModule& operator=(const CDllModule&) = delete;

    // Frees a library it holds first; the new handle, null when it cannot be
    // loaded.
    HMODULE Load(const char* path);
    // FreeLibrary's result when a library is held, else 0.
    BOOL Free();
    HMODULE Get() const { return m_module; }

private:
    HMODULE m_module = nullptr;
};
