// The listening socket, the connection events and the hand-over of each
// accepted socket to the receiver object.

#include "remote/server/lan_server.h"

#include <array>

#include "platform/net/host_binding.h"
#include "platform/net/server_notices.h"
#include "platform/ose/ose_host.h"
#include "receiver/device/device.h"

namespace remote {

namespace {

constexpr std::size_t kServerStack = 512;
constexpr ose::OSPRIORITY kServerPriority = 11;
constexpr int kBacklog = 10;
constexpr int kKeepAliveIdleSeconds = 64;
constexpr int kTcpFlagsValue = 128;
constexpr std::uint32_t kAnyAddress = 0;

struct PortChangeMessage : receiver::CGenericMessage {
    explicit PortChangeMessage(std::uint32_t newPort) : receiver::CGenericMessage(SIG_LAN_PORT_CHANGE), port(newPort) {}
    std::uint32_t port;
};

int setOption(net::Socket socket, int level, int option, int value) {
    return net::setsockopt(socket, level, option, &value, sizeof value);
}

// A port the host program stands another for moves with its option; one
// set over SCPI is used as it stands and moves with the setting.
net::host::Face scpiFace(std::uint16_t port) {
    return {"SCPI", net::host::PortMapped(port) ? "--scpi-port" : "SYST:COMM:LAN:PORT", "--scpi-bind", true};
}

}  // namespace

CLanServer::~CLanServer() { closeListenSocket(); }

void CLanServer::Start(std::uint32_t port) {
    port_ = port;
    ose::start(StartProcess(kServerStack, kServerPriority, this, nullptr));
    openSocket();
}

// Posted, not called: the receiver object asks for the move, and the server
// may at that moment be waiting for the receiver object to take a new
// connection. Neither may then wait for the other.
void CLanServer::ChangePort(std::uint32_t port) { Post(receiver::NewMessage<PortChangeMessage>(port)); }

// Any failure leaves the server without a socket: a socket that was not
// bound must not listen, or the host would give it a port of its own.
void CLanServer::openSocket() {
    const auto port = static_cast<std::uint16_t>(port_);
    listenSocket_ = net::socket(net::kFamilyInternet, net::kTypeStream, 0);
    if (listenSocket_ == net::kNoSocket) {
        net::host::TellCannotListen(scpiFace(port), port, net::errno_of_process());
        return;
    }
    setOption(listenSocket_, net::kLevelSocket, net::kOptionReuseAddress, 1);
    const net::SocketAddress address = net::InternetAddress(kAnyAddress, port);
    if (net::bind(listenSocket_, &address, sizeof address) != 0) {
        net::host::TellCannotListen(scpiFace(port), port, net::errno_of_process());
        closeListenSocket();
        return;
    }
    setOption(listenSocket_, net::kLevelSocket, net::kOptionEventProcess, static_cast<int>(OwnerProcess()));
    setOption(listenSocket_, net::kLevelSocket, net::kOptionConnectionEvents, 1);
    net::listen(listenSocket_, kBacklog);
    net::host::TellListening(scpiFace(port), listenSocket_);
}

void CLanServer::closeListenSocket() {
    if (listenSocket_ != net::kNoSocket) {
        net::close(listenSocket_);
        listenSocket_ = net::kNoSocket;
    }
}

std::int32_t CLanServer::HandleSignal(receiver::CGenericMessage* message) {
    switch (receiver::messageNumberOf(message->signalNumber)) {
    case net::kConnectionEvent:
        return acceptConnection(message);
    case SIG_LAN_PORT_CHANGE:
        closeListenSocket();
        port_ = static_cast<const PortChangeMessage*>(message)->port;
        openSocket();
        return CGeneric::HandleSignal(message);
    default:
        return 0;
    }
}

// Every connection that waits is taken at each event, so that the listen
// backlog is empty again at once however fast clients come (a connection
// beyond it would wait for the client's retry, a second later); the
// receiver object closes at once those it has no session for. The event is
// released once a connection came of it, when none was left (an event for
// connections taken meanwhile), or when the stack's socket table is full;
// after any other failure it is left to the process, which frees it.
std::int32_t CLanServer::acceptConnection(receiver::CGenericMessage* event) {
    bool accepted = false;
    for (;;) {
        net::SocketAddress peer{};
        int peerLength = sizeof peer;
        const net::Socket socket = net::accept(listenSocket_, &peer, &peerLength);
        if (socket == net::kNoSocket) break;
        ConfigureConnection(socket, peer);
        accepted = true;
    }
    const int error = net::errno_of_process();
    if (!accepted && error != net::kErrorTableFull && error != net::kErrorWouldBlock) return 0;
    return CGeneric::HandleSignal(event);
}

std::int32_t CLanServer::ConfigureConnection(net::Socket socket, const net::SocketAddress& peer) {
    setOption(socket, net::kLevelTcp, net::kOptionNoDelay, 1);
    setOption(socket, net::kLevelTcp, net::kOptionTcpFlags, kTcpFlagsValue);
    setOption(socket, net::kLevelSocket, net::kOptionKeepAlive, 1);
    setOption(socket, net::kLevelTcp, net::kOptionKeepAliveIdle, kKeepAliveIdleSeconds);
    const std::array<std::uint32_t, 6> arguments{static_cast<std::uint32_t>(socket), net::AddressOf(peer),
                                                 net::PortOf(peer), 0, 0, 0};
    std::int32_t session = askForSession(arguments);
    if (session < 0) {
        // A client that left while the receiver object was held (a long
        // measurement) keeps its session until its reader sees the end of
        // its input, at the host's next look at the sockets; the accept
        // loop, running all the while, would otherwise fill the slots with
        // such sessions and close the clients that stayed. Once no process
        // can run the host has looked, and those sessions, which come before
        // the server, end before it asks again.
        ose::host::wait_until_idle();
        session = askForSession(arguments);
    }
    if (session < 0) {
        return net::close(socket);
    }
    return session;
}

std::int32_t CLanServer::askForSession(const std::array<std::uint32_t, 6>& arguments) {
    return device_ != nullptr ? device_->AcceptConnection(receiver::SessionKind::network, arguments) : -1;
}

}  // namespace remote
