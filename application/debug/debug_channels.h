#pragma once
// The debug channels: a text console over TCP (CTestIO), text lines and
// raw data as UDP datagrams. They talk to one debug host, which exists
// only when the program is told of one: no address is built in, and the
// PPP link's peer (which would receive memory dumps) is taken only when
// asked for. Without a debug host the console does not connect and the
// datagram functions send nothing.
//
// Datagrams: DebugPrintf sends a formatted line with its terminating zero
// to the text port; DebugDump sends raw bytes to the dump port, cut into
// datagrams an IPv4 UDP datagram can carry (65,507 bytes), and answers
// how many bytes it could not send (0 when all went out). Each creates
// its socket on first use, shared by every caller from then on; a socket
// that cannot be connected is closed and the next call tries again.

#include <cstddef>
#include <cstdint>

namespace application {

struct DebugHost {
    std::uint32_t address = 0;  // host byte order; 0: none
    bool pppPeer = false;       // the PPP link's peer, while one is up
    std::uint16_t consolePort = 700;
    std::uint16_t textPort = 701;
    std::uint16_t dumpPort = 702;
};

inline constexpr std::size_t kLargestDatagram = 65'507;

// The program's choice; the channels already open keep their host.
void SetDebugHost(const DebugHost& host);
const DebugHost& TheDebugHost();
// The address the channels go to now, or 0 for none.
std::uint32_t DebugHostAddress();

// Answers the text's length, or -1 without a channel or when formatting
// fails.
int DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Answers the bytes not sent: 0 when every byte went out, `n` without a
// channel.
std::size_t DebugDump(const void* data, std::size_t n);

}  // namespace application
