// The functions that plug-in libraries offer, as the editor runs them: one
// entry per function, made by the plug-in host from the library's answers
// and run when its menu command is chosen.
#pragma once

#include "foundation/HandleGuards.h"
#include "model/PluginInterface.h"
#include "model/QbObject.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <memory>

class CQbApp;

class CFunctionEntry
{
public:
    CFunctionEntry(const CString& libraryPath, PluginFunctionType functionType,
        const CString& functionName, const CString& displayName);
    virtual ~CFunctionEntry();
    CFunctionEntry(const CFunctionEntry&) = delete;
    CFunctionEntry& operator=(const CFunctionEntry&) = delete;

    virtual PluginResult Execute(CQbApp* services) = 0;

    CString libraryPath;
    std::int32_t functionType;
    // The export's name in the library.
    CString functionName;
    CString displayName;
};

// An import function: the one folder the plug-in delivers becomes a new
// document window, titled after the folder and holding its children.
class CImportFunctionEntry : public CFunctionEntry
{
public:
    using CFunctionEntry::CFunctionEntry;

    // The import's result when it failed or was cancelled (nothing changes,
    // no message: the plug-in has told the user). PLUGIN_ERROR with a
    // message, the import freed, when File New made no new active document.
    PluginResult Execute(CQbApp* services) override;
    virtual PluginResult Import(
        const CString& libraryPath, const CString& functionName, CQbObjectVector& nodes);
};

// An export function: the active document's whole tree goes to the plug-in.
class CExportFunctionEntry : public CFunctionEntry
{
public:
    using CFunctionEntry::CFunctionEntry;

    // PLUGIN_ERROR without an active document; otherwise the export's
    // result. The document's tree is renumbered from 0 on the way, and its
    // ID pool follows.
    PluginResult Execute(CQbApp* services) override;
    virtual PluginResult Export(
        const CString& libraryPath, const CString& functionName, const CQbObjectVector& nodes);
};

// Loads the library, writes the nodes (renumbered from 0 in traversal
// order) as one data set into a global memory block, calls the export with
// it and frees the block and the library. PLUGIN_ERROR when the library
// does not load or lacks the export; otherwise the export's result. An
// error raised while the block is written passes through, the library
// freed.
int CallExportFunction(
    const CString& libraryPath, const CString& functionName, const CQbObjectVector& nodes);

// Loads the library, calls the import export with a null block and frees
// the library. PLUGIN_OK with `nodes` holding the one delivered folder (the
// caller's to delete), links resolved and IDs to be assigned on insert.
// PLUGIN_ERROR when the library does not load, lacks the export, delivers
// no readable block, or delivers anything but exactly one folder: whatever
// it delivered is deleted. Otherwise the export's result. The block is
// freed in every case.
int CallImportFunction(
    const CString& libraryPath, const CString& functionName, CQbObjectVector& nodes);

// A function that shows a settings page of the plug-in inside one of the
// editor's dialogs. Its library stays loaded from the page's creation until
// the entry goes (at program exit), so no page window ever outlives its code.
class CWindowFunctionEntry : public CFunctionEntry
{
public:
    using CFunctionEntry::CFunctionEntry;

    // Pages are not commands: nothing runs.
    PluginResult Execute(CQbApp* services) override;
    // The page window the plug-in gave last; null before a creation.
    virtual HWND GetWindow();
    // The page as a child of `parent` with the settings text. TRUE when the
    // plug-in answered 0 and the window it gave exists.
    virtual BOOL Create(HWND parent, const CString& text);
    // New settings for the page in place; TRUE as for Create.
    virtual BOOL SetData(const CString& text);
    // The page's settings text (empty when the plug-in gives none). FALSE
    // when no page library is held or the plug-in refuses.
    virtual BOOL GetData(CString& text);
    // Asks the plug-in to destroy its page; the window handle and the
    // library stay. FALSE when no page library is held or the plug-in
    // refuses.
    virtual BOOL Destroy();

protected:
    // Loads the library into the holder when it holds none yet.
    BOOL HoldLibrary();
    // The request to the held library's export; PLUGIN_ERROR when it lacks it.
    int Call(WindowFunctionRequest& request);
    // A request carrying the settings text (and the parent, when there is
    // one); the window it gives becomes the page window. TRUE as for Create.
    BOOL SendText(WindowFunctionCommand command, HWND parent, const CString& text);

    CDllModule library;
    HWND window = nullptr;
};

class CPropertyFunctionEntry : public CWindowFunctionEntry
{
public:
    using CWindowFunctionEntry::CWindowFunctionEntry;
};

class COptionFunctionEntry : public CWindowFunctionEntry
{
public:
    using CWindowFunctionEntry::CWindowFunctionEntry;
};

// The entry of a function type; null for a type outside 0 to 3.
std::unique_ptr<CFunctionEntry> CreateFunctionEntry(const CString& libraryPath, int functionType,
    const CString& functionName, const CString& displayName);
