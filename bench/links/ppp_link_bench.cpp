// Time to IPCP Opened: the PPP link handler, the stack's process and the
// serial channel driver on a simulated SCC2, from the interface's add to
// IPCP Opened against a peer that answers at once, in fast virtual time.
// Beside it in the same run the same boot up to the link's first LCP
// request, so that the report shows what the negotiation itself costs;
// each run also reports the virtual time the negotiation took (the link's
// 25 ms settling pauses and the peer's answers).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "links/channel/scc_uart_driver.h"
#include "links/network/host_ip_stack.h"
#include "links/network/inet_stack.h"
#include "links/network/lan_interface.h"
#include "links/ppp/ppp_framing.h"
#include "links/ppp/ppp_link.h"
#include "modules/board/board_access.h"
#include "platform/board/processor/channels/scc_uart_channel.h"
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/internal_register_block.h"
#include "platform/board/processor/processor_core.h"
#include "platform/ose/ose_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class BenchLine final : public board::SerialLineEnd {
public:
    std::size_t send(std::span<const std::uint8_t> bytes) override {
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        return bytes.size();
    }
    void dropUnread() override {}
    void roomForInput() override {}
    void listen(bool) override {}
    std::string name() const override { return "bench"; }
    Bytes sent;
};

// The peer: acks every request and asks nothing but the address of IPCP.
class QuickPeer {
public:
    QuickPeer(board::SccUartChannel& channel, BenchLine& line) : channel_(channel), line_(line) {}

    // The link's frames since the last call: protocol, code, id, data.
    struct Packet {
        std::uint16_t protocol;
        std::uint8_t code;
        std::uint8_t id;
        Bytes data;
    };
    std::vector<Packet> collect() {
        std::vector<Packet> found;
        for (; seen_ < line_.sent.size(); ++seen_) {
            if (line_.sent[seen_] != links::ppp::kFlag) continue;
            const std::span<const std::uint8_t> chunk(line_.sent.data() + start_, seen_ - start_);
            start_ = seen_ + 1;
            Bytes frame(links::ppp::kDataAreaBytes);
            const links::ppp::Deframed d = links::ppp::FrameDecode(chunk, 0xFFFFFFFF, 1506, frame);
            if (!d.fcsGood || d.length < 8) continue;
            found.push_back({static_cast<std::uint16_t>(frame[2] << 8 | frame[3]), frame[4], frame[5],
                             Bytes(frame.begin() + 8, frame.begin() + static_cast<std::ptrdiff_t>(d.length))});
        }
        return found;
    }
    void send(std::uint16_t protocol, std::uint8_t code, std::uint8_t id, const Bytes& data) {
        Bytes frame{0xFF, 0x03, static_cast<std::uint8_t>(protocol >> 8), static_cast<std::uint8_t>(protocol), code, id,
                    0, static_cast<std::uint8_t>(data.size() + 4)};
        frame.insert(frame.end(), data.begin(), data.end());
        Bytes line(links::ppp::FramedBytesAtMost(frame.size()));
        line.resize(links::ppp::FrameEncode(frame, 0xFFFFFFFF, line));
        for (std::size_t at = 0; at < line.size(); ose::delay(1)) at += channel_.receive({line.data() + at, line.size() - at});
    }

private:
    board::SccUartChannel& channel_;
    BenchLine& line_;
    std::size_t seen_ = 0;
    std::size_t start_ = 0;
};

constexpr std::uint32_t kLocal = 0x0A010203;
const Bytes kPeerAddress = {3, 6, 10, 1, 2, 4};

// Boots the stack, the link and the driver, adds PPP0 and runs the peer
// until the link's first request (`negotiate` false) or IPCP Opened;
// answers the virtual milliseconds from the add.
std::uint32_t bringUp(bool negotiate) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    board::InternalRegisterBlock registers;
    board::CpmInterruptController interrupts{registers};
    board::SccUartChannel scc2{registers, interrupts, 2};
    auto line = std::make_unique<BenchLine>();
    BenchLine& sent = *line;
    scc2.connect(std::move(line));
    board::ProcessorCore core;
    modules::AttachBoard(registers, core);
    links::channel::SccUartReset();
    ose::biosInstall(links::channel::kSccUartRegistrationName, links::channel::SccUartBiosEntry, 0);
    links::TheIpStack().Reset();
    links::StartInetStack();
    links::ppp::StartPppLink();
    std::uint32_t took = 0;
    const ose::PROCESS peerProcess = ose::create_process(ose::ProcessType::prioritized, "peer", [&] {
        QuickPeer peer(scc2, sent);
        const ose::OSTICK start = ose::get_ticks();
        links::LanAddPppInterface(kLocal, "PPP0", "SCCUART", 2, 9600);
        bool asked = false;
        while (!links::TheIpStack().IsUp("PPP0")) {
            for (const QuickPeer::Packet& p : peer.collect()) {
                if (!negotiate) break;
                if (p.code == 1) peer.send(p.protocol, 2, p.id, p.data);
                if (p.protocol == links::ppp::Protocol::lcp && p.code == 1 && !asked) {
                    asked = true;
                    peer.send(p.protocol, 1, 1, {});
                }
                if (p.protocol == links::ppp::Protocol::ipcp && p.code == 1) peer.send(p.protocol, 1, 2, kPeerAddress);
            }
            if (!negotiate && !sent.sent.empty()) break;
            ose::delay(10);
        }
        took = ose::get_ticks() - start;
        ose::host::request_exit(0);
    }, 16384, 8);
    ose::start(peerProcess);
    kernel.run();
    modules::DetachBoard();
    links::TheIpStack().Reset();
    return took;
}

void BootToFirstRequest(benchmark::State& state) {
    for (auto _ : state) bringUp(false);
}
BENCHMARK(BootToFirstRequest)->Unit(benchmark::kMillisecond);

void BootToIpcpOpened(benchmark::State& state) {
    std::uint32_t virtualMs = 0;
    for (auto _ : state) virtualMs = bringUp(true);
    state.counters["virtual ms"] = virtualMs;
}
BENCHMARK(BootToIpcpOpened)->Unit(benchmark::kMillisecond);

void printBootRatio(const RateReporter& reporter) {
    if (!reporter.ran("BootToFirstRequest") || !reporter.ran("BootToIpcpOpened")) return;
    const double boot = 1 / reporter.rate("BootToFirstRequest");
    const double opened = 1 / reporter.rate("BootToIpcpOpened");
    std::printf("boot to the first LCP request %.2f ms, to IPCP Opened %.2f ms: %.2f times the boot\n", boot * 1e3,
                opened * 1e3, opened / boot);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter(printBootRatio);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
