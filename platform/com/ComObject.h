// The object and class-object templates of a COM server library. A class
// `T` of the server derives from its interfaces and gives:
//   static CComModule& Module();          the library's lock count
//   void* FindInterface(REFIID iid);      the interface asked for (IID_IUnknown
//                                         included), or null
// and stays abstract in IUnknown; these templates add the reference counting,
// standalone (CComObject) or aggregated into an outer object (CComAggObject),
// and the class factory that makes either.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>
#include <new>

// A server library's lock count: every live object and class object and
// every LockServer(TRUE) holds one; the library may be unloaded at 0.
class CComModule
{
public:
    LONG Lock() { return ++m_locks; }
    LONG Unlock() { return --m_locks; }
    LONG GetLockCount() const { return m_locks; }
    HRESULT DllCanUnloadNow() const { return m_locks == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<LONG> m_locks {0};
};

// The reference count of an object that deletes itself at 0, as its
// AddRef and Release give it.
template <class Derived> class CComReferenceCount
{
protected:
    ULONG AddReference() { return ++m_references; }
    ULONG ReleaseReference()
    {
        ULONG left = --m_references;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> m_references {0};
};

// A standalone object with its own reference count.
template <class T> class CComObject final : public T, public CComReferenceCount<CComObject<T>>
{
public:
    CComObject() { T::Module().Lock(); }
    ~CComObject() { T::Module().Unlock(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = T::FindInterface(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return this->AddReference(); }
    ULONG Release() override { return this->ReleaseReference(); }
};

// The inner part of an aggregated object: its interfaces answer for the
// outer object, whose reference count they use.
template <class T> class CComContainedObject final : public T
{
public:
    explicit CComContainedObject(IUnknown* outer)
        : m_outer(outer)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_outer->QueryInterface(iid, object);
    }
    ULONG AddRef() override { return m_outer->AddRef(); }
    ULONG Release() override { return m_outer->Release(); }

private:
    IUnknown* m_outer;
};

// An aggregated object: this IUnknown is the one only the outer object holds
// (it counts the outer object's own references); every other interface is
// the contained object's.
template <class T>
class CComAggObject final : public IUnknown, public CComReferenceCount<CComAggObject<T>>
{
public:
    explicit CComAggObject(IUnknown* outer)
        : m_contained(outer)
    {
        T::Module().Lock();
    }
    ~CComAggObject() { T::Module().Unlock(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *object = m_contained.FindInterface(iid);
        if (!*object)
            return E_NOINTERFACE;
        m_contained.AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return this->AddReference(); }
    ULONG Release() override { return this->ReleaseReference(); }

private:
    CComContainedObject<T> m_contained;
};

// The class object that makes objects of `T`.
template <class T>
class CComClassFactory final : public IClassFactory, public CComReferenceCount<CComClassFactory<T>>
{
public:
    CComClassFactory() { T::Module().Lock(); }
    ~CComClassFactory() { T::Module().Unlock(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return this->AddReference(); }
    ULONG Release() override { return this->ReleaseReference(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // An aggregated object is reached only through its outer object.
        if (outer && !IsEqualIID(iid, IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        IUnknown* made = outer ? static_cast<IUnknown*>(new (std::nothrow) CComAggObject<T>(outer))
                               : static_cast<IUnknown*>(new (std::nothrow) CComObject<T>());
        if (!made)
            return E_OUTOFMEMORY;
        // Held during the question, so an object that answers no is freed.
        made->AddRef();
        HRESULT result = made->QueryInterface(iid, object);
        made->Release();
        return result;
    }
    HRESULT LockServer(BOOL lock) override
    {
        if (lock)
            T::Module().Lock();
        else
            T::Module().Unlock();
        return S_OK;
    }
};

// DllGetClassObject of a library serving one class.
template <class T>
HRESULT GetClassObject(REFCLSID wanted, REFCLSID served, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(wanted, served))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) CComClassFactory<T>();
    if (!factory)
        return E_OUTOFMEMORY;
    factory->AddRef();
    HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}
