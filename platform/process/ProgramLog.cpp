/*
 * Keeps the process-wide log writer in a hook slot; each line goes to a copy of it, or nowhere
 * when none is set.
 */
#include "platform/process/ProgramLog.h"

#include "platform/process/HookSlot.h"

#include <utility>

namespace {

CHookSlot<ProgramLogWriter> g_writer;

} // namespace

ProgramLogWriter SetProgramLogWriter(ProgramLogWriter writer)
{
    return g_writer.Set(std::move(writer));
}

void WriteProgramLog(const CString& line)
{
    if (const ProgramLogWriter writer = g_writer.Get())
        writer(line);
}
