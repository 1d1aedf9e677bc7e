// The texts the library keeps between calls: the last file or folder of each
// import and export, the antenna template and the antenna page title. They
// live in an INI file beside the library, named after it (Tranvek.ini),
// section "Options", and are read and written as a whole.
#pragma once

#include "platform/text/CString.h"

enum IOConfigValue : int
{
    IOCONFIG_EXPORTFAVORITESDIR,
    IOCONFIG_IMPORTFAVORITESDIR,
    IOCONFIG_EXPORTBOOKMARK4FILE,
    IOCONFIG_IMPORTBOOKMARK4FILE,
    IOCONFIG_EXPORTBOOKMARK6FILE,
    IOCONFIG_IMPORTBOOKMARK6FILE,
    IOCONFIG_EXPORTANTENNAFILE,
    IOCONFIG_ANTENNATEMPLATEFILE,
    IOCONFIG_ANTENNATITLE,
    IOCONFIG_COUNT
};

class CIOConfig
{
public:
    static CIOConfig& Instance();
    CIOConfig(const CIOConfig&) = delete;
    CIOConfig& operator=(const CIOConfig&) = delete;

    // Reads every value (missing keys give their defaults), then checks that
    // the stored paths still make sense.
    void Load();
    // Writes every value in key order; a refused write is not reported.
    void Save() const;

    CString GetValue(IOConfigValue value) const;
    void SetValue(IOConfigValue value, const CString& text);

private:
    CIOConfig();
    // The settings file: the library's path with the extension ".ini".
    static CString GetFilePath();
    void Validate();

    CString m_values[IOCONFIG_COUNT];
};

// Loads the settings when made and saves them when it goes, also when an
// error passes.
class CAutoIOConfig
{
public:
    CAutoIOConfig();
    ~CAutoIOConfig();
    CAutoIOConfig(const CAutoIOConfig&) = delete;
    CAutoIOConfig& operator=(const CAutoIOConfig&) = delete;
};
