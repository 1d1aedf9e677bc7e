// The description, version, build and copyright texts of a program or
// library file's version information, for the about box and the default user
// agent.
#pragma once

#include "platform/text/CString.h"

class CVersionInfo
{
public:
    CVersionInfo() = default;
    CVersionInfo(const CString& description, const CString& version, const CString& build,
        const CString& copyright);

    // "<description> version <version> build <build> <copyright>\n".
    CString Format() const;

    CString m_description;
    // "FileVersion" with its commas made points, before its last point.
    CString m_version;
    // "FileVersion" after its last point.
    CString m_build;
    CString m_copyright;
};

// Four empty texts for a file without version information, and for one
// without a translation table; a missing value is an empty text.
CVersionInfo ReadVersionInfo(const char* path);
