// The debug channels against a debug host on this machine: the console's
// packets both ways and its line editor, the datagrams of text and of raw
// dumps, and nothing at all without a debug host.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "application/debug/debug_channels.h"
#include "application/debug/test_io.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace application {
namespace debug_channels_test {

using Bytes = std::vector<std::uint8_t>;

// Opens one of the debug host's sockets on the loopback address; the caller closes it. A stream
// socket also listens with a backlog of 1, so the system completes a connection before anyone
// calls accept. That lets a test call OpenSocket and accept one after the other from the same
// process. SO_REUSEADDR has to be set before bind to have an effect on it.
int boundSocket(int type, std::uint16_t port) {
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (type == SOCK_STREAM) ::listen(s, 1);
    return s;
}

// Every datagram that reaches `s` within a short while.
std::vector<Bytes> datagramsAt(int s) {
    std::vector<Bytes> received;
    pollfd ready{s, POLLIN, 0};
    // The 500 ms start again after each datagram, so the loop ends at the first half second of
    // quiet. A test that expects nothing more still pays that wait once.
    while (::poll(&ready, 1, 500) > 0) {
        // A UDP payload over IPv4 is at most 65,507 bytes, so this buffer takes a datagram whole;
        // recv would silently drop whatever did not fit.
        Bytes datagram(70'000);
        const ssize_t got = ::recv(s, datagram.data(), datagram.size(), 0);
        if (got < 0) break;
        datagram.resize(static_cast<std::size_t>(got));
        received.push_back(datagram);
    }
    return received;
}

// TCP keeps no packet boundaries, so one recv may return part of a packet, and the loop gathers
// the pieces. If 5 s pass without data, or the peer closes or fails, the bytes so far are
// returned. A missing packet then shows as a short result in the caller's comparison instead of
// hanging the test.
Bytes readExactly(int s, std::size_t n) {
    Bytes bytes(n);
    std::size_t got = 0;
    while (got < n) {
        pollfd ready{s, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0) break;
        const ssize_t piece = ::recv(s, bytes.data() + got, n - got, 0);
        if (piece <= 0) break;
        got += static_cast<std::size_t>(piece);
    }
    bytes.resize(got);
    return bytes;
}

// A console packet from the receiver: kind and text.
std::pair<int, std::string> packetFrom(int s) {
    const Bytes head = readExactly(s, 5);
    if (head.size() < 5) return {-1, ""};
    // The text length is in bytes 3 and 4 of the header, low byte first: 6, 0 announces the six
    // characters of TESTER. Exactly that many are read, so the next call starts on a packet
    // header.
    const Bytes text = readExactly(s, static_cast<std::size_t>(head[3] | head[4] << 8));
    return {head[0], std::string(text.begin(), text.end())};
}

// Sends one packet per key, kind 8 with the character in the last of four bytes. ASSERT_EQ needs a
// function returning void, and on failure it leaves this helper but not the test that called it.
void type(int s, const std::string& keys) {
    for (const char key : keys) {
        const std::uint8_t packet[4] = {8, 0, 0, static_cast<std::uint8_t>(key)};
        ASSERT_EQ(::send(s, packet, sizeof packet, 0), 4);
    }
}

// Plays the debug host on the loopback address, with free ports picked anew for each test. A test
// binds its host sockets first and then runs the receiver's side in a kernel process.
class DebugChannelsTest : public ose::testing::KernelTest {
protected:
    DebugChannelsTest() {
        host.address = INADDR_LOOPBACK;
        host.consolePort = net::testing::freeHostPort();
        host.textPort = net::testing::freeHostPort();
        host.dumpPort = net::testing::freeHostPort();
    }
    // The debug host is set through a free function and not through the kernel, so it is put back
    // to the default here, or the next test would start with this one's ports.
    ~DebugChannelsTest() override { SetDebugHost({}); }

    // The host is handed over only here, so a test may still change `host` beforehand. The body
    // must return for the outcome to be all_ended; run() comes back after that, which keeps the
    // locals captured by reference valid.
    void inKernel(const std::function<void()>& body) {
        SetDebugHost(host);
        spawn("owner", 10, body);
        const auto result = run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
    }

    DebugHost host;
};

TEST_F(DebugChannelsTest, TheConsoleSendsPacketsAndEditsTypedLines) {
    const int listening = boundSocket(SOCK_STREAM, host.consolePort);
    std::vector<std::pair<int, std::string>> packets;
    std::string line;
    int converted = -1;
    inKernel([&] {
        CTestIO console("TESTER");
        console.OpenSocket(nullptr);
        ASSERT_TRUE(console.connected());
        const int peer = ::accept(listening, nullptr, nullptr);
        // The count includes the header: 5 bytes plus the 3 of the text.
        EXPECT_EQ(console.Print("abc"), 8);
        // The console's name comes first as a packet of 5 + 6 = 11 bytes, and the last two bytes
        // read here already open the text packet of kind 2. The next read takes its remaining 6
        // bytes.
        EXPECT_EQ(readExactly(peer, 13), (Bytes{0, 0, 0xFF, 6, 0, 'T', 'E', 'S', 'T', 'E', 'R', 2, 0}));
        EXPECT_EQ(readExactly(peer, 6), (Bytes{0xFF, 3, 0, 'a', 'b', 'c'}));
        console.SetState1();
        // Setting the state again sends nothing: the packets collected below hold a single kind 4
        // before the kind 5 of the clearing.
        console.SetState1();
        console.ClearState1();
        // The literal is split because a hex escape takes in all the hex digits that follow it,
        // and c is one. The keys wait in the socket until ReadLine fetches them.
        type(peer, "ab\x08" "c\r");
        char word[8] = {};
        converted = console.ReadLine("%7s", word);
        line = console.line();
        // Two state packets and eight of echo. The backspace is echoed as backspace, space,
        // backspace, which wipes the character on the host's screen, and the CR as CR and LF.
        for (int i = 0; i < 10; ++i) packets.push_back(packetFrom(peer));
        const std::uint8_t goodbye[4] = {1, 0, 0, 0};
        ::send(peer, goodbye, sizeof goodbye, 0);
        ::shutdown(peer, SHUT_WR);
        EXPECT_EQ(console.ReadChar(), 0) << "the host ended the console";
        EXPECT_FALSE(console.connected());
        EXPECT_EQ(console.Print("late"), -1);
        ::close(peer);
    });
    ::close(listening);
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(line, "ac\n");
    EXPECT_EQ(packets, (std::vector<std::pair<int, std::string>>{{4, "TESTER"},
                                                                  {5, "TESTER"},
                                                                  {8, "a"},
                                                                  {8, "b"},
                                                                  {8, "\x08"},
                                                                  {8, " "},
                                                                  {8, "\x08"},
                                                                  {8, "c"},
                                                                  {8, "\r"},
                                                                  {8, "\n"}}));
}

// 600 characters typed without CR: the line ends at 511, its last
// character giving way to the line feed.
TEST_F(DebugChannelsTest, AConsoleLineIsCutAt511Characters) {
    const int listening = boundSocket(SOCK_STREAM, host.consolePort);
    std::string line;
    inKernel([&] {
        CTestIO console;
        console.OpenSocket(nullptr);
        const int peer = ::accept(listening, nullptr, nullptr);
        type(peer, std::string(600, 'x'));
        char word[4] = {};
        console.ReadLine("%3s", word);
        line = console.line();
        console.Close();
        ::close(peer);
    });
    ::close(listening);
    EXPECT_EQ(line, std::string(510, 'x') + "\n");
}

// A connection the host resets fails the next read: the console ends
// instead of reading again for ever.
TEST_F(DebugChannelsTest, AFailedReadEndsTheConsole) {
    const int listening = boundSocket(SOCK_STREAM, host.consolePort);
    // Both variables start with the opposite of what is expected, so the checks cannot pass unless
    // the body has run.
    char typed = 'x';
    bool connectedAfter = true;
    inKernel([&] {
        CTestIO console;
        console.OpenSocket(nullptr);
        const int peer = ::accept(listening, nullptr, nullptr);
        // Lingering switched on with a time of zero makes close send a reset instead of an orderly
        // end, so the console's read meets an error and not the end of the stream.
        const linger reset{1, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(peer);
        typed = console.ReadChar();
        connectedAfter = console.connected();
    });
    ::close(listening);
    EXPECT_EQ(typed, 0);
    EXPECT_FALSE(connectedAfter);
}

// A dump larger than a datagram goes in pieces an IPv4 datagram carries.
TEST_F(DebugChannelsTest, TextAndDumpsGoAsDatagrams) {
    // Both sockets are bound before the kernel runs, so the datagrams queue here and can be read
    // after the receiver's side has ended.
    const int text = boundSocket(SOCK_DGRAM, host.textPort);
    const int dump = boundSocket(SOCK_DGRAM, host.dumpPort);
    Bytes data(100'000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    int printed = 0;
    std::size_t unsent = 1;
    inKernel([&] {
        printed = DebugPrintf("level %d\n", 235);
        unsent = DebugDump(data.data(), data.size());
    });
    const std::vector<Bytes> lines = datagramsAt(text);
    const std::vector<Bytes> pieces = datagramsAt(dump);
    ::close(text);
    ::close(dump);
    // Ten characters are counted for the text, while its datagram has 11 bytes because the
    // terminating zero is sent too.
    EXPECT_EQ(printed, 10);
    EXPECT_EQ(unsent, 0u);
    // The text port gets more than the printed line: one datagram ahead of it, and after it the
    // notice that the raw socket was created, which the dump causes.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::string(lines[1].begin(), lines[1].end()), std::string("level 235\n", 11));
    EXPECT_TRUE(std::string(lines[2].begin(), lines[2].end()).starts_with("Created Raw DGSocket "));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), kLargestDatagram);
    EXPECT_EQ(pieces[1].size(), data.size() - kLargestDatagram);
    // The second piece goes on at the byte where the first one stopped.
    EXPECT_EQ(pieces[1][0], data[kLargestDatagram]);
}

TEST_F(DebugChannelsTest, WithoutADebugHostNothingIsSent) {
    host.address = 0;
    inKernel([&] {
        CTestIO console;
        console.OpenSocket(nullptr);
        EXPECT_FALSE(console.connected());
        EXPECT_EQ(console.Print("abc"), -1);
        EXPECT_EQ(DebugPrintf("x"), -1);
        const std::uint8_t byte = 1;
        // The result is the number of bytes left unsent, here the whole dump of one byte.
        EXPECT_EQ(DebugDump(&byte, 1), 1u);
    });
}

}  // namespace debug_channels_test
}  // namespace application
