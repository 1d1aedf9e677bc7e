// The wire form of the DDE conversations of platform/ipc/Dde.h: a service
// listens on a local socket in the per-user folder named after the service
// (GetDdeServicePath); a client connects, opens the conversation on a topic
// and asks for items. Every frame is a header followed by `length` bytes.
//
// Client to server: DDE_WIRE_CONNECT (payload: the topic), then any number
// of DDE_WIRE_REQUEST (payload: the item; `format` the clipboard format).
// Server to client: DDE_WIRE_ACK (payload: the data, for a request) or
// DDE_WIRE_NACK (the topic or the item is refused). Closing the socket ends
// the conversation.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct DdeWireHeader
{
    char magic[4];
    std::uint32_t kind;
    std::uint32_t format;
    std::uint32_t length;
};

constexpr char kDdeWireMagic[4] = {'Q', 'D', 'D', '1'};
constexpr std::uint32_t DDE_WIRE_CONNECT = 1;
constexpr std::uint32_t DDE_WIRE_REQUEST = 2;
constexpr std::uint32_t DDE_WIRE_ACK = 0x81;
constexpr std::uint32_t DDE_WIRE_NACK = 0x82;
// A longer payload is refused by either end.
constexpr std::uint32_t kDdeWireMaximumPayload = 1u << 20;

inline std::string MakeDdeFrame(
    std::uint32_t kind, std::uint32_t format, const std::string& payload)
{
    DdeWireHeader header {};
    std::memcpy(header.magic, kDdeWireMagic, sizeof header.magic);
    header.kind = kind;
    header.format = format;
    header.length = static_cast<std::uint32_t>(payload.size());
    std::string frame(reinterpret_cast<const char*>(&header), sizeof header);
    return frame + payload;
}

inline bool IsDdeWireHeader(const DdeWireHeader& header)
{
    return std::memcmp(header.magic, kDdeWireMagic, sizeof header.magic) == 0
        && header.length <= kDdeWireMaximumPayload;
}
