/*
 * Resolves dispatch calls against a fixed method table. GetIDsOfNames matches a method name
 * without ASCII case, and PrepareCall finds the method by number, checks the call's shape and
 * converts each argument. The block's reversed order becomes declaration order in the process.
 */
#include "platform/com/Dispatch.h"

#include <utility>

namespace {

char16_t LowerAscii(char16_t c)
{
    // Only A to Z are folded; every other character must match exactly.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameName(const char16_t* a, const char16_t* b)
{
    for (; *a && *b; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    }
    // Equal only if both names ended together: "Add" against "AddItem" ends with 0 against 'I'.
    return *a == *b;
}

} // namespace

CDispatchInterface::CDispatchInterface(
    const IID& iid, const char* name, std::vector<DispatchMethod> methods)
    : m_iid(iid)
    , m_name(name)
    , m_methods(std::move(methods))
{
}

const DispatchMethod* CDispatchInterface::Find(DISPID id) const
{
    for (const DispatchMethod& method : m_methods) {
        if (method.id == id)
            return &method;
    }
    return nullptr;
}

HRESULT CDispatchInterface::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // Every id is set before the null-name check, so even that failure leaves defined values.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (!names[0])
        return E_INVALIDARG;
    for (const DispatchMethod& method : m_methods) {
        if (SameName(method.name, names[0])) {
            ids[0] = method.id;
            // With extra names, which would be parameter names, ids[0] is still filled but the
            // call fails.
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT CDispatchInterface::PrepareCall(DISPID id, WORD flags, const DISPPARAMS* parameters,
    std::vector<CComVariant>& arguments, UINT* argumentError, const DispatchMethod** method) const
{
    const DispatchMethod* found = Find(id);
    // Only the method bit is tested, so a property get alone is refused while one combined with
    // DISPATCH_METHOD passes.
    if (!found || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!parameters || (parameters->cArgs && !parameters->rgvarg))
        return E_INVALIDARG;
    if (parameters->cNamedArgs)
        return DISP_E_NONAMEDARGS;
    if (parameters->cArgs != found->parameters.size())
        return DISP_E_BADPARAMCOUNT;
    arguments.assign(found->parameters.size(), CComVariant());
    for (UINT i = 0; i < parameters->cArgs; ++i) {
        // The first parameter is the last argument of the block.
        UINT position = parameters->cArgs - 1 - i;
        HRESULT converted = VariantChangeType(
            &arguments[i], &parameters->rgvarg[position], 0, found->parameters[i]);
        if (FAILED(converted)) {
            if (argumentError)
                *argumentError = position;
            // On failure the caller gets no partly converted arguments, and `method` is left
            // unset.
            arguments.clear();
            return converted;
        }
    }
    *method = found;
    return S_OK;
}
