// Lines for the program's log from code that cannot reach its main window:
// a plug-in library binds its own copies of the layers that hold the log,
// and only this library is shared with the editor. The editor registers a
// writer at start-up; tests register a fake. Without one a line goes nowhere.
#pragma once

#include "platform/text/CString.h"

#include <functional>

// Called on the thread that writes the line: a writer that touches windows
// hands the line over to the user-interface thread.
using ProgramLogWriter = std::function<void(const CString& line)>;

// Returns the writer it replaces; an empty writer drops the lines.
ProgramLogWriter SetProgramLogWriter(ProgramLogWriter writer);
void WriteProgramLog(const CString& line);
