// The socket calls on host sockets, driven from processes of the kernel
// stand-in while TCP clients on host threads play the peers: connection
// events, waiting calls that hold up no other process, the stack's error
// numbers, and where the firmware's sockets appear on the host.

#include "platform/net/sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/host_binding.h"
#include "platform/net/tcp_send_buffer.h"
#include "platform/ose/ose_host.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace net::testing {
namespace sockets_test {

constexpr std::uint16_t kFirmwarePort = 5555;
constexpr std::uint32_t kAnyAddress = 0;

class Sockets : public ose::testing::KernelTest {
protected:
    Sockets() : hostPort(freeHostPort()) {
        host::SetListenAddress(INADDR_LOOPBACK);
        host::MapPort(kFirmwarePort, hostPort);
    }
    ~Sockets() override {
        if (client.joinable()) client.join();
        host::ResetBindings();
    }

    // A listening socket on the firmware port; with `events`, connections
    // are announced to the calling process.
    static Socket listenOnFirmwarePort(bool events) {
        const Socket s = socket(kFamilyInternet, kTypeStream, 0);
        const SocketAddress address = InternetAddress(kAnyAddress, kFirmwarePort);
        EXPECT_EQ(bind(s, &address, sizeof address), 0) << errno_of_process();
        if (events) {
            const int self = static_cast<int>(ose::current_process());
            const int on = 1;
            setsockopt(s, kLevelSocket, kOptionEventProcess, &self, sizeof self);
            setsockopt(s, kLevelSocket, kOptionConnectionEvents, &on, sizeof on);
        }
        EXPECT_EQ(listen(s, 10), 0);
        return s;
    }

    // Receives from `s` until a line feed has arrived or the peer closed.
    static std::string receiveLine(Socket s) {
        std::string line;
        char buffer[64];
        while (line.find('\n') == std::string::npos) {
            const int n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        return line;
    }

    std::uint16_t hostPort;
    std::thread client;
};

TEST_F(Sockets, AnnouncesAConnectionToTheEventProcessAndCarriesItsBytesBothWays) {
    std::string echoed;
    bool closedSeen = false;
    int eventSocket = -2;
    int listeningSocket = -3;
    int socketsLeft = -1;
    spawn("server", 10, [&] {
        const Socket listening = listenOnFirmwarePort(true);
        listeningSocket = listening;
        client = std::thread([&] {
            TcpClient peer(hostPort);
            peer.send("ping\n");
            echoed = peer.readUntil("\n");
        });
        ose::Signal* event = ose::receive(ose::any_signal);
        ASSERT_EQ(event->sig_no, kConnectionEvent);
        eventSocket = reinterpret_cast<ConnectionEvent*>(event)->socket;
        ose::free_buf(&event);
        SocketAddress peer{};
        int peerLength = sizeof peer;
        const Socket connection = accept(listening, &peer, &peerLength);
        ASSERT_GE(connection, 0);
        EXPECT_EQ(AddressOf(peer), INADDR_LOOPBACK);
        SocketAddress own{};
        int ownLength = sizeof own;
        EXPECT_EQ(getsockname(connection, &own, &ownLength), 0);
        EXPECT_EQ(AddressOf(own), INADDR_LOOPBACK);
        EXPECT_EQ(PortOf(own), hostPort) << "the host's port, where the client arrived";
        char first = 0;
        ASSERT_EQ(recv(connection, &first, 1, 0), 1);
        int unread = -1;
        EXPECT_EQ(ioctl(connection, kIoctlBytesToRead, &unread), 0);
        EXPECT_EQ(unread, 4) << "the rest of the line, sent in one piece";
        const std::string line = first + receiveLine(connection);
        TcpSendBuffer* buffer = alloc_tcp_buffer();
        line.copy(reinterpret_cast<char*>(buffer->data), line.size());
        buffer->length = static_cast<std::uint32_t>(line.size());
        EXPECT_EQ(send_tcp_buffer(connection, buffer), 5);
        char rest[8];
        closedSeen = recv(connection, rest, sizeof rest, 0) == 0;
        close(connection);
        close(listening);
        socketsLeft = open_socket_count();
    });
    const auto result = run();
    EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
    client.join();
    EXPECT_EQ(eventSocket, listeningSocket);
    EXPECT_EQ(echoed, "ping\n");
    EXPECT_TRUE(closedSeen);
    EXPECT_EQ(socketsLeft, 0);
    EXPECT_EQ(ose::host::buffer_leak_report(), "");
}

// A port mapped to a free one is picked by the host as the firmware binds
// it; the host port it got is told, and a client reaches the firmware
// there. Mapped afresh, it tells no port until the next bind.
TEST_F(Sockets, AFirmwarePortMappedToAFreeOneTellsTheHostPortItsBindGot) {
    host::MapPortToAFreeOne(kFirmwarePort);
    std::uint16_t bound = 0;
    bool reached = false;
    spawn("server", 10, [&] {
        const Socket listening = listenOnFirmwarePort(false);
        bound = host::BoundHostPort(kFirmwarePort);
        client = std::thread([&] { reached = TcpClient().connect(bound); });
        SocketAddress peer{};
        int peerLength = sizeof peer;
        const Socket connection = accept(listening, &peer, &peerLength);
        EXPECT_GE(connection, 0);
        close(connection);
        close(listening);
    });
    const auto result = run();
    EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
    client.join();
    EXPECT_NE(bound, 0);
    EXPECT_TRUE(reached);
    host::MapPortToAFreeOne(kFirmwarePort);
    EXPECT_EQ(host::BoundHostPort(kFirmwarePort), 0);
}

TEST_F(Sockets, AnnouncesEachWaitingConnectionOnce) {
    int announced = 0;
    int accepted = 0;
    std::atomic<bool> done{false};
    spawn("server", 10, [&] {
        const Socket listening = listenOnFirmwarePort(true);
        client = std::thread([&] {
            TcpClient first(hostPort);
            TcpClient second(hostPort);
            while (!done) ::usleep(1000);
        });
        while (accepted < 2) {
            ose::Signal* event = ose::receive(ose::any_signal);
            ++announced;
            ose::free_buf(&event);
            const Socket connection = accept(listening, nullptr, nullptr);
            if (connection >= 0) {
                ++accepted;
                close(connection);
            }
        }
        const ose::SIGSELECT events_only[] = {1, kConnectionEvent};
        ose::Signal* extra = ose::receive_w_tmo(20, events_only);
        if (extra != nullptr) {
            ++announced;
            ose::free_buf(&extra);
        }
        done = true;
        close(listening);
    });
    run();
    // The client reads `done`, which ends with this body: it goes first.
    client.join();
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(announced, 2);
}

// A process waiting for data leaves the CPU to the others.
TEST_F(Sockets, AWaitingReceiveHoldsUpNoOtherProcess) {
    std::atomic<bool> othersDone{false};
    std::vector<std::string> order;
    spawn("reader", 5, [&] {
        const Socket listening = listenOnFirmwarePort(false);
        client = std::thread([&] {
            TcpClient peer(hostPort);
            while (!othersDone) ::usleep(1000);
            peer.send("late\n");
            peer.readFor(50);
        });
        const Socket connection = accept(listening, nullptr, nullptr);
        order.push_back(receiveLine(connection));
        close(connection);
        close(listening);
    });
    spawn("worker", 20, [&] {
        for (int i = 0; i < 5; ++i) ose::delay(10);
        order.emplace_back("worker done");
        othersDone = true;
    });
    run();
    EXPECT_EQ(order, (std::vector<std::string>{"worker done", "late\n"}));
}

// A listener that takes connections with data hands over a client that
// has sent before one that connected first and has not, each with its
// bytes there to be read as it is accepted.
TEST_F(Sockets, AListenerTakingConnectionsWithDataHandsEachOverWithItsBytes) {
    std::vector<std::string> accepted;
    std::atomic<bool> firstTaken{false};
    spawn("server", 10, [&] {
        const Socket listening = listenOnFirmwarePort(false);
        const int silentSeconds = 30;
        EXPECT_EQ(setsockopt(listening, kLevelTcp, kOptionAcceptWithData, &silentSeconds, sizeof silentSeconds), 0);
        client = std::thread([&] {
            TcpClient slow(hostPort);
            TcpClient prompt(hostPort);
            prompt.send("prompt\n");
            while (!firstTaken) ::usleep(1000);
            slow.send("slow\n");
            slow.readFor(50);
        });
        for (int i = 0; i < 2; ++i) {
            const Socket connection = accept(listening, nullptr, nullptr);
            int unread = 0;
            ioctl(connection, kIoctlBytesToRead, &unread);
            accepted.push_back(unread > 0 ? receiveLine(connection) : "nothing to read");
            firstTaken = true;
            close(connection);
        }
        close(listening);
    });
    run();
    EXPECT_EQ(accepted, (std::vector<std::string>{"prompt\n", "slow\n"}));
}

// A receive that must not wait takes what has arrived, says when nothing
// has, and sees the peer's end behind the data; a look leaves the bytes to
// be received.
TEST_F(Sockets, AReceiveWithoutWaitTakesWhatHasArrived) {
    std::vector<int> answers;
    std::string peeked;
    std::string received;
    std::atomic<bool> sent{false};
    spawn("reader", 10, [&] {
        const Socket listening = listenOnFirmwarePort(false);
        client = std::thread([&] {
            TcpClient peer(hostPort);
            while (!sent) ::usleep(1000);
            peer.send("FREQ 1\nFREQ 2\n");
        });
        const Socket connection = accept(listening, nullptr, nullptr);
        char buffer[8];
        answers.push_back(recv(connection, buffer, sizeof buffer, kReceiveDontWait));
        answers.push_back(errno_of_process());
        sent = true;
        client.join();
        char look[32];
        int looked = 0;
        while ((looked = recv(connection, look, sizeof look, kReceivePeek)) < 14) ose::delay(1);
        peeked.assign(look, static_cast<std::size_t>(looked));
        for (int got = 0; (got = recv(connection, buffer, sizeof buffer, kReceiveDontWait)) != 0;) {
            if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
            if (got < 0) ose::delay(1);
        }
        answers.push_back(recv(connection, buffer, sizeof buffer, kReceiveDontWait));
        answers.push_back(recv(connection, buffer, sizeof buffer, 0x40));
        answers.push_back(errno_of_process());
        close(connection);
        close(listening);
    });
    run();
    EXPECT_EQ(answers, (std::vector<int>{-1, kErrorWouldBlock, 0, -1, kErrorInvalid}));
    EXPECT_EQ(peeked, "FREQ 1\nFREQ 2\n");
    EXPECT_EQ(received, "FREQ 1\nFREQ 2\n");
}

// A process killed while it waits in a socket call unwinds at once: what
// holds its socket closes it, and nothing waits for the peer.
TEST_F(Sockets, AProcessKilledInASocketCallUnwindsAndClosesItsSocket) {
    struct Closer {
        Socket s;
        ~Closer() { close(s); }
    };
    std::vector<std::string> order;
    int openWhileWaiting = 0;
    const ose::PROCESS reader = spawn("reader", 5, [&] {
        const Closer listening{listenOnFirmwarePort(false)};
        client = std::thread([&] { TcpClient peer(hostPort); peer.readFor(2000); });
        const Closer connection{accept(listening.s, nullptr, nullptr)};
        char byte = 0;
        order.emplace_back("waits");
        recv(connection.s, &byte, 1, 0);
        order.emplace_back("received");
    });
    spawn("killer", 10, [&] {
        // The reader first waits in accept until the host client connects.
        while (order.empty()) ose::delay(1);
        openWhileWaiting = open_socket_count();
        ose::kill_proc(reader);
        order.emplace_back("killed");
    });
    run();
    EXPECT_EQ(order, (std::vector<std::string>{"waits", "killed"}));
    EXPECT_EQ(openWhileWaiting, 2);
    EXPECT_EQ(open_socket_count(), 0);
}

// With time-outs set, a peer that says nothing, or takes nothing, cannot
// hold a process for longer.
TEST_F(Sockets, ReceivesAndSendsGiveUpAfterTheirTimeOuts) {
    std::vector<int> answers;
    std::atomic<bool> done{false};
    spawn("server", 10, [&] {
        const Socket listening = listenOnFirmwarePort(false);
        client = std::thread([&] {
            TcpClient peer(hostPort);
            while (!done) ::usleep(1000);
        });
        const Socket connection = accept(listening, nullptr, nullptr);
        const int waitMs = 50;
        setsockopt(connection, kLevelSocket, kOptionReceiveTimeout, &waitMs, sizeof waitMs);
        setsockopt(connection, kLevelSocket, kOptionSendTimeout, &waitMs, sizeof waitMs);
        char byte = 0;
        answers.push_back(recv(connection, &byte, 1, 0));
        answers.push_back(errno_of_process());
        const std::string block(16 << 20, 'x');
        answers.push_back(write(connection, block.data(), static_cast<int>(block.size())) < static_cast<int>(block.size()));
        answers.push_back(errno_of_process());
        done = true;
        close(connection);
        close(listening);
    });
    run();
    client.join();  // before `done` ends with this body
    EXPECT_EQ(answers, (std::vector<int>{-1, kErrorWouldBlock, 1, kErrorWouldBlock}));
}

TEST_F(Sockets, ReportsTheStacksErrorNumbers) {
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in held{};
    held.sin_family = AF_INET;
    held.sin_port = htons(hostPort);
    held.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&held), sizeof held), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    std::vector<int> numbers;
    spawn("user", 10, [&] {
        const Socket s = socket(kFamilyInternet, kTypeStream, 0);
        const SocketAddress address = InternetAddress(kAnyAddress, kFirmwarePort);
        EXPECT_EQ(bind(s, &address, sizeof address), -1);
        numbers.push_back(errno_of_process());
        close(s);
        char byte = 0;
        EXPECT_EQ(recv(s, &byte, 1, 0), -1);
        numbers.push_back(errno_of_process());
        EXPECT_EQ(socket(kFamilyInternet, 7, 0), -1);
        numbers.push_back(errno_of_process());
        set_errno(0);
        numbers.push_back(errno_of_process());
    });
    run();
    ::close(holder);
    EXPECT_EQ(numbers, (std::vector<int>{kErrorAddressInUse, kErrorBadSocket, kErrorInvalid, 0}));
    EXPECT_EQ(open_socket_count(), 0);
}

// Writing to a peer that has gone fails with an error number instead of
// ending the program with a broken-pipe signal.
TEST_F(Sockets, AWriteToAClosedPeerFails) {
    int answer = 0;
    int error = 0;
    const std::string block(1 << 20, 'x');
    spawn("writer", 10, [&] {
        const Socket listening = listenOnFirmwarePort(false);
        client = std::thread([&] { TcpClient peer(hostPort); });
        const Socket connection = accept(listening, nullptr, nullptr);
        client.join();
        char byte = 0;
        EXPECT_EQ(recv(connection, &byte, 1, 0), 0);
        answer = write(connection, block.data(), static_cast<int>(block.size()));
        error = errno_of_process();
        close(connection);
        close(listening);
    });
    run();
    EXPECT_LT(answer, static_cast<int>(block.size()));
    EXPECT_TRUE(error == kErrorBrokenPipe || error == kErrorConnectionReset) << error;
}

// A run that ends with sockets still open (its processes were killed at
// the end) leaves none behind: the next run in the same program starts
// with an empty socket table, and the host descriptors are closed.
TEST(SocketsOfASystem, AreClosedWhenTheSystemEnds) {
    std::vector<Socket> opened;
    for (int run = 0; run < 2; ++run) {
        ose::host::Kernel kernel;
        int countAtStart = -1;
        ose::start(ose::create_process(
            ose::ProcessType::prioritized, "opener",
            [&] {
                countAtStart = open_socket_count();
                opened.push_back(socket(kFamilyInternet, kTypeStream, 0));
                ose::host::request_exit(0);
                ose::delay(1000);
            },
            8192, 5));
        kernel.run();
        EXPECT_EQ(countAtStart, 0) << "run " << run;
    }
    EXPECT_EQ(open_socket_count(), 0);
    for (const Socket s : opened) {
        ASSERT_GE(s, 0);
        EXPECT_EQ(::fcntl(s, F_GETFD), -1) << "descriptor " << s << " is still open";
    }
}

TEST(HostBinding, PutsAnyAddressAndMappedPortsWhereTheHostProgramSays) {
    EXPECT_EQ(host::HostEndpointOf(0, 5555).address, 0u);
    EXPECT_EQ(host::HostEndpointOf(0, 5555).port, 5555);
    host::SetListenAddress(INADDR_LOOPBACK);
    host::MapPort(5555, 15555);
    EXPECT_EQ(host::HostEndpointOf(0, 5555).address, INADDR_LOOPBACK);
    EXPECT_EQ(host::HostEndpointOf(0, 5555).port, 15555);
    EXPECT_EQ(host::HostEndpointOf(0, 6000).port, 6000);
    EXPECT_EQ(host::HostEndpointOf(0x0A000001, 5555).address, 0x0A000001u);
    host::MapPort(5555, 0);
    EXPECT_EQ(host::HostEndpointOf(0, 5555).port, 5555);
    host::ResetBindings();
    EXPECT_EQ(host::HostEndpointOf(0, 5555).address, 0u);
}

TEST(HostBinding, AToolsFirmwareListensOnTheLoopbackAtPortsTheHostPicks) {
    host::ListenOnLoopbackAtFreePorts();
    for (const std::uint16_t port : {std::uint16_t{80}, std::uint16_t{81}, std::uint16_t{5555}}) {
        EXPECT_EQ(host::HostEndpointOf(0, port).address, INADDR_LOOPBACK);
        EXPECT_EQ(host::HostEndpointOf(0, port).port, 0);
    }
    host::ResetBindings();
    EXPECT_EQ(host::HostEndpointOf(0, 80).address, 0u);
    EXPECT_EQ(host::HostEndpointOf(0, 80).port, 80);
}

}  // namespace sockets_test
}  // namespace net::testing
