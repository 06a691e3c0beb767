// The UDP trace sender against a plain send loop of the same datagram
// sizes, both to a socket of 127.0.0.1 that nobody reads (the host drops
// what does not fit, as the sender's own non-blocking socket does): CW
// value records (level and frequency, 240 records a datagram) and full
// level lists (722 levels a datagram). Each iteration makes a batch of
// datagrams of the sender and sends a batch of the plain loop, one after
// the other, so that a load on the machine meets both alike; the counters
// give each side's datagrams a second (wall time) and the sender's share
// of the plain loop's rate, in wall time and in the processor time of the
// sending thread (which a loaded machine disturbs less). The sender's cost
// over the plain loop is the assembly of the records.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "receiver/device/device.h"
#include "remote/udp_trace/udp_trace_sender.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kSinkPort = 19771;
constexpr int kCwDatagramBytes = 16 + 12 + 240 * 6;
constexpr int kLevelDatagramBytes = 16 + 12 + 722 * 2;

sockaddr_in sinkAddress() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kSinkPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A bound socket that takes the datagrams and is never read.
class Sink {
public:
    Sink() {
        const sockaddr_in address = sinkAddress();
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~Sink() { ::close(fd_); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

private:
    int fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
};

// The reference: one datagram of the given size, as plain C sends it.
class PlainSender {
public:
    explicit PlainSender(int bytes) : datagram_(static_cast<std::size_t>(bytes), 0x5A) {
        const sockaddr_in address = sinkAddress();
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~PlainSender() { ::close(fd_); }
    PlainSender(const PlainSender&) = delete;
    PlainSender& operator=(const PlainSender&) = delete;

    void send() { benchmark::DoNotOptimize(::send(fd_, datagram_.data(), datagram_.size(), MSG_DONTWAIT)); }

private:
    int fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    std::vector<std::uint8_t> datagram_;
};

receiver::CDevice& benchDevice() {
    static receiver::CDevice device;
    device.SetFunctionMask(1);
    return device;
}

void subscribe(remote::CUdpTraceSender& sender, std::uint16_t tags) {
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
}

// The processor time of the calling thread: what each side costs, apart
// from the time the machine's other work takes from it.
Clock::duration threadTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Each iteration: kBatch datagrams of the sender (`datagram` makes one),
// then as many sends of `bytes` by the plain loop, each batch timed in
// wall time and in the thread's processor time.
void besidePlainSend(benchmark::State& state, int bytes, const std::function<void()>& datagram) {
    constexpr int kBatch = 16;
    Sink sink;
    PlainSender plain(bytes);
    Clock::duration senderWall{};
    Clock::duration plainWall{};
    Clock::duration senderProcessor{};
    Clock::duration plainProcessor{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Clock::duration startProcessor = threadTime();
        for (int n = 0; n < kBatch; ++n) datagram();
        const Clock::time_point middle = Clock::now();
        const Clock::duration middleProcessor = threadTime();
        for (int n = 0; n < kBatch; ++n) plain.send();
        plainWall += Clock::now() - middle;
        plainProcessor += threadTime() - middleProcessor;
        senderWall += middle - start;
        senderProcessor += middleProcessor - startProcessor;
    }
    const auto perSecond = [&](Clock::duration spent) {
        return static_cast<double>(state.iterations()) * kBatch / std::chrono::duration<double>(spent).count();
    };
    state.counters["sender_per_s"] = perSecond(senderWall);
    state.counters["plain_per_s"] = perSecond(plainWall);
    state.counters["sender_to_plain"] = perSecond(senderWall) / perSecond(plainWall);
    state.counters["sender_to_plain_cpu"] = perSecond(senderProcessor) / perSecond(plainProcessor);
}

// A datagram: the 240 measurements of the fixed frequency it holds.
void CwValues(benchmark::State& state) {
    remote::CUdpTraceSender sender(&benchDevice());
    subscribe(sender, remote::UdpTraceTag::cw);
    sender.SetOperatingMode(0);
    besidePlainSend(state, kCwDatagramBytes, [&sender] {
        for (std::int32_t n = 0; n < 240; ++n) {
            sender.PutLevel(n, 1);
            sender.PutChannel(0, 100000000 + n, 1);
        }
    });
}
BENCHMARK(CwValues)->UseRealTime();

// A datagram: one full level list of 722 levels.
void LevelLists(benchmark::State& state) {
    remote::CUdpTraceSender sender(&benchDevice());
    subscribe(sender, remote::UdpTraceTag::fastLevel);
    sender.SetOperatingMode(4);
    sender.OnSettingChange(1);
    const std::vector<std::int16_t> levels(722, 300);
    besidePlainSend(state, kLevelDatagramBytes, [&sender, &levels] {
        sender.PutLevelBlock(722, levels.data());
        sender.FlushLevelBlocks();
    });
}
BENCHMARK(LevelLists)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
