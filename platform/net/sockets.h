#pragma once
// The internet stack's socket calls, as the firmware makes them, on host
// sockets.
//
// A socket is a host descriptor, always non-blocking underneath. A call
// that blocks on the stack (accept, recv, and a send or write that finds
// the connection's window full) waits for the descriptor in the kernel
// stand-in, so only the calling process waits and the others run on. The
// stack's error numbers are its own (the BSD numbering) and kept per
// process; a call that fails sets it and answers -1.
//
// A socket can have the stack send its events to a process instead of
// being waited for: with option kOptionEventProcess naming the process and
// kOptionConnectionEvents on, a listening socket sends that process a
// ConnectionEvent whenever a connection waits to be accepted, and accept
// on it no longer blocks.

#include <cstdint>
#include <string>

#include "platform/ose/ose.h"

namespace net {

using Socket = std::int32_t;
inline constexpr Socket kNoSocket = -1;

// The stack's error numbers.
inline constexpr int kErrorBadSocket = 9;
inline constexpr int kErrorAccess = 13;
inline constexpr int kErrorInvalid = 22;
inline constexpr int kErrorTableFull = 23;
inline constexpr int kErrorTooManyOpen = 24;
inline constexpr int kErrorBrokenPipe = 32;
inline constexpr int kErrorWouldBlock = 35;
inline constexpr int kErrorAddressInUse = 48;
inline constexpr int kErrorAddressNotAvailable = 49;
inline constexpr int kErrorNetworkUnreachable = 51;
inline constexpr int kErrorConnectionAborted = 53;
inline constexpr int kErrorConnectionReset = 54;
inline constexpr int kErrorNoBufferSpace = 55;
inline constexpr int kErrorNotConnected = 57;
inline constexpr int kErrorTimedOut = 60;
inline constexpr int kErrorConnectionRefused = 61;
inline constexpr int kErrorOther = 5;  // a host error without a number of the stack's

inline constexpr int kFamilyInternet = 2;
inline constexpr int kTypeStream = 1;

// Option levels and options of setsockopt; every value is a 4-byte int.
inline constexpr int kLevelSocket = 0xFFFF;
inline constexpr int kLevelTcp = 6;
inline constexpr int kOptionReuseAddress = 0x4;
inline constexpr int kOptionKeepAlive = 0x8;
inline constexpr int kOptionConnectionEvents = 0x400;
inline constexpr int kOptionSendBuffer = 0x1001;
inline constexpr int kOptionEventProcess = 0x1009;
inline constexpr int kOptionNoDelay = 1;
inline constexpr int kOptionKeepAliveIdle = 4;
inline constexpr int kOptionTcpFlags = 0x10;  // no host equivalent; taken and ignored

// shutdown's directions.
inline constexpr int kShutdownReceive = 0;
inline constexpr int kShutdownSend = 1;
inline constexpr int kShutdownBoth = 2;

// The stack's internet address: a length byte, the family, the port and
// the address in network order, and 8 bytes of zero. 16 bytes.
struct SocketAddress {
    std::uint8_t length;
    std::uint8_t family;
    std::uint8_t port[2];
    std::uint8_t address[4];
    std::uint8_t zero[8];
};
static_assert(sizeof(SocketAddress) == 16);

SocketAddress InternetAddress(std::uint32_t address, std::uint16_t port);
std::uint16_t PortOf(const SocketAddress& address);
std::uint32_t AddressOf(const SocketAddress& address);

// The signal that a listening socket with connection events sends to its
// event process: 8 bytes, no more.
inline constexpr ose::SIGSELECT kConnectionEvent = 0x7DFF;
struct ConnectionEvent {
    ose::SIGSELECT sig_no;
    std::int32_t socket;
};

// The error number of the calling process.
int errno_of_process();
// What the host says for the error that a stack error number stands for
// ("Address already in use"), for messages to the operator.
std::string HostErrorText(int stackError);
void set_errno(int number);

Socket socket(int family, int type, int protocol);
int bind(Socket s, const SocketAddress* address, int length);
int listen(Socket s, int backlog);
// `length` holds the room for the peer address and receives its length.
Socket accept(Socket s, SocketAddress* peer, int* length);
// Flags 0: waits for data; answers 0 once the peer has closed.
int recv(Socket s, void* buffer, int length, int flags);
// Waits until every byte is handed to the host, or the connection fails.
int write(Socket s, const void* data, int length);
int setsockopt(Socket s, int level, int option, const void* value, int length);
int shutdown(Socket s, int how);
int close(Socket s);

// Sockets that are open now; for leak checks.
int open_socket_count();

}  // namespace net
