// Registration scripts: the text form in which a COM server describes the
// registry keys it adds, applied to our registry when the server is
// registered and undone when it is unregistered.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'API Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Tokens are separated by blanks; a quoted token ('...', with '' for a quote)
// may hold blanks. The roots are HKCR (HKEY_CLASSES_ROOT) and HKCU
// (HKEY_CURRENT_USER). A key may carry a default value ("= s 'text'" or
// "= d 123") and named values ("val Name = s 'text'"). Registering creates
// every key and sets its values; a ForceRemove key is first deleted whole; a
// Delete key is only deleted. Unregistering deletes a ForceRemove key whole,
// never deletes a NoRemove key (only looks inside it), and deletes any other
// key's named values and then the key itself when no sub-key is left in it.
// "%NAME%" in a token is replaced by the replacement's text after the script
// is read, so a replacement can never change the script's structure; "%%" is
// a percent sign. Keys nest at most 32 levels below their root.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/text/CString.h"

#include <memory>
#include <utility>
#include <vector>

class CRegistryTransaction;

using RegistrarReplacements = std::vector<std::pair<CString, CString>>;

class CRegistryScript
{
public:
    CRegistryScript();
    ~CRegistryScript();
    CRegistryScript(CRegistryScript&&) noexcept;
    CRegistryScript& operator=(CRegistryScript&&) noexcept;

    // False, with the reason in `error`, for a script this reader does not
    // understand or a replacement it is not given.
    bool Parse(const char* text, const RegistrarReplacements& replacements, CString* error);

    // The Windows error of the first registry call that failed; the
    // transaction is then to be abandoned.
    LONG Register(CRegistryTransaction& registry) const;
    LONG Unregister(CRegistryTransaction& registry) const;

private:
    struct Root;
    std::vector<Root> m_roots;
};

// Parses the scripts and registers or unregisters all of them in one change
// of the registry: either every key and value is written (or removed) or
// none is. E_INVALIDARG for a script that does not parse; a registry failure
// as HRESULT_FROM_WIN32 of its error.
HRESULT UpdateRegistryFromScripts(const std::vector<CString>& scripts,
    const RegistrarReplacements& replacements, bool doRegister);
