#pragma once
// One change of the UDP trace subscriptions (TRACe:UDP commands), as the
// command executor builds it and the trace sender applies it in the
// receiver object's process. It travels inside the session's parameter
// request as a 40-byte data entry, written and read field by field in
// big-endian order.

#include <array>
#include <cstddef>
#include <cstdint>

namespace remote {

// The trace-kind bits of a destination's tag mask.
namespace UdpTraceTag {
inline constexpr std::uint16_t fscan = 0x01;
inline constexpr std::uint16_t mscan = 0x02;
inline constexpr std::uint16_t dscan = 0x04;
inline constexpr std::uint16_t audio = 0x08;
inline constexpr std::uint16_t ifpan = 0x10;
inline constexpr std::uint16_t fastLevel = 0x20;
inline constexpr std::uint16_t list = 0x40;
inline constexpr std::uint16_t cw = 0x80;
}  // namespace UdpTraceTag

struct UdpTraceRequest {
    std::uint8_t deleteDestination = 0;  // 1: remove the destination of address and port
    std::uint8_t all = 0;                // with delete: remove every destination
    std::uint8_t defaultDestination = 0; // 1: the request concerns destination 0
    std::uint8_t tagRequest = 0;         // 1: change the tag mask, 0: the flag mask
    std::uint8_t on = 0;                 // 1: set the given bits, 0: clear them
    std::uint32_t address = 0;           // IPv4, a.b.c.d as a*2^24 + b*2^16 + c*2^8 + d
    std::uint16_t port = 0;
    std::uint16_t tags = 0;
    std::uint32_t flags = 0;
};

// The bytes of a parameter request's data entry.
inline constexpr std::size_t kUdpTraceRecordBytes = 40;
using UdpTraceRecord = std::array<std::uint8_t, kUdpTraceRecordBytes>;

UdpTraceRecord EncodeUdpTraceRequest(const UdpTraceRequest& request);
UdpTraceRequest DecodeUdpTraceRequest(const std::uint8_t* record);

}  // namespace remote
