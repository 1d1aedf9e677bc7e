// The automation object "QuibelServer.API": its interface IAPI, which pages
// of the browser's context menu call from script, and the class API behind
// it, which hands the page to a running editor.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"
#include "platform/com/TypeLibrary.h"

inline constexpr GUID LIBID_QUIBELSERVERLib
    = {0xBEC9E99F, 0x67F5, 0x4F33, {0x97, 0xD5, 0xA5, 0xD9, 0x27, 0xDC, 0x66, 0xFF}};
inline constexpr CLSID CLSID_API
    = {0x76F91443, 0xE5E1, 0x4578, {0x9D, 0xCB, 0x63, 0x8D, 0x09, 0xC5, 0xCD, 0x03}};
inline constexpr IID IID_IAPI
    = {0x6D5A59F5, 0xC140, 0x4792, {0x96, 0x20, 0x10, 0x1D, 0x10, 0x24, 0x6A, 0x58}};

constexpr DISPID DISPID_ADDOBJECT = 1;
constexpr DISPID DISPID_SAVEOBJECT = 2;

// A dual interface: these two methods follow IDispatch's in its slots.
struct IAPI : IDispatch
{
    virtual HRESULT AddObject(BSTR bstrTitle, BSTR bstrURL) = 0;
    virtual HRESULT SaveObject(BSTR bstrTitle, BSTR bstrURL, BSTR bstrContent) = 0;

protected:
    ~IAPI() = default;
};

// Keeps nothing between calls: each call is one request to an editor.
class CAPI : public IDispatchImpl<CAPI, IAPI>
{
public:
    static CComModule& Module();
    static const CDispatchInterface& Describe();
    static const CTypeLibraryInfo& TypeLibrary();

    void* FindInterface(REFIID iid);
    HRESULT CallMethod(DISPID id, const std::vector<CComVariant>& arguments);

    // Both return S_OK whatever became of the request.
    HRESULT AddObject(BSTR bstrTitle, BSTR bstrURL) override;
    HRESULT SaveObject(BSTR bstrTitle, BSTR bstrURL, BSTR bstrContent) override;
};
