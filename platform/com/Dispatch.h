// IDispatch, by which scripts call an object's methods by name or number,
// and the description of a dual interface's methods that stands in for its
// type library: the callers' names and numbers (DISPIDs), the parameters'
// types, and the checks and conversions every call goes through.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <vector>

using DISPID = LONG;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// The arguments of a call, the last one first, as on Windows.
struct DISPPARAMS
{
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

// No object of this layer hands out type information.
struct ITypeInfo;

struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids)
        = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
        VARIANT* result, EXCEPINFO* exception, UINT* argumentError)
        = 0;

protected:
    ~IDispatch() = default;
};

inline constexpr IID IID_IDispatch
    = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// One method of a dispatch interface: its name, number and parameter types
// (VT_BSTR or VT_I4), in declaration order.
struct DispatchMethod
{
    const char16_t* name;
    DISPID id;
    std::vector<VARTYPE> parameters;
};

class CDispatchInterface
{
public:
    CDispatchInterface(const IID& iid, const char* name, std::vector<DispatchMethod> methods);

    const IID& GetIID() const { return m_iid; }
    const char* GetName() const { return m_name; }
    const std::vector<DispatchMethod>& GetMethods() const { return m_methods; }

    // The number of the method named by names[0] (ASCII letters match
    // without case). Names of parameters are not known: any further name
    // gets DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    // Checks a call of method `id` and converts its arguments to the
    // parameters' types, in declaration order. Named arguments are refused
    // (DISP_E_NONAMEDARGS); a wrong count gives DISP_E_BADPARAMCOUNT; an
    // argument that does not convert gives its error with its position in
    // `argumentError` (the Windows order: 0 is the last argument).
    HRESULT PrepareCall(DISPID id, WORD flags, const DISPPARAMS* parameters,
        std::vector<CComVariant>& arguments, UINT* argumentError,
        const DispatchMethod** method) const;

private:
    const DispatchMethod* Find(DISPID id) const;

    IID m_iid;
    const char* m_name;
    std::vector<DispatchMethod> m_methods;
};

// IDispatch for a dual interface: `T` (the object class, derived from this)
// gives its description as `static const CDispatchInterface& Describe()` and
// runs a checked call in `HRESULT CallMethod(DISPID id, const
// std::vector<CComVariant>& arguments)`.
template <class T, class Interface> class IDispatchImpl : public Interface
{
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(
        REFIID iid, LPOLESTR* names, UINT count, LCID /*locale*/, DISPID* ids) override
    {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        return T::Describe().GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID iid, LCID /*locale*/, WORD flags, DISPPARAMS* parameters,
        VARIANT* result, EXCEPINFO* /*exception*/, UINT* argumentError) override
    {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        std::vector<CComVariant> arguments;
        const DispatchMethod* method = nullptr;
        HRESULT checked
            = T::Describe().PrepareCall(id, flags, parameters, arguments, argumentError, &method);
        if (FAILED(checked))
            return checked;
        // The methods return nothing but their result code.
        if (result)
            VariantInit(result);
        return static_cast<T*>(this)->CallMethod(method->id, arguments);
    }
};
