// The one road of every import and export: the user chooses the file or
// folder, the exchange block becomes model objects (or the reverse), the
// concrete converter runs under a progress dialog, and every failure becomes
// a result code and, unless the user cancelled, a message box. Concrete
// converters supply the operations that differ.
#pragma once

#include "Tranvek/plugin/PluginError.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <memory>

class CConvertListener;
class CConvertProgressDlg;
class CQbFolder;
class CQbObject;

class CAbstractConv
{
public:
    CAbstractConv();
    virtual ~CAbstractConv();
    CAbstractConv(const CAbstractConv&) = delete;
    CAbstractConv& operator=(const CAbstractConv&) = delete;

    // Reads the source that the user chooses, starting from *path, into a
    // new exchange block holding one top-level folder. On PLUGIN_OK *block
    // is the new block, owned by the caller; otherwise *block is untouched.
    // *path becomes the user's choice once there is one.
    int Import(HGLOBAL* block, CString* path);
    // Writes the one top-level folder of the caller's block (which stays the
    // caller's) where the user chooses.
    int Export(HGLOBAL block, CString* path);

    // One run with progress reporting; CPluginError on failure.
    void RunImport(const CString& path, CQbObject*& root);
    void RunExport(const CString& path, CQbFolder* root);

    // Non-zero: a progress dialog shows during a run.
    int GetProgressFlag() const { return m_progress; }
    void SetProgressFlag(int progress) { m_progress = progress; }

protected:
    // Reads the source; `root` receives one top-level folder that the
    // converter keeps owning.
    virtual void DoImport(const CString& path, CQbObject*& root) = 0;
    virtual void DoExport(const CString& path, CQbFolder* root) = 0;
    // The user's choice, starting from `current`; CPluginError(PLUGIN_CANCEL)
    // when the user cancels.
    virtual CString SelectImportSource(const CString& current) = 0;
    virtual CString SelectExportTarget(const CString& current) = 0;

public:
    virtual void AddListener(CConvertListener* listener) = 0;
    virtual void RemoveListener(CConvertListener* listener) = 0;

protected:
    // The open and save file dialogs; CPluginError(PLUGIN_CANCEL) when the
    // user cancels.
    static CString SelectFileToRead(
        const CString& current, const CString& defaultExtension, const CString& filter);
    static CString SelectFileToWrite(
        const CString& current, const CString& defaultExtension, const CString& filter);

private:
    int m_progress = 0;
};

// CPluginError(PLUGIN_ERROR, "ファイル名が不正です") for an empty path.
void CheckConvertPath(const CString& path);
// The error's message in a box captioned with the library's name; nothing
// for a cancellation.
void ShowPluginError(const CPluginError& error);

// The progress dialog of one run: made and registered with the converter
// when its progress flag is set, unregistered and destroyed when the scope
// ends, also when an error passes.
class CDlgRegister
{
public:
    explicit CDlgRegister(CAbstractConv* converter);
    ~CDlgRegister();
    CDlgRegister(const CDlgRegister&) = delete;
    CDlgRegister& operator=(const CDlgRegister&) = delete;

    // Null when no dialog was made.
    CConvertProgressDlg* GetDialog() const { return m_dialog.get(); }

private:
    CAbstractConv* m_converter;
    std::unique_ptr<CConvertProgressDlg> m_dialog;
};
