#pragma once
// The receiver's SCPI-over-TCP listener: an active object with a process
// of its own that owns one listening socket on the remote-control port
// (PAR_LAN_PORT, 5000 to 9999, 5555 by default), accepts every connection
// waiting each time the stack reports one, gives each accepted socket
// no-delay and a 64-second keep-alive and hands it to the receiver object,
// which makes a session of it. The receiver object refuses a connection
// beyond its session slots; the server then asks once more when no process
// can run, which frees the slots of clients that have left meanwhile, and
// closes the socket when refused again.
//
// The socket is opened with address reuse, so that the port can be taken
// again at once after a restart or a port change. When the port cannot be
// bound the server says so on standard error and stays deaf until the
// next port change: it never listens on a port the host picked itself.
// Nobody logs in on this port; whoever reaches it controls the receiver.

#include <array>
#include <cstdint>

#include "platform/net/sockets.h"
#include "receiver/runtime/generic.h"

namespace receiver {
class CDevice;
}

namespace remote {

inline constexpr ose::SIGSELECT SIG_LAN_PORT_CHANGE = 0x130000;

class CLanServer : public receiver::CGeneric {
public:
    CLanServer() = default;
    ~CLanServer() override;

    // Stores the port, creates and starts the server's process and opens
    // the listening socket.
    void Start(std::uint32_t port);
    // The receiver object that connections are handed to.
    void SetDevice(receiver::CDevice* device) { device_ = device; }
    // Hands the server the move: its process closes the listening socket
    // and opens one on the new port. The caller does not wait for it.
    void ChangePort(std::uint32_t port);

    // A connection event of the listening socket, or a port change;
    // answers 0 for any other signal.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    // Gives an accepted socket its options and hands it to the receiver
    // object; answers the session number, or what closing the refused
    // socket answered.
    std::int32_t ConfigureConnection(net::Socket socket, const net::SocketAddress& peer);

    net::Socket ListenSocket() const { return listenSocket_; }
    std::uint16_t Port() const { return static_cast<std::uint16_t>(port_); }

private:
    void openSocket();
    std::int32_t acceptConnection(receiver::CGenericMessage* event);
    std::int32_t askForSession(const std::array<std::uint32_t, 6>& arguments);
    void closeListenSocket();

    std::uint32_t port_ = 0;
    net::Socket listenSocket_ = net::kNoSocket;
    receiver::CDevice* device_ = nullptr;
};

}  // namespace remote
