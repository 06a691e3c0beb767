/*
 * Creates a TUN device and moves bare IPv4 datagrams through its non-blocking descriptor. The
 * constructor opens the device and leaves it down; raise then sets MTU, addresses and flags by
 * ioctl on a short-lived datagram socket, since these requests go to a network socket and not to
 * the TUN descriptor. Each request names the interface, so name_ is what ties the two paths
 * together.
 */
#include "platform/net/tun_interface.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/ose/ose_host.h"

namespace net::host {
namespace {

ifreq requestFor(const std::string& name) {
    ifreq request{};
    // The record starts zeroed and one byte is left over, so the name always ends in a zero.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    return request;
}

void putAddress(sockaddr& field, std::uint32_t address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address);
    std::memcpy(&field, &in, sizeof in);
}

// Interface requests go on a socket of their own.
class ControlSocket {
public:
    ControlSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~ControlSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;
    bool ask(unsigned long request, ifreq& argument) const { return fd_ >= 0 && ::ioctl(fd_, request, &argument) == 0; }
    bool setAddress(unsigned long request, const std::string& name, std::uint32_t address) const {
        ifreq argument = requestFor(name);
        // Local address, peer and netmask share one union in ifreq, so filling ifr_addr serves all
        // three requests.
        putAddress(argument.ifr_addr, address);
        return ask(request, argument);
    }
    bool setMtu(const std::string& name, std::uint32_t mtu) const {
        ifreq argument = requestFor(name);
        argument.ifr_mtu = static_cast<int>(mtu);
        return ask(SIOCSIFMTU, argument);
    }
    bool setUp(const std::string& name, bool up) const {
        ifreq argument = requestFor(name);
        // Setting flags replaces the whole set, so the current ones are read first and the others
        // kept.
        if (!ask(SIOCGIFFLAGS, argument)) return false;
        const short upFlags = IFF_UP | IFF_RUNNING;
        argument.ifr_flags = static_cast<short>(up ? argument.ifr_flags | upFlags : argument.ifr_flags & ~upFlags);
        return ask(SIOCSIFFLAGS, argument);
    }

private:
    int fd_;
};

}  // namespace

TunInterface::TunInterface(const std::string& name) : name_(name) {
    if (name.empty() || name.size() >= IFNAMSIZ) throw std::runtime_error("an interface name has 1 to 15 characters");
    fd_ = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ifreq request = requestFor(name);
    // Without IFF_NO_PI every datagram would carry a 4-byte header in front.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (fd_ < 0 || ::ioctl(fd_, TUNSETIFF, &request) != 0) {
        // Taken before close, which may change errno. The destructor does not run when a
        // constructor throws, so the descriptor is closed here.
        const std::string reason = std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("no TUN interface " + name + ": " + reason);
    }
    // The link carries IPv4 alone: the host is not to send it its own
    // IPv6 neighbour traffic. Without IPv6 on the host there is none anyway.
    std::ofstream("/proc/sys/net/ipv6/conf/" + name + "/disable_ipv6") << "1\n";
}

TunInterface::~TunInterface() {
    // Announced while the descriptor is still open; once closed, its number can be given to
    // another file.
    ose::host::closing_fd(fd_);
    ::close(fd_);
}

bool TunInterface::raise(std::uint32_t local, std::uint32_t peer, std::uint32_t mtu) {
    const ControlSocket control;
    // The local address comes before peer and netmask, which Linux refuses on an interface without
    // one. The first refusal ends the chain, and settings already made stay.
    return control.setMtu(name_, mtu) && control.setAddress(SIOCSIFADDR, name_, local) &&
           control.setAddress(SIOCSIFDSTADDR, name_, peer) && control.setAddress(SIOCSIFNETMASK, name_, 0xFFFFFFFF) &&
           control.setUp(name_, true);
}

void TunInterface::lower() { ControlSocket().setUp(name_, false); }

bool TunInterface::write(std::span<const std::uint8_t> datagram) {
    // A full queue fails at once instead of waiting, and the datagram is not kept for another try.
    return ::write(fd_, datagram.data(), datagram.size()) == static_cast<ssize_t>(datagram.size());
}

std::size_t TunInterface::read(std::span<std::uint8_t> room) {
    // Errors also answer 0. A datagram longer than the room is cut and its rest lost.
    const ssize_t got = ::read(fd_, room.data(), room.size());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace net::host
