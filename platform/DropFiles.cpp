/*
 * Reads file names out of a global-memory block laid out as a DROPFILES header followed, at offset
 * pFiles, by zero-terminated names. The names are UTF-16 little-endian when fWide is set and
 * single bytes otherwise, and an empty name ends the list. DragQueryFileA parses the block again
 * on every call.
 */
#include "platform/DropFiles.h"

#include "platform/ClipboardFormats.h"
#include "platform/CodePage.h"
#include "platform/GlobalMemory.h"
#include "platform/Mbcs.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The names of the block, each converted to code page 932.
std::vector<std::string> FileNames(HDROP drop)
{
    std::vector<std::string> names;
    const auto* data = static_cast<const char*>(GlobalLock(drop));
    if (!data)
        return names;
    // The block is copied so that it can be unlocked at once and parsed as fixed bytes.
    const std::string bytes(data, GlobalSize(drop));
    GlobalUnlock(drop);
    DROPFILES header;
    if (bytes.size() < sizeof header)
        return names;
    std::memcpy(&header, bytes.data(), sizeof header);
    // pFiles must point past the header and inside the block; an offset equal to the block size
    // would leave no room for even one name.
    if (header.pFiles < sizeof header || header.pFiles >= bytes.size())
        return names;
    std::size_t pos = header.pFiles;
    while (pos < bytes.size()) {
        std::string name;
        if (header.fWide) {
            std::u16string wide;
            // pos + 1 guards the second byte of each unit; bytes 0x41 0x00 make 'A'.
            for (; pos + 1 < bytes.size(); pos += 2) {
                char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[pos])
                    | (static_cast<unsigned char>(bytes[pos + 1]) << 8));
                if (unit == 0)
                    break;
                wide.push_back(unit);
            }
            // Steps over the zero unit. A name cut off at the block's end pushes pos past the end,
            // which ends the loop.
            pos += 2;
            if (wide.empty())
                break;
            int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                nullptr, 0, nullptr, nullptr);
            // The length is measured first, then the name is written. A name that converts to
            // nothing is dropped, not listed as empty.
            if (length <= 0)
                continue;
            name.resize(static_cast<std::size_t>(length));
            WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), name.data(),
                length, nullptr, nullptr);
        } else {
            std::size_t end = bytes.find('\0', pos);
            if (end == std::string::npos)
                end = bytes.size();
            if (end == pos)
                break;
            name = bytes.substr(pos, end - pos);
            pos = end + 1;
        }
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    std::vector<std::string> names = FileNames(drop);
    // 0xFFFFFFFF asks for the count; a null buffer asks for the name's length in bytes without a
    // terminator.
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
