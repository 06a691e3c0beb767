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
// A call that waits gives up when its process is killed (as at a time-out),
// so that a killed process unwinds at once.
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
inline constexpr int kTypeDatagram = 2;

// ioctl's request that switches a socket's blocking (argument: an int,
// non-zero for non-blocking), and the one that answers in an int how many
// received bytes wait to be read.
inline constexpr unsigned long kIoctlNonBlocking = 0x8004667E;
inline constexpr unsigned long kIoctlBytesToRead = 0x4004667F;

// Option levels and options of setsockopt; every value is a 4-byte int.
inline constexpr int kLevelSocket = 0xFFFF;
inline constexpr int kLevelTcp = 6;
inline constexpr int kOptionReuseAddress = 0x4;
inline constexpr int kOptionKeepAlive = 0x8;
inline constexpr int kOptionConnectionEvents = 0x400;
inline constexpr int kOptionSendBuffer = 0x1001;
// How long, in milliseconds, a send or a receive waits without progress
// before it fails with kErrorWouldBlock; 0 waits for ever.
inline constexpr int kOptionSendTimeout = 0x1005;
inline constexpr int kOptionReceiveTimeout = 0x1006;
inline constexpr int kOptionEventProcess = 0x1009;
// getsockopt only: the socket's pending error as the stack's number (0 for
// none), cleared by the reading: a connection reset by the peer shows here
// while data it sent before are still to be received.
inline constexpr int kOptionError = 0x1007;
inline constexpr int kOptionNoDelay = 1;
inline constexpr int kOptionKeepAliveIdle = 4;
inline constexpr int kOptionTcpFlags = 0x10;  // no host equivalent; taken and ignored
// The host's own, for a listening socket: a connection is handed to
// accept only once its client's first bytes have arrived there, or, from
// a client that sends none, after about the value in seconds (0: every
// connection at once, as without it). The host holds back no more
// connections than the listen backlog; past that it hands them over at
// once.
inline constexpr int kOptionAcceptWithData = 9;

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
// Connects to the address (a stream socket waits until the connection
// stands or fails; a datagram socket only fixes its peer).
int connect(Socket s, const SocketAddress* address, int length);
// Flags 0: waits for data; answers 0 once the peer has closed.
// kReceiveDontWait: answers what has arrived without waiting, and fails
// with kErrorWouldBlock when nothing has.
inline constexpr int kReceiveDontWait = 0x80;
// kReceivePeek: as kReceiveDontWait, but the bytes stay to be received
// again.
inline constexpr int kReceivePeek = 0x82;
int recv(Socket s, void* buffer, int length, int flags);
// Sends on a connected socket with flags 0: a datagram whole, or on a
// stream what the connection takes in one go (waiting until it takes
// something unless the socket is non-blocking, which answers would
// block). A datagram larger than the stack carries is refused.
int send(Socket s, const void* data, int length, int flags);
int ioctl(Socket s, unsigned long request, void* argument);
// Waits until every byte is handed to the host, or the connection fails
// (the bytes written so far, or -1 when none were).
int write(Socket s, const void* data, int length);
int setsockopt(Socket s, int level, int option, const void* value, int length);
// The socket's own address as the host has it: for an accepted
// connection, the host address and port the client reached (a host port
// that stands for a firmware port is answered as the host's).
int getsockname(Socket s, SocketAddress* address, int* length);
// `length` holds the room for the value and receives its length; only
// kOptionError is read.
int getsockopt(Socket s, int level, int option, void* value, int* length);
int shutdown(Socket s, int how);
int close(Socket s);

// Interface control requests (ioctl): the stack's table of network
// interfaces, never the host's. Every request names the interface in a
// 32-byte record, its name first, then its flags (u16, bit 0 up) or one of
// its addresses (u16 family 2, u16 port, u32 address), big-endian; the
// interface list is asked for with its room and buffer and answers 36-byte
// entries, each a 16-byte name and a link-level address whose byte 4 is
// the link type.
inline constexpr std::uint32_t kGetInterfaceList = 0xC0086914;
inline constexpr std::uint32_t kGetInterfaceAddress = 0xC020690D;
inline constexpr std::uint32_t kGetInterfaceDestination = 0xC020690F;
inline constexpr std::uint32_t kGetInterfaceFlags = 0xC0206911;
inline constexpr std::uint32_t kSetInterfaceFlags = 0x80206910;
inline constexpr std::uint32_t kSetInterfaceAddress = 0x8020690C;
inline constexpr std::uint32_t kSetInterfaceNetmask = 0x8020691A;
inline constexpr std::uint16_t kInterfaceUp = 0x0001;
inline constexpr std::size_t kInterfaceListEntryBytes = 36;

struct InterfaceRequest {
    char name[16];
    std::uint8_t value[16];
};
static_assert(sizeof(InterfaceRequest) == 32);

struct InterfaceList {
    std::int32_t length;  // the buffer's room; answers the bytes filled
    std::uint8_t* buffer;
};

// 0 done, -1 with the stack's error number.
int ioctl(Socket s, std::uint32_t request, void* argument);

// The interface table lies above the sockets: the stack's layer answers
// the requests; without it every request fails.
using InterfaceControl = int (*)(std::uint32_t request, void* argument);
void SetInterfaceControl(InterfaceControl control);

// Sockets that are open now; for leak checks.
int open_socket_count();

}  // namespace net
