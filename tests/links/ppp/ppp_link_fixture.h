#pragma once
// The PPP link process on the serial channel driver (SCC2, registered as
// "SCCUART"), with the stack's process ose_inet, and a scripted peer on the
// channel's far end; tests run their script in a process of the kernel.

#include <cstring>
#include <functional>
#include <vector>

#include "links/channel/scc_uart_driver.h"
#include "links/network/host_ip_stack.h"
#include "links/network/inet_stack.h"
#include "links/network/lan_interface.h"
#include "links/ppp/ppp_link.h"
#include "tests/links/ppp/ppp_peer.h"

namespace links::ppp::testing {

inline constexpr std::uint32_t kLocal = 0x0A010203;  // 10.1.2.3
inline constexpr std::uint32_t kPeer = 0x0A010204;

class PppLinkTest : public links::channel::testing::ChannelTest {
protected:
    PppLinkTest() {
        ose::biosInstall(links::channel::kSccUartRegistrationName, links::channel::SccUartBiosEntry, 0);
        TheIpStack().Reset();
        StartInetStack();
        StartPppLink();
    }
    ~PppLinkTest() override { TheIpStack().Reset(); }

    // Runs `script` with the peer on SCC2's line, in a process of the kernel.
    void withPeer(const std::function<void(ScriptedPeer&)>& script) {
        spawn("peer", 8, [this, script] {
            ScriptedPeer peer(scc2, *lines[1]);
            script(peer);
            ose::host::request_exit(0);
        });
        run();
    }

    // Asks the stack to add a PPP link on SCC2 with `pairs` ({tag, value}
    // ...), from the calling process; answers the status.
    static std::int32_t addLink(std::uint32_t address, std::vector<std::uint32_t> pairs, const char* name = "PPP0",
                                std::uint32_t unit = 2, const char* device = "SCCUART", std::uint32_t linkType = 23,
                                const char* to = "ose_inet") {
        pairs.push_back(kAttributesEnd);
        const std::size_t bytes = sizeof(InetInterfaceAdd) + pairs.size() * sizeof(std::uint32_t);
        ose::Signal* signal = ose::alloc(static_cast<ose::OSBUFSIZE>(bytes), SIG_INET_IF_ADD);
        std::memset(reinterpret_cast<std::uint8_t*>(signal) + 4, 0, bytes - 4);
        auto* add = reinterpret_cast<InetInterfaceAdd*>(signal);
        add->address = address;
        std::strncpy(add->interfaceName, name, kInterfaceNameBytes - 1);
        add->linkType = linkType;
        std::strncpy(add->deviceName, device, kDeviceNameBytes - 1);
        add->unit = unit;
        std::memcpy(add->attributes, pairs.data(), pairs.size() * sizeof(std::uint32_t));
        return ask(signal, to);
    }
    // Asks the stack to remove the link "PPP0"; answers the status.
    static std::int32_t removeLink() {
        ose::Signal* remove = ose::alloc(sizeof(InetInterfaceName), SIG_INET_IF_DELETE);
        std::memset(reinterpret_cast<std::uint8_t*>(remove) + 4, 0, sizeof(InetInterfaceName) - 4);
        std::strcpy(reinterpret_cast<InetInterfaceName*>(remove)->interfaceName, "PPP0");
        return ask(remove, "ose_inet");
    }
    static std::int32_t ask(ose::Signal* signal, const char* to) {
        const ose::SIGSELECT answer[] = {1, signal->sig_no + 1};
        ose::PROCESS process = ose::no_process;
        ose::hunt(to, 0, &process, nullptr);
        ose::send(&signal, process);
        ose::Signal* reply = ose::receive_w_tmo(2000, answer);
        if (reply == nullptr) return -999;
        const std::int32_t status = reinterpret_cast<InetInterfaceName*>(reply)->status;
        ose::free_buf(&reply);
        return status;
    }

    // LCP to Opened: the peer asks for `options` (which the link acks) and
    // acks the link's request. Answers the link's request. A link that
    // rests in Stopped speaks only once the peer has asked (`peerFirst`).
    static Packet openLcp(ScriptedPeer& peer, const Bytes& options = {}, bool peerFirst = false) {
        if (peerFirst) peer.send(Protocol::lcp, Code::configureRequest, 0x41, options);
        const std::optional<Packet> request = peer.await(Protocol::lcp, Code::configureRequest);
        EXPECT_TRUE(request.has_value());
        if (!request) return {};
        if (!peerFirst) peer.send(Protocol::lcp, Code::configureRequest, 0x41, options);
        const std::optional<Packet> ack = peer.await(Protocol::lcp, Code::configureAck);
        EXPECT_TRUE(ack.has_value() && ack->id == 0x41 && ack->data == options);
        peer.send(Protocol::lcp, Code::configureAck, request->id, request->data);
        // What comes before the link has settled on the new layer is dropped.
        ose::delay(100);
        return *request;
    }
    // IPCP to Opened with the peer at `peerAddress`.
    static void openIpcp(ScriptedPeer& peer, std::uint32_t peerAddress = kPeer) {
        const std::optional<Packet> request = peer.await(Protocol::ipcp, Code::configureRequest);
        ASSERT_TRUE(request.has_value());
        peer.send(Protocol::ipcp, Code::configureRequest, 0x51, Bytes{3, 6} + be32(peerAddress));
        EXPECT_TRUE(peer.await(Protocol::ipcp, Code::configureAck).has_value());
        peer.send(Protocol::ipcp, Code::configureAck, request->id, request->data);
        ose::delay(100);
    }

    static PppLink& theLink() { return *LinkById(1); }
};

}  // namespace links::ppp::testing
