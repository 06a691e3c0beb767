// The link's IP datagrams and the host's stack: a stand-in of the TUN
// interface over a datagram socket pair, whose far end the test reads and
// writes as the host would, and the scripted peer on the line.

#include <sys/socket.h>
#include <unistd.h>

#include "links/network/link_tunnel.h"
#include "tests/links/ppp/ppp_link_fixture.h"

namespace links::ppp::testing {
namespace ppp_tunnel_test {

constexpr std::uint32_t kElsewhere = 0x0A090909;  // 10.9.9.9

// Sets the header checksum of the datagram's header of `length` bytes.
void sumHeader(Bytes& datagram, std::size_t length = 20) {
    // The checksum field must be zero while the words are added. A header summed a second time,
    // like the one with options below, still carries its old value, which would spoil the new sum.
    datagram[10] = datagram[11] = 0;
    std::uint32_t sum = 0;
    // Adds the header as 16-bit words, high byte first. `length` must be even and within the
    // datagram, since each step reads two bytes.
    for (std::size_t at = 0; at < length; at += 2) sum += static_cast<std::uint32_t>(datagram[at] << 8 | datagram[at + 1]);
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    // With the carries folded back into 16 bits, the complement is stored high byte first, so a
    // receiver that adds up the whole header gets 0xFFFF.
    datagram[10] = static_cast<std::uint8_t>(~sum >> 8);
    datagram[11] = static_cast<std::uint8_t>(~sum);
}

// An IPv4 datagram {header of 20 bytes, `payload`} from `source` to
// `destination`, its header checksum set.
Bytes datagramOf(std::uint32_t source, std::uint32_t destination, const Bytes& payload = textBytes("data")) {
    // 0x45 is version 4 with a header of five 32-bit words; 64 is the time to live, at byte 8, and
    // 17 the protocol, UDP. The default payload of 4 bytes gives a total length of 24.
    Bytes datagram = Bytes{0x45, 0} + be16(static_cast<std::uint16_t>(20 + payload.size())) +
                     Bytes{0, 1, 0, 0, 64, 17, 0, 0} + be32(source) + be32(destination) + payload;
    sumHeader(datagram);
    return datagram;
}

// The link works on ends_[0] through the overridden methods, the test on ends_[1] through
// hostSends and hostReceived. raise and lower configure no interface; they set the fields that the
// tests compare.
class HostEnd final : public net::host::HostTunnel {
public:
    // SOCK_SEQPACKET keeps the bounds of each datagram, so one send is one recv. SOCK_NONBLOCK
    // makes an empty socket answer at once; without it hostReceived would hang after the last
    // datagram.
    HostEnd() { ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends_); }
    ~HostEnd() override {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    // The destructor closes both descriptors, so a copy would close them a second time.
    HostEnd(const HostEnd&) = delete;
    HostEnd& operator=(const HostEnd&) = delete;

    const std::string& name() const override { return name_; }
    int descriptor() const override { return ends_[0]; }
    bool raise(std::uint32_t local, std::uint32_t peer, std::uint32_t mtu) override {
        raised = {local, peer};
        raisedMtu = mtu;
        return true;
    }
    // {0, 0} stands for an interface that is down; raisedMtu keeps its last value.
    void lower() override { raised = {0, 0}; }
    bool write(std::span<const std::uint8_t> datagram) override {
        return ::send(ends_[0], datagram.data(), datagram.size(), 0) == static_cast<ssize_t>(datagram.size());
    }
    std::size_t read(std::span<std::uint8_t> room) override {
        const ssize_t got = ::recv(ends_[0], room.data(), room.size(), 0);
        // An empty socket and a failed recv both come back as 0.
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    // The host's side.
    void hostSends(const Bytes& datagram) { ::send(ends_[1], datagram.data(), datagram.size(), 0); }
    std::vector<Bytes> hostReceived() {
        std::vector<Bytes> all;
        for (Bytes room(2048);;) {
            const ssize_t got = ::recv(ends_[1], room.data(), room.size(), 0);
            // The socket is empty now, so the next call returns only what arrives after this one.
            if (got <= 0) return all;
            all.emplace_back(room.begin(), room.begin() + got);
        }
    }

    std::pair<std::uint32_t, std::uint32_t> raised{0, 0};
    std::uint32_t raisedMtu = 0;

private:
    int ends_[2] = {-1, -1};
    std::string name_ = "PPP0";
};

class PppTunnelTest : public PppLinkTest {
protected:
    PppTunnelTest() {
        // The member initializer has built host before this body runs, and the tunnel is set
        // before it is started.
        SetLinkTunnel(host);
        StartLinkTunnel();
    }
    ~PppTunnelTest() override { SetLinkTunnel(nullptr); }

    std::shared_ptr<HostEnd> host = std::make_shared<HostEnd>();
};

TEST(PassableDatagramTest, OnlySoundIpv4DatagramsBetweenTheTwoAddressesPass) {
    const Bytes good = datagramOf(kPeer, kLocal);
    Bytes withOptions = datagramOf(kPeer, kLocal, Bytes(8, 1));
    // Seven words of header: the 8 payload bytes become options, and the checksum must cover 28
    // bytes instead of 20.
    withOptions[0] = 0x47;
    sumHeader(withOptions, 28);
    Bytes badSum = good;
    badSum[11] ^= 0x01;
    Bytes unsummedOptions = withOptions;
    unsummedOptions[27] ^= 0x01;
    Bytes ipv6 = good;
    ipv6[0] = 0x60;
    Bytes shortHeader = good;
    // Four words are 16 bytes, less than the smallest IPv4 header.
    shortHeader[0] = 0x44;
    Bytes overlong = good;
    // The total length now claims 200 bytes where the datagram has 24.
    overlong[3] = 200;
    struct Case {
        const char* what;
        Bytes datagram;
        std::size_t length;
    };
    // `length` is how much may pass, 0 for a refusal. It follows the header's total length, not
    // the frame's size: with 6 bytes of padding 30 bytes come in and 24 pass.
    const Case cases[] = {
        {"from the peer to us", good, good.size()},
        {"with options", withOptions, withOptions.size()},
        {"followed by padding", good + Bytes(6, 0), good.size()},
        {"from elsewhere", datagramOf(kElsewhere, kLocal), 0},
        {"to elsewhere", datagramOf(kPeer, kElsewhere), 0},
        {"the other way round", datagramOf(kLocal, kPeer), 0},
        {"IPv6", ipv6, 0},
        {"a header shorter than 20 bytes", shortHeader, 0},
        {"a total length past the frame", overlong, 0},
        {"a cut header", Bytes(good.begin(), good.begin() + 19), 0},
        {"a header checksum that fails", badSum, 0},
        {"options outside the header checksum", unsummedOptions, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PassableDatagram(c.datagram, kPeer, kLocal), c.length) << c.what;
}

TEST_F(PppTunnelTest, DatagramsPassBetweenLinkAndHostOnlyBetweenTheAgreedAddressesWhileIpcpIsOpened) {
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer}), PppStatus::done);
        // PPP's address and control bytes, then protocol 0x0021, IPv4.
        const Bytes header{0xFF, 0x03, 0x00, 0x21};
        // Sent before LCP and IPCP are opened, so even this well-formed datagram must not reach
        // the host.
        peer.sendFrame(header + datagramOf(kPeer, kLocal));
        openLcp(peer);
        openIpcp(peer);
        EXPECT_EQ(host->raised, std::make_pair(kLocal, kPeer));
        EXPECT_TRUE(host->hostReceived().empty()) << "nothing before IPCP";

        const Bytes welcome = datagramOf(kPeer, kLocal, textBytes("welcome"));
        for (const Bytes& datagram : {welcome, datagramOf(kPeer, kElsewhere), datagramOf(kElsewhere, kLocal)}) {
            peer.sendFrame(header + datagram);
        }
        peer.sendFrame(header + Bytes{0x60} + Bytes(39, 0));  // IPv6
        Bytes badSum = datagramOf(kPeer, kLocal, textBytes("garbled"));
        // Turns 64 into 0 and leaves the checksum as it was, so the header no longer adds up.
        badSum[8] ^= 0x40;  // the time to live, changed on the way
        peer.sendFrame(header + badSum);
        ose::delay(50);
        EXPECT_EQ(host->hostReceived(), std::vector<Bytes>{welcome});

        const Bytes answer = datagramOf(kLocal, kPeer, textBytes("answer"));
        // The datagram to elsewhere goes first: had the link let it through, the await below would
        // return it instead of the answer.
        host->hostSends(datagramOf(kLocal, kElsewhere));
        host->hostSends(answer);
        const std::optional<Packet> sent = peer.await(Protocol::ip);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->data, answer);
        EXPECT_FALSE(peer.await(Protocol::ip, 0, 200).has_value());

        peer.send(Protocol::lcp, Code::terminateRequest, 0x70, {});
        ose::delay(100);
        EXPECT_EQ(host->raised, std::make_pair(0u, 0u)) << "down with the link";
        host->hostSends(answer);
        EXPECT_FALSE(peer.await(Protocol::ip, 0, 200).has_value());
        const TunnelCounts counts = LinkTunnelCounts();
        EXPECT_EQ(counts.toHost, 1u);
        // Five frames from the peer never reach the host, but four are expected here: the number
        // that the two datagrams with a foreign address, the IPv6 one and the garbled one make.
        EXPECT_EQ(counts.droppedFromLink, 4u);
        EXPECT_EQ(counts.toLink, 1u);
        // The datagram to elsewhere, and the answer sent again after the link went down.
        EXPECT_EQ(counts.droppedFromHost, 2u);
    });
}

// A peer that asks for an MRU of 576 gets nothing longer: the host's
// interface takes the MRU as its MTU, and the link refuses a longer
// datagram (dropped and counted). A link taken up again without the option
// is back at 1500.
TEST_F(PppTunnelTest, ThePeersMruBoundsWhatTheLinkSendsIt) {
    withPeer([&](ScriptedPeer& peer) {
        ASSERT_EQ(addLink(kLocal, {0x603, kPeer}), PppStatus::done);
        openLcp(peer, Bytes{1, 4} + be16(576));
        openIpcp(peer);
        EXPECT_EQ(host->raisedMtu, 576u);
        // The MRU counts the IP header too: 20 + 556 bytes are exactly 576, and the next datagram
        // is one byte over.
        const Bytes fits = datagramOf(kLocal, kPeer, Bytes(576 - 20, 0x55));
        const Bytes tooLong = datagramOf(kLocal, kPeer, Bytes(577 - 20, 0x55));
        host->hostSends(tooLong);
        host->hostSends(fits);
        const std::optional<Packet> sent = peer.await(Protocol::ip);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->data, fits);
        EXPECT_FALSE(peer.await(Protocol::ip, 0, 200).has_value());
        EXPECT_EQ(LinkTunnelCounts().droppedFromHost, 1u);

        // A configure request on an opened link starts the negotiation again; its empty option
        // list leaves the MRU at the default.
        peer.send(Protocol::lcp, Code::configureRequest, 0x42, {});
        const std::optional<Packet> request = peer.await(Protocol::lcp, Code::configureRequest);
        ASSERT_TRUE(request.has_value());
        EXPECT_TRUE(peer.await(Protocol::lcp, Code::configureAck).has_value());
        // An acknowledgement must repeat the identifier and the options of the request it answers.
        peer.send(Protocol::lcp, Code::configureAck, request->id, request->data);
        ose::delay(100);
        openIpcp(peer);
        EXPECT_EQ(host->raisedMtu, 1500u);
    });
}

}  // namespace ppp_tunnel_test
}  // namespace links::ppp::testing
