/*
 * Writes, as plain text, the registration script of a type library for CRegistryScript to read,
 * leaving %MODULE% for the caller's replacements.
 */
#include "platform/com/TypeLibrary.h"

namespace {

// A text as one quoted script token.
CString Quote(const char* text)
{
    CString quoted(text);
    // Quotes are doubled, which is the script's escape: it's becomes 'it''s'.
    quoted.Replace("'", "''");
    return "'" + quoted + "'";
}

} // namespace

CString BuildTypeLibraryScript(const CTypeLibraryInfo& library)
{
    CString version;
    // Versions are written in hexadecimal, so 1.10 is written 1.a.
    version.Format("%x.%x", library.majorVersion, library.minorVersion);
    CString libid = GuidToString(library.libid);
    CString script = "HKCR\n{\n    NoRemove TypeLib\n    {\n";
    script += "        " + libid + "\n        {\n";
    script += "            ForceRemove " + Quote(version) + " = s " + Quote(library.name) + "\n";
    script += "            {\n";
    script += "                '0' { win32 = s '%MODULE%' }\n";
    script += "                FLAGS = s '0'\n";
    script += "            }\n        }\n    }\n";
    script += "    NoRemove Interface\n    {\n";
    for (const CDispatchInterface* face : library.interfaces) {
        script += "        ForceRemove " + GuidToString(face->GetIID()) + " = s "
            + Quote(face->GetName()) + "\n        {\n";
        // The LIBID text holds no quote, so it is quoted as it stands.
        script += "            TypeLib = s '" + libid + "' { val Version = s " + Quote(version)
            + " }\n";
        script += "        }\n";
    }
    script += "    }\n}\n";
    return script;
}
