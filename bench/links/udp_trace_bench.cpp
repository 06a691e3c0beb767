// The UDP trace sender against a plain send loop of the same datagram
// sizes, both to a socket of 127.0.0.1 that nobody reads (the host drops
// what does not fit, as the sender's own non-blocking socket does): CW
// value records (level and frequency, 240 records a datagram) and full
// level lists (722 levels a datagram). The counters give datagrams and
// values per second; the sender's cost over the plain loop is the
// assembly of the records.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <vector>

#include "receiver/device/device.h"
#include "remote/udp_trace/udp_trace_sender.h"

namespace {

constexpr std::uint16_t kSinkPort = 19771;
constexpr int kCwDatagramBytes = 16 + 12 + 240 * 6;
constexpr int kLevelDatagramBytes = 16 + 12 + 722 * 2;

// A bound socket that takes the datagrams and is never read.
class Sink {
public:
    Sink() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kSinkPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~Sink() { ::close(fd_); }

private:
    int fd_ = -1;
};

receiver::CDevice& benchDevice() {
    static receiver::CDevice device;
    device.SetFunctionMask(1);
    return device;
}

remote::CUdpTraceSender& subscribed(remote::CUdpTraceSender& sender, std::uint16_t tags) {
    remote::UdpTraceRequest request;
    request.address = 0x7F000001;
    request.port = kSinkPort;
    request.tagRequest = 1;
    request.on = 1;
    request.tags = tags;
    receiver::StatusRecord status{};
    sender.SetDestination(request, status);
    request.tagRequest = 0;
    request.flags = 0x00020001;  // level and frequency
    sender.SetDestination(request, status);
    return sender;
}

void plainSendLoop(benchmark::State& state, int bytes, int valuesPerDatagram) {
    Sink sink;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kSinkPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::vector<std::uint8_t> datagram(static_cast<std::size_t>(bytes), 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(::send(fd, datagram.data(), datagram.size(), MSG_DONTWAIT));
    ::close(fd);
    state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * valuesPerDatagram, benchmark::Counter::kIsRate);
}

void BM_PlainSendCwSize(benchmark::State& state) { plainSendLoop(state, kCwDatagramBytes, 240); }

void BM_PlainSendLevelListSize(benchmark::State& state) { plainSendLoop(state, kLevelDatagramBytes, 722); }

// One iteration: the 240 measurements of one CW datagram.
void BM_SenderCwValues(benchmark::State& state) {
    Sink sink;
    remote::CUdpTraceSender sender(&benchDevice());
    subscribed(sender, remote::UdpTraceTag::cw);
    sender.SetOperatingMode(0);
    for (auto _ : state) {
        for (std::int32_t n = 0; n < 240; ++n) {
            sender.PutLevel(n, 1);
            sender.PutChannel(0, 100000000 + n, 1);
        }
    }
    state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 240, benchmark::Counter::kIsRate);
}

// One iteration: one full level list of 722 levels.
void BM_SenderLevelLists(benchmark::State& state) {
    Sink sink;
    remote::CUdpTraceSender sender(&benchDevice());
    subscribed(sender, remote::UdpTraceTag::fastLevel);
    sender.SetOperatingMode(4);
    sender.OnSettingChange(1);
    std::vector<std::int16_t> levels(722, 300);
    for (auto _ : state) {
        sender.PutLevelBlock(722, levels.data());
        sender.FlushLevelBlocks();
    }
    state.counters["datagrams/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 722, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PlainSendCwSize);
BENCHMARK(BM_SenderCwValues);
BENCHMARK(BM_PlainSendLevelListSize);
BENCHMARK(BM_SenderLevelLists);

}  // namespace

BENCHMARK_MAIN();
