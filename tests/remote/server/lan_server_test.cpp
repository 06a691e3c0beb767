// The SCPI server on real TCP connections: accepted sockets with their
// options handed to the receiver object, the session limit, a port change,
// and a port that cannot be bound.

#include "remote/server/lan_server.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/net/host_binding.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/receiver/device/device_fixture.h"
#include "tests/support/patience.h"

namespace remote::testing {
namespace lan_server_test {

using net::testing::TcpClient;

constexpr std::uint16_t kPort = 5555;
constexpr std::uint16_t kOtherPort = 6000;

int socketOption(int socket, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(socket, level, option, &value, &length);
    return value;
}

// True when a single attempt to connect to the port succeeds.
bool acceptsConnections(std::uint16_t hostPort) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(hostPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

class LanServerTest : public receiver::testing::DeviceTest {
protected:
    LanServerTest() : hostPort(net::testing::freeHostPort()), otherHostPort(net::testing::freeHostPort()) {
        net::host::SetListenAddress(INADDR_LOOPBACK);
        net::host::MapPort(kPort, hostPort);
        net::host::MapPort(kOtherPort, otherHostPort);
    }
    ~LanServerTest() override {
        if (peers.joinable()) peers.join();
        net::host::ResetBindings();
    }

    // Serves the receiver object's messages until the peers' thread is
    // done; a process of its own looks for that and wakes it.
    void serveUntilPeersAreDone() {
        spawn("observer", 20, [this] {
            while (!peersDone) ose::delay(5);
            ose::Signal* wake = ose::alloc(sizeof(ose::Signal), 0x99);
            ose::send(&wake, device.OwnerProcess());
        });
        serveUntil([this] { return peersDone.load(); });
        peers.join();
    }

    // Lets the server's process serve a move asked for; it does so once the
    // caller waits.
    void awaitPort(std::uint16_t port) {
        while (server.Port() != port) ose::delay(1);
    }

    std::uint16_t hostPort;
    std::uint16_t otherHostPort;
    std::thread peers;
    std::atomic<bool> peersDone{false};
    CLanServer server;
};

TEST_F(LanServerTest, HandsTwoConnectionsOverWithTheirOptionsAndClosesAThirdAtOnce) {
    bool thirdClosed = false;
    runDevice([&] {
        server.Start(kPort);
        server.SetDevice(&device);
        peers = std::thread([&] {
            TcpClient first(hostPort);
            TcpClient second(hostPort);
            TcpClient third(hostPort);
            thirdClosed = third.closedByPeer();
            peersDone = true;
        });
        serveUntilPeersAreDone();
        ASSERT_EQ(sessionsMade.size(), 2u);
        EXPECT_EQ(sessionsMade[0]->startedInSlot, 1);
        EXPECT_EQ(sessionsMade[1]->startedInSlot, 2);
        const auto socket = static_cast<int>(sessionsMade[0]->startedWith[0]);
        EXPECT_EQ(sessionsMade[0]->startedWith[1], INADDR_LOOPBACK);
        EXPECT_NE(sessionsMade[0]->startedWith[2], 0u);
        EXPECT_EQ(socketOption(socket, IPPROTO_TCP, TCP_NODELAY), 1);
        EXPECT_EQ(socketOption(socket, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(socketOption(socket, IPPROTO_TCP, TCP_KEEPIDLE), 64);
        for (const auto* session : sessionsMade) net::close(static_cast<net::Socket>(session->startedWith[0]));
    });
    EXPECT_TRUE(thirdClosed);
}

// One connection event takes every connection that waits, so that the
// listen backlog is empty again at once: the first two become sessions and
// the third, beyond the receiver object's slots, is closed at once. The
// stack's own events are off here; the test sends the one event.
TEST_F(LanServerTest, OneConnectionEventTakesEveryConnectionWaiting) {
    std::atomic<bool> waiting{false};
    bool thirdClosed = false;
    runDevice([&] {
        server.Start(kPort);
        server.SetDevice(&device);
        const int off = 0;
        net::setsockopt(server.ListenSocket(), net::kLevelSocket, net::kOptionConnectionEvents, &off, sizeof off);
        peers = std::thread([&] {
            TcpClient first(hostPort);
            TcpClient second(hostPort);
            TcpClient third(hostPort);
            waiting = true;
            thirdClosed = third.closedByPeer();
            peersDone = true;
        });
        while (!waiting) ose::delay(1);
        auto* event =
            reinterpret_cast<net::ConnectionEvent*>(ose::alloc(sizeof(net::ConnectionEvent), net::kConnectionEvent));
        event->socket = server.ListenSocket();
        auto* signal = reinterpret_cast<ose::Signal*>(event);
        ose::send(&signal, server.OwnerProcess());
        serveUntilPeersAreDone();
        EXPECT_EQ(sessionsMade.size(), 2u);
        for (const auto* session : sessionsMade) net::close(static_cast<net::Socket>(session->startedWith[0]));
    });
    EXPECT_TRUE(thirdClosed);
}

TEST_F(LanServerTest, MovesToANewPortAndLeavesTheOldOne) {
    bool oldPortAnswered = true;
    bool newPortAnswered = false;
    runDevice([&] {
        server.Start(kPort);
        server.ChangePort(kOtherPort);
        awaitPort(kOtherPort);
        peers = std::thread([&] {
            oldPortAnswered = acceptsConnections(hostPort);
            TcpClient client(otherHostPort);
            newPortAnswered = client.connected() && client.closedByPeer();
            peersDone = true;
        });
        serveUntilPeersAreDone();
    });
    EXPECT_FALSE(oldPortAnswered);
    EXPECT_TRUE(newPortAnswered) << "a connection the receiver object cannot take is closed";
}

// The receiver object moves the server while the server waits for it to
// make a session of a new connection: neither may wait for the other. The
// receiver object holds the server's request until it has asked for the
// move, as it does when a client connects just as a port change arrives.
TEST_F(LanServerTest, MovesWhileWaitingForTheReceiverObjectToTakeAConnection) {
    bool moveAskedFor = false;
    bool newPortAnswered = false;
    runDevice([&] {
        server.Start(kPort);
        server.SetDevice(&device);
        peers = std::thread([&] {
            TcpClient first(hostPort);
            TcpClient second(otherHostPort);
            newPortAnswered = second.connected();
            peersDone = true;
        });
        const ose::SIGSELECT addSession[] = {1, receiver::stampedWith(receiver::SIG_ADD_SESSION, device.ObjectIndex())};
        ose::Signal* request = nullptr;
        const auto end = std::chrono::steady_clock::now() + test_support::kPatience;
        while (request == nullptr && std::chrono::steady_clock::now() < end) request = ose::receive_w_tmo(10, addSession);
        ASSERT_NE(request, nullptr) << "the server hands the connection over";
        spawn("watch", 20, [&] {
            ose::delay(1000);
            if (moveAskedFor) return;
            ADD_FAILURE() << "the receiver object and the server wait for each other";
            ose::host::request_exit(1);
        });
        server.ChangePort(kOtherPort);
        moveAskedFor = true;
        receiver::DispatchSignal(request);
        serveUntilPeersAreDone();
        for (const auto* session : sessionsMade) net::close(static_cast<net::Socket>(session->startedWith[0]));
    });
    EXPECT_TRUE(newPortAnswered);
}

// A bound port must not be taken over: the server says so and listens
// nowhere, rather than on a port that the host picks for an unbound socket.
TEST_F(LanServerTest, StaysDeafOnAPortItCannotBindAndSaysSo) {
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in held{};
    held.sin_family = AF_INET;
    held.sin_port = htons(hostPort);
    held.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&held), sizeof held), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ::testing::internal::CaptureStderr();
    runDevice([&] {
        server.Start(kPort);
        EXPECT_EQ(server.ListenSocket(), net::kNoSocket);
        EXPECT_EQ(net::open_socket_count(), 0);
        server.ChangePort(kOtherPort);
        awaitPort(kOtherPort);
        EXPECT_NE(server.ListenSocket(), net::kNoSocket);
    });
    const std::string shown = ::testing::internal::GetCapturedStderr();
    ::close(holder);
    const std::string expected = "SCPI cannot listen on 127.0.0.1:" + std::to_string(hostPort) +
                                 ": Address already in use; --scpi-port moves it\n";
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
}

}  // namespace lan_server_test
}  // namespace remote::testing
