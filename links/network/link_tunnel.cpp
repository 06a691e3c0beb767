/*
 * Moves IPv4 datagrams between the host's TUN device and one PPP link at a time, around a single
 * shared state that holds the device, the carried link, the counts and a buffer pool. A reader
 * process waits on the device, checks what it reads against the link's addresses and passes it to
 * the link's output operation; datagrams from the link are checked with the addresses swapped and
 * written to the device. The device has to be set before the start, which creates no reader
 * without one. Link up and link down then switch the carrying on and off.
 */
#include "links/network/link_tunnel.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"

namespace links {
namespace link_tunnel_detail {

constexpr std::size_t kReaderStack = 8192;
constexpr ose::OSPRIORITY kReaderPriority = 9;
constexpr std::uint32_t kStackMark = 0x0A0B0C0D;
// A link whose transmit queue is full takes a datagram a little later, as
// the line drains; one that stays full that long drops it.
constexpr ose::OSTIME kQueueWaitMs = 2;
// 500 waits of 2 ms let a full link hold up the reader for about one second per datagram.
constexpr int kMostQueueWaits = 500;
constexpr std::int32_t kQueueFull = -4;

// The interface's MTU follows the peer's MRU within what IPv4 needs and the
// buffers hold.
constexpr std::uint32_t kLeastMtu = 68;
constexpr std::uint32_t kMostMtu = 1500;

// The link the tunnel carries, while one is up.
struct Carried {
    bool up = false;
    std::int32_t linkId = 0;
    void* link = nullptr;
    const LinkOperations* operations = nullptr;
    std::uint32_t local = 0;
    std::uint32_t peer = 0;
};

struct TunnelState {
    std::shared_ptr<net::host::HostTunnel> device;
    Carried carried;
    TunnelCounts counts{};
    ppp::BufferPool<ppp::PppBuffer> pool;
};

TunnelState& carrier() {
    static TunnelState s;
    return s;
}

void dropFromHost(ppp::PppBuffer* buffer) {
    ++carrier().counts.droppedFromHost;
    carrier().pool.give(buffer);
}

// Hands the datagram to the link, waiting while its queue is full.
void sendOverLink(ppp::PppBuffer* buffer) {
    // Other processes run during the delay, so the link may go down or another may come up. The
    // remembered id is compared on each round, and the datagram is dropped rather than sent over a
    // link with other addresses.
    const std::int32_t linkId = carrier().carried.linkId;
    for (int waits = 0;; ++waits) {
        const Carried& carried = carrier().carried;
        if (!carried.up || carried.linkId != linkId) break;
        const std::int32_t result = carried.operations->output(carried.link, buffer);
        if (result == 0) {
            // The link now holds the buffer; it returns to the pool through LinkTunnelBufferBack,
            // not here.
            ++carrier().counts.toLink;
            return;
        }
        if (result != kQueueFull || waits == kMostQueueWaits) break;
        ose::delay(kQueueWaitMs);
    }
    dropFromHost(buffer);
}

void readTunnel() {
    // Bound once for the life of the process, so the device must stay the same after the start.
    net::host::HostTunnel& device = *carrier().device;
    for (;;) {
        ose::host::wait_input(device.descriptor(), POLLIN);
        ppp::PppBuffer* buffer = ppp::TakeEmptyBuffer(carrier().pool, kStackMark);
        const std::size_t got = device.read({buffer->data, ppp::kDataAreaBytes});
        if (got == 0) {
            carrier().pool.give(buffer);
            continue;
        }
        const Carried& carried = carrier().carried;
        // The length becomes the datagram's own total length, not the bytes read, so trailing
        // bytes are left out; 0 marks a drop.
        buffer->length = static_cast<std::uint32_t>(
            carried.up ? PassableDatagram({buffer->data, got}, carried.local, carried.peer) : 0);
        if (buffer->length == 0) {
            dropFromHost(buffer);
        } else {
            sendOverLink(buffer);
        }
    }
}

// The header's 16-bit words summed in ones' complement: 0xFFFF when its
// checksum field holds.
bool headerSumHolds(std::span<const std::uint8_t> header) {
    // Carries are folded back in until the sum fits 16 bits: 0x2FFFD becomes 0xFFFD + 2 = 0xFFFF,
    // which holds.
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at + 1 < header.size(); at += 2) sum += byteorder::load_be16(header.data() + at);
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return sum == 0xFFFF;
}

}  // namespace link_tunnel_detail

using link_tunnel_detail::carrier;
using link_tunnel_detail::Carried;

std::size_t PassableDatagram(std::span<const std::uint8_t> datagram, std::uint32_t source, std::uint32_t destination) {
    constexpr std::size_t kShortestHeader = 20;
    constexpr std::size_t kSourceAt = 12, kDestinationAt = 16;
    if (datagram.size() < kShortestHeader || datagram[0] >> 4 != 4) return 0;
    // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes.
    const std::size_t header = (datagram[0] & 0x0F) * 4u;
    const std::size_t total = byteorder::load_be16(datagram.data() + 2);
    // With 20 <= header <= total <= size, the reads below stay inside the datagram.
    if (header < kShortestHeader || total < header || total > datagram.size()) return 0;
    if (byteorder::load_be32(datagram.data() + kSourceAt) != source ||
        byteorder::load_be32(datagram.data() + kDestinationAt) != destination) {
        return 0;
    }
    return link_tunnel_detail::headerSumHolds(datagram.first(header)) ? total : 0;
}

void SetLinkTunnel(std::shared_ptr<net::host::HostTunnel> tunnel) {
    carrier().device = std::move(tunnel);
    carrier().carried = {};
}

TunnelCounts LinkTunnelCounts() { return carrier().counts; }

void StartLinkTunnel() {
    carrier().carried = {};
    carrier().counts = {};
    if (carrier().device == nullptr) return;
    const ose::PROCESS reader =
        ose::create_process(ose::ProcessType::prioritized, "ose_inet_tunnel", link_tunnel_detail::readTunnel,
                            link_tunnel_detail::kReaderStack, link_tunnel_detail::kReaderPriority);
    ose::start(reader);
}

void LinkTunnelUp(std::int32_t linkId, void* link, const LinkOperations* operations, std::uint32_t local,
                  std::uint32_t peer, std::uint32_t mru) {
    if (carrier().device == nullptr || carrier().carried.up) return;
    // An MRU of 1600 gives 1500, one of 40 gives 68.
    const std::uint32_t mtu = std::clamp(mru, link_tunnel_detail::kLeastMtu, link_tunnel_detail::kMostMtu);
    if (!carrier().device->raise(local, peer, mtu)) {
        std::fprintf(stderr, "firmware: the host did not take TUN interface %s up; the link's datagrams go nowhere\n",
                     carrier().device->name().c_str());
        return;
    }
    // Set after the interface is up; until then the reader drops what it reads.
    carrier().carried = {true, linkId, link, operations, local, peer};
}

void LinkTunnelDown(std::int32_t linkId) {
    // A link that was turned away because another was up must not take that one down.
    if (!carrier().carried.up || carrier().carried.linkId != linkId) return;
    carrier().carried = {};
    carrier().device->lower();
}

void LinkTunnelToHost(std::int32_t linkId, const ppp::PppBuffer& datagram) {
    const Carried& carried = carrier().carried;
    const std::size_t length = carried.up && carried.linkId == linkId
                                   ? PassableDatagram({datagram.data, datagram.length}, carried.peer, carried.local)
                                   : 0;
    if (length != 0 && carrier().device->write({datagram.data, length})) {
        ++carrier().counts.toHost;
    } else {
        ++carrier().counts.droppedFromLink;
    }
}

void LinkTunnelBufferBack(ppp::PppBuffer* buffer) { carrier().pool.give(buffer); }

}  // namespace links
