/*
 * Implements the automation object whose two methods hand a page's title, URL and content to a
 * running editor. Module, Describe and TypeLibrary each build one static description the first
 * time they are called. CallMethod maps a dispatch id and its arguments onto AddObject or
 * SaveObject. Both of those forward to SendEditorRequest with their copy-data code.
 */
#include "QuibelServer/API.h"

#include "QuibelServer/SendEditorRequest.h"
#include "shell/link/EditorRequest.h"

CComModule& CAPI::Module()
{
    static CComModule module;
    return module;
}

const CDispatchInterface& CAPI::Describe()
{
    // Argument types are listed in call order. CallMethod reads `arguments` by these positions.
    static const CDispatchInterface face(IID_IAPI, "IAPI",
        {
            {u"AddObject", DISPID_ADDOBJECT, {VT_BSTR, VT_BSTR}},
            {u"SaveObject", DISPID_SAVEOBJECT, {VT_BSTR, VT_BSTR, VT_BSTR}},
        });
    return face;
}

const CTypeLibraryInfo& CAPI::TypeLibrary()
{
    static const CTypeLibraryInfo library {
        LIBID_QUIBELSERVERLib, 1, 0, "QUIBELSERVERLib", {&Describe()}};
    return library;
}

void* CAPI::FindInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)
        || IsEqualIID(iid, IID_IAPI))
        return static_cast<IAPI*>(this);
    return nullptr;
}

HRESULT CAPI::CallMethod(DISPID id, const std::vector<CComVariant>& arguments)
{
    // Any id other than DISPID_ADDOBJECT is handled as SaveObject.
    if (id == DISPID_ADDOBJECT)
        return AddObject(arguments[0].bstrVal, arguments[1].bstrVal);
    return SaveObject(arguments[0].bstrVal, arguments[1].bstrVal, arguments[2].bstrVal);
}

HRESULT CAPI::AddObject(BSTR bstrTitle, BSTR bstrURL)
{
    // AddObject has no content, so the option is null. The result of SendEditorRequest is dropped.
    SendEditorRequest(COPYDATA_ADDOBJECT, bstrTitle, bstrURL, nullptr);
    return S_OK;
}

HRESULT CAPI::SaveObject(BSTR bstrTitle, BSTR bstrURL, BSTR bstrContent)
{
    SendEditorRequest(COPYDATA_SAVEOBJECT, bstrTitle, bstrURL, bstrContent);
    return S_OK;
}
