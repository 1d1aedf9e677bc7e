/*
 * Answers the ANSI file-name queries on a dropped-file block. Each call copies the block, parses
 * its names, adds the UTF-16 names converted to code page 932, and then picks one name by its
 * index.
 */
#include "platform/clipboard/DropFiles.h"

#include "platform/clipboard/ClipboardFormats.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <string>
#include <vector>

namespace {

// The names of the block, each converted to code page 932.
std::vector<std::string> FileNames(HDROP drop)
{
    std::string bytes;
    // A block that cannot be copied reads as an empty list, so the count query then answers 0.
    if (!GlobalCopyBytes(drop, bytes))
        return {};
    DropFileNames files = ReadDropFiles(bytes);
    // Converted wide names go after whatever `names` already holds.
    for (const std::u16string& wide : files.wideNames)
        files.names.push_back(Utf16ToCp932(wide));
    return std::move(files.names);
}

} // namespace

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    // The list is rebuilt on every call, so reading N names by index parses the block N+1 times,
    // counting the first call for the count.
    std::vector<std::string> names = FileNames(drop);
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(names.size());
    if (index >= names.size())
        return 0;
    const std::string& name = names[index];
    if (!buffer)
        return static_cast<UINT>(name.size());
    if (size == 0)
        return 0;
    return static_cast<UINT>(CopyWholeCharacters(name, buffer, size));
}
