// A plug-in library for the export tests. Its export reads the block it is
// given as every plug-in must (during the call, without freeing it) and
// keeps the lines it found and a second look at the block, for the test to
// ask afterwards through the library it holds loaded itself.
#include "model/PluginInterface.h"
#include "model/QbArchiveStream.h"
#include "model/QbFileData.h"
#include "platform/files/CSharedFile.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/streams/CArchive.h"
#include "platform/streams/CArchiveException.h"

#include <cstring>
#include <string>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_lines;
int g_result = PLUGIN_OK;

// A copy of the block, which the reading file may free.
HGLOBAL CopyBlock(HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    const void* source = GlobalLock(block);
    HGLOBAL copy = source ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    if (copy) {
        std::memcpy(GlobalLock(copy), source, size);
        GlobalUnlock(copy);
    }
    if (source)
        GlobalUnlock(block);
    return copy;
}

} // namespace

PROBE_EXPORT int ExportProbe(HGLOBAL block)
{
    g_lines.clear();
    CSharedFile file;
    file.SetHandle(CopyBlock(block), FALSE);
    CArchive archive(&file, CArchive::load);
    CQbArchiveStream stream(archive);
    CString line;
    try {
        // The block ends in zero bytes, which read as empty lines.
        while (true) {
            stream.ReadLine(line);
            if (line.IsEmpty())
                break;
            g_lines += line.Str() + "\n";
        }
    } catch (const CArchiveException&) {
    }
    // The block is still the editor's and still whole.
    g_lines += GlobalSize(block) > 0 ? "(block kept)" : "(block gone)";
    return g_result;
}

PROBE_EXPORT const char* ProbeLines()
{
    return g_lines.c_str();
}

PROBE_EXPORT void SetProbeResult(int result)
{
    g_result = result;
}
