#pragma once
// A TUN interface of the host: an IP datagram written to it reaches the
// host's IP stack as if it had come in on that interface, and what the host
// routes out through it is read back. The firmware's sockets are the host's,
// so a link's datagrams reach them this way. The interface is the
// program's own: it exists while the program holds it open, and carries
// IPv4 only.
//
// Creating one needs the right to administer the host's network (root, or
// a network namespace of the user's own, as `unshare -rn` makes).

#include <cstdint>
#include <span>
#include <string>

namespace net::host {

// Where a link's datagrams meet the host's stack: a TUN interface, or a
// stand-in of a test's.
class HostTunnel {
public:
    virtual ~HostTunnel() = default;
    virtual const std::string& name() const = 0;
    // Readable when the host has routed a datagram out through it.
    virtual int descriptor() const = 0;
    // Up as a point-to-point interface from `local` to `peer` (host byte
    // order), a route to the peer alone, sending datagrams of up to `mtu`
    // bytes; false when the host refused.
    virtual bool raise(std::uint32_t local, std::uint32_t peer, std::uint32_t mtu) = 0;
    // Down: the host routes nothing through it any more.
    virtual void lower() = 0;
    // One datagram each; without waiting. read answers 0 when none waits.
    virtual bool write(std::span<const std::uint8_t> datagram) = 0;
    virtual std::size_t read(std::span<std::uint8_t> room) = 0;
};

class TunInterface final : public HostTunnel {
public:
    // Creates the interface `name` (at most 15 characters), down and without
    // an address; throws std::runtime_error with the host's reason.
    explicit TunInterface(const std::string& name);
    ~TunInterface() override;
    TunInterface(const TunInterface&) = delete;
    TunInterface& operator=(const TunInterface&) = delete;

    const std::string& name() const override { return name_; }
    int descriptor() const override { return fd_; }
    bool raise(std::uint32_t local, std::uint32_t peer, std::uint32_t mtu) override;
    void lower() override;
    bool write(std::span<const std::uint8_t> datagram) override;
    std::size_t read(std::span<std::uint8_t> room) override;

private:
    int fd_ = -1;
    std::string name_;
};

}  // namespace net::host
