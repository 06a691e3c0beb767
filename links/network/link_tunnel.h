#pragma once
// The IP datagrams of the stack's PPP link and the host's IP stack, which
// carries the firmware's sockets: through a TUN interface of the host that
// the program hands over before the system starts. While the link's IPCP
// is opened the TUN interface is up from the agreed local address to the
// agreed peer address; a datagram the link receives reaches the host
// through it, and what the host routes to the peer goes over the link.
//
// Only sound datagrams between those two addresses pass, in either
// direction: the host never sees a datagram from the link that it would
// have to forward elsewhere, nor one whose header checksum fails, and the
// link never carries one the host meant for another network. The others
// are dropped and counted. The interface's MTU is the peer's MRU, so that
// the host sends the link nothing longer than the peer takes.
//
// Without a TUN interface the link's datagrams go nowhere and nothing is
// sent over it.

#include <cstdint>
#include <memory>
#include <span>

#include "links/network/inet_stack.h"
#include "links/ppp/ppp_buffer.h"
#include "platform/net/tun_interface.h"

namespace links {

// The datagram's length (its total-length field) when it is a sound IPv4
// datagram (its header checksum holds) from `source` to `destination`; 0
// when it may not pass.
std::size_t PassableDatagram(std::span<const std::uint8_t> datagram, std::uint32_t source, std::uint32_t destination);

struct TunnelCounts {
    std::uint64_t toHost;
    std::uint64_t toLink;
    std::uint64_t droppedFromLink;
    std::uint64_t droppedFromHost;
};

// Hands the TUN interface to the stack (nullptr takes it back); before
// StartInetStack.
void SetLinkTunnel(std::shared_ptr<net::host::HostTunnel> tunnel);
TunnelCounts LinkTunnelCounts();

// ---- For the stack's process ----

// Starts the process that reads the TUN interface, when there is one.
void StartLinkTunnel();
// The link `linkId` (its handler's `link` and operations) is up between
// the addresses, its peer taking datagrams of up to `mru` bytes: its
// datagrams go through the tunnel from now on.
void LinkTunnelUp(std::int32_t linkId, void* link, const LinkOperations* operations, std::uint32_t local,
                  std::uint32_t peer, std::uint32_t mru);
void LinkTunnelDown(std::int32_t linkId);
// A datagram the link received and answered to the stack; the caller
// gives the buffer back to the link.
void LinkTunnelToHost(std::int32_t linkId, const ppp::PppBuffer& datagram);
// A buffer the stack lent a link comes back.
void LinkTunnelBufferBack(ppp::PppBuffer* buffer);

}  // namespace links
