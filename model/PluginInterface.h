// The contract between the editor and an import/export plug-in library: the
// kinds of operation a library offers, the results of its calls, and the
// record that drives an embedded settings page. The editor binds the exports
// by name and passes only integers, global memory blocks and window handles
// across; no exception ever crosses. Both sides build on the model, so the
// contract lives here: the editor's plug-in host and its export through a
// plug-in, and every plug-in library.
//
// Every export uses the platform's one C calling convention (the Windows
// library used the standard Win32 one; x86-64 Linux has a single convention).
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

enum PluginFunctionType : int
{
    FUNCTION_NONE = -1, // no entry at that index
    FUNCTION_IMPORT = 0,
    FUNCTION_EXPORT = 1,
    FUNCTION_PROPERTY = 2, // a page of the editor's property dialog of one item
    FUNCTION_OPTION = 3, // a page of the editor's options dialog
};

enum PluginResult : int
{
    PLUGIN_OK = 0,
    // The plug-in has already shown its message.
    PLUGIN_ERROR = 1,
    // The user cancelled; nothing was shown.
    PLUGIN_CANCEL = 2,
};

enum WindowFunctionCommand : int
{
    WINDOWFUNCTION_CREATE = 0,
    WINDOWFUNCTION_SETDATA = 1,
    WINDOWFUNCTION_GETDATA = 2,
    WINDOWFUNCTION_DESTROY = 3,
};

// What a page export receives by pointer. Handles are pointer-sized on this
// platform, so the fields lie at 0, 8, 16 and 24 (32 bytes in all) where the
// Windows record had four 32-bit fields; both sides are built for the same
// process by the same compiler.
struct WindowFunctionRequest
{
    int command; // in: a WindowFunctionCommand
    HWND parent; // in (create): the window that becomes the page's parent
    HWND window; // out (create, set data): the page window
    // The page's settings text, code page 932 ending in a zero byte: in for
    // create and set data (the editor's block), out for get data (a new block
    // the editor frees; 0 for an empty text).
    HGLOBAL text;
};

static_assert(offsetof(WindowFunctionRequest, command) == 0);
static_assert(offsetof(WindowFunctionRequest, parent) == sizeof(void*));
static_assert(offsetof(WindowFunctionRequest, window) == 2 * sizeof(void*));
static_assert(offsetof(WindowFunctionRequest, text) == 3 * sizeof(void*));
static_assert(sizeof(WindowFunctionRequest) == 4 * sizeof(void*));

// The caller's buffer for GetName and GetDisplayName.
constexpr int PLUGIN_NAME_BUFFER_SIZE = 256;

// The types of the exports, for the side that binds them.
using GetQuibelFunctionCountFunction = int (*)();
using GetTypeFunction = int (*)(int index);
// 0 when the buffer received a zero-terminated text, 1 otherwise (buffer untouched).
using GetNameFunction = int (*)(int index, char* buffer);
// On PLUGIN_OK *block is a new exchange block that the caller owns and frees;
// otherwise *block is left as the caller set it.
using ImportFunction = int (*)(HGLOBAL* block);
// The block stays the caller's: the plug-in only reads it.
using ExportFunction = int (*)(HGLOBAL block);
using WindowFunction = int (*)(WindowFunctionRequest* request);
