// The editor a request goes to: the one running, the one the user picks when
// several run, or one started from beside the server library when none runs.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <functional>

// Null when the user cancels the choice, when several run in a host that
// has no user interface to ask in, or when no editor runs or starts (the
// user is then told).
HWND FindTargetEditorWindow();

// The folder of the server library, with its trailing '/'.
CString GetServerFolder();

// Starts the first editor program found beside the server and polls ten
// times, one second apart, until its window answers. False when no program
// starts, or when the one started does not answer by the tenth poll (the
// later programs are then not tried).
bool StartEditor();
// The same from `serverFolder`, with `wait` between the polls.
bool StartEditorFrom(const CString& serverFolder, const std::function<void()>& wait);

// Starts the program with no arguments, never through a shell; the process
// is reaped when it ends. False when it cannot start.
bool LaunchProgram(const CString& path);

// The window's text as its title shows it, at most 511 bytes.
CString GetWindowCaption(HWND window);
