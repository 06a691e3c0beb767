#pragma once
// The stack's send buffers for TCP data: signal buffers that the sender
// fills and hands over whole, so that the stack sends the bytes without
// copying them again. One buffer holds at most one segment, 1460 bytes.

#include <cstdint>

#include "platform/net/sockets.h"
#include "platform/ose/ose.h"

namespace net {

inline constexpr std::uint32_t kTcpSegmentBytes = 1460;
inline constexpr ose::SIGSELECT kTcpSendBuffer = 0x7E00;

struct TcpSendBuffer {
    ose::SIGSELECT sig_no;
    std::uint32_t length;  // bytes written so far
    std::uint8_t data[kTcpSegmentBytes];
};

// A new empty buffer owned by the caller.
TcpSendBuffer* alloc_tcp_buffer();
// Takes the buffer, sends its bytes on the connection and frees it;
// answers the bytes sent, or -1 with the error number set.
int send_tcp_buffer(Socket s, TcpSendBuffer* buffer);

}  // namespace net
