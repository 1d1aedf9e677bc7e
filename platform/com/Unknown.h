// The interfaces every COM object and class object offers, with their
// Windows identifiers. Interfaces are plain abstract classes; an object lives
// as long as references to it are held (AddRef, Release), and QueryInterface
// hands out its other interfaces. A pointer to an interface is released
// through that interface, never deleted.
#pragma once

#include "platform/com/Guid.h"

struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown
{
    // With `outer`, the new object is aggregated into it and `iid` must be
    // IID_IUnknown.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    // Keeps the server loaded while locked.
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IUnknown
    = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory
    = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Holds one reference to an interface and releases it when it goes.
template <class Interface> class CComPtr
{
public:
    CComPtr() = default;
    CComPtr(const CComPtr&) = delete;
    CComPtr& operator=(const CComPtr&) = delete;
    ~CComPtr() { Release(); }

    Interface* operator->() const { return p; }
    operator Interface*() const { return p; }
    // For a call that hands out a reference: the held one is released first.
    Interface** operator&()
    {
        Release();
        return &p;
    }
    void Release()
    {
        if (p) {
            Interface* held = p;
            p = nullptr;
            held->Release();
        }
    }

    Interface* p = nullptr;
};
