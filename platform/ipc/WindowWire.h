// Internal to the platform library: the wire form of the published windows of
// platform/ipc/WindowEndpoints.h. A client connects to a window's socket,
// sends one request (the header, then for WM_COPYDATA the block's bytes) and
// reads one reply (the header, then for GetText the text); the connection
// then closes.
#pragma once

#include <cstdint>
#include <cstring>

namespace quibel_platform {

enum class WindowRequestKind : std::uint32_t
{
    Send = 1,
    Post = 2,
    Show = 3,
    IsIconic = 4,
    SetForeground = 5,
    GetText = 6,
};

struct WindowRequestHeader
{
    char magic[4];
    std::uint32_t kind;
    std::uint32_t message;
    std::uint32_t payloadLength;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint64_t dataTag; // a WM_COPYDATA block's dwData
};

struct WindowReplyHeader
{
    char magic[4];
    std::uint32_t status; // 0 handled, else a Windows error number
    std::int64_t result;
    std::uint32_t textLength;
    std::uint32_t unused;
};

constexpr char kWindowRequestMagic[4] = {'Q', 'B', 'W', '1'};
constexpr char kWindowReplyMagic[4] = {'Q', 'B', 'R', '1'};

// A request header of the kind for the message, every other field zero.
inline WindowRequestHeader MakeWindowRequest(WindowRequestKind kind, std::uint32_t message)
{
    WindowRequestHeader header {};
    std::memcpy(header.magic, kWindowRequestMagic, sizeof header.magic);
    header.kind = static_cast<std::uint32_t>(kind);
    header.message = message;
    return header;
}

} // namespace quibel_platform
