// Lines for the log bar. The log bar belongs to the main window, above this
// library: the program registers a writer at start-up and tests register a
// fake. Without a writer a line goes nowhere.
#pragma once

#include "platform/text/CString.h"

#include <functional>

// Called on the thread that writes the line, often a check worker: a writer
// that touches windows hands the line over to the user-interface thread.
using CheckerLogWriter = std::function<void(const CString& line)>;

// Returns the writer it replaces; an empty writer drops the lines.
CheckerLogWriter SetCheckerLogWriter(CheckerLogWriter writer);
void WriteCheckerLog(const CString& line);
