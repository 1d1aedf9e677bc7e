// What the shell does with a document, a folder or an address: xdg-open
// receives it as its one argument (never through a shell), behind a hook
// through which tests see what would have been opened.
#pragma once

#include "platform/WinTypes.h"
#include "platform/process/Process.h"
#include "platform/text/CString.h"

#include <functional>

struct ShellOpenRequest
{
    CString verb; // "" for the default verb
    CString target; // as the caller gave it
};

// While a hook is set, it replaces starting xdg-open and its result is the
// call's. An empty hook restores xdg-open. Returns the hook it replaces.
using ShellOpenHook = std::function<BOOL(const ShellOpenRequest&)>;
ShellOpenHook SetShellOpenHook(ShellOpenHook hook);

// The shell's execute of `file` with `verb` (nullptr or "" is the default
// verb; "open" and "explore" are the others known). With the default verb an
// executable file is started directly, without arguments; everything else
// goes to xdg-open. A target that is empty or starts with '-', an unknown
// verb and a missing local file give FALSE with the Windows error. When
// `process` is given it receives the started process (nothing when the hook
// answered).
BOOL ShellExecuteFile(const char* verb, const char* file, CChildProcess* process);
