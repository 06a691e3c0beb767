// SCPI over loopback TCP against the whole running firmware, beside a plain
// line echo server in the same run: query round trips (*IDN?, FREQ?) in real
// time, the clock users get, with the echo server's as the reference, and a
// connection of its own for each *IDN? (connect, query, answer, close);
// settings apart (a retune, which waits for the synthesizer to settle, and a
// setting of the frequency already tuned, which has nothing to wait for);
// distinct settings in small and in large steps beside a reference that
// waits only FRONTEND 1's own settle times; and,
// in fast virtual time, a setting with its query and bursts of 1,000 settings
// in one program message. Wall time throughout; at the end each firmware
// query's rate as a share of the echo server's.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench/rate_reporter.h"
#include "tests/system/firmware_runner.h"

namespace {

using net::testing::TcpClient;
using ose::host::ClockMode;

// The reference: as little as a server can do per line over the same
// loopback TCP, written as plain C would be: a blocking read, and for every
// line in it one write of the line back, ended by CR LF as the firmware ends
// its answers. It listens with the firmware's backlog of 10 and serves one
// connection at a time, accepting the next when the last has closed.
class LineEchoServer {
public:
    LineEchoServer() {
        listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listening_, kBacklog) != 0 ||
            ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("echo server");
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LineEchoServer() {
        ::shutdown(listening_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listening_);
    }
    LineEchoServer(const LineEchoServer&) = delete;
    LineEchoServer& operator=(const LineEchoServer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    static constexpr int kBacklog = 10;

    void serve() const {
        for (;;) {
            const int connection = ::accept(listening_, nullptr, nullptr);
            if (connection < 0) return;
            const int one = 1;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            echoLines(connection);
            ::close(connection);
        }
    }

    static void echoLines(int connection) {
        char in[4096];
        char out[sizeof in + 1];
        std::size_t held = 0;
        for (;;) {
            const ssize_t got = ::read(connection, in + held, sizeof in - held);
            if (got <= 0) return;
            held += static_cast<std::size_t>(got);
            std::size_t start = 0;
            for (std::size_t i = 0; i < held; ++i) {
                if (in[i] != '\n') continue;
                const std::size_t length = i - start;
                std::copy(in + start, in + i, out);
                out[length] = '\r';
                out[length + 1] = '\n';
                if (::write(connection, out, length + 2) < 0) return;
                start = i + 1;
            }
            std::copy(in + start, in + held, in);
            held -= start;
            if (held == sizeof in) held = 0;
        }
    }

    int listening_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// The firmware booted in the given clock mode and kept running, on a thread
// of its own, for every benchmark of that mode: its clients connect to it
// over loopback as a user's would.
class RunningFirmware {
public:
    explicit RunningFirmware(ClockMode clock)
        : runner_("scpi_lan_bench", programs::DefaultRack(), clock), thread_([this] {
              runner_.run([this] {
                  runner_.awaitReceiverRunning();
                  std::unique_lock lock(mutex_);
                  running_ = true;
                  changed_.notify_all();
                  changed_.wait(lock, [this] { return released_; });
              });
          }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return running_; });
    }
    ~RunningFirmware() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RunningFirmware(const RunningFirmware&) = delete;
    RunningFirmware& operator=(const RunningFirmware&) = delete;

    std::uint16_t port() const { return runner_.scpiHostPort(); }

private:
    programs::testing::FirmwareRunner runner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool released_ = false;
    std::thread thread_;
};

// One kernel runs at a time: the firmware of the other clock mode is stopped
// before this one boots.
std::unique_ptr<RunningFirmware> runningFirmware;
ClockMode runningClock = ClockMode::fast;

std::uint16_t firmwarePort(ClockMode clock) {
    if (!runningFirmware || runningClock != clock) {
        runningFirmware.reset();
        runningClock = clock;
        runningFirmware = std::make_unique<RunningFirmware>(clock);
    }
    return runningFirmware->port();
}

LineEchoServer& echoServer() {
    static LineEchoServer server;
    return server;
}

// Sends each message of the loop and reads its one answer line. One round
// trip goes ahead untimed: a connection made just after the start waits
// until the receiver has finished starting, which is no round trip's cost.
template <typename NextMessage>
void roundTrips(benchmark::State& state, std::uint16_t port, NextMessage next) {
    TcpClient client;
    if (!client.connect(port)) {
        state.SkipWithError("the server did not answer");
        return;
    }
    client.send(next());
    static_cast<void>(client.readLine());
    for (auto _ : state) {
        client.send(next());
        benchmark::DoNotOptimize(client.readLine());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void EchoServerRoundTrip(benchmark::State& state, const char* query) {
    const std::string message = std::string(query) + "\n";
    roundTrips(state, echoServer().port(), [&] { return message; });
}
BENCHMARK_CAPTURE(EchoServerRoundTrip, *IDN?, "*IDN?")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EchoServerRoundTrip, FREQ?, "FREQ?")->UseRealTime()->Unit(benchmark::kMicrosecond);

void RealTimeQueryRoundTrip(benchmark::State& state, const char* query) {
    const std::string message = std::string(query) + "\n";
    roundTrips(state, firmwarePort(ClockMode::real_time), [&] { return message; });
}
BENCHMARK_CAPTURE(RealTimeQueryRoundTrip, *IDN?, "*IDN?")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RealTimeQueryRoundTrip, FREQ?, "FREQ?")->UseRealTime()->Unit(benchmark::kMicrosecond);

// A connection for each query, as a script that opens the receiver for every
// command it sends: connect, *IDN?, its answer, close. The firmware makes a
// session, with its two processes, for each connection and ends it again.
// One connection goes ahead untimed, as in roundTrips.
bool connectedQueryAnswered(std::uint16_t port) {
    TcpClient client;
    return client.connect(port) && client.send("*IDN?\n") && !client.readLine().empty();
}

void connectQueryClose(benchmark::State& state, std::uint16_t port) {
    if (!connectedQueryAnswered(port)) {
        state.SkipWithError("the server did not answer");
        return;
    }
    for (auto _ : state) {
        if (!connectedQueryAnswered(port)) {
            state.SkipWithError("a connection went unanswered");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void EchoServerConnectQueryClose(benchmark::State& state) { connectQueryClose(state, echoServer().port()); }
BENCHMARK(EchoServerConnectQueryClose)->UseRealTime()->Unit(benchmark::kMicrosecond);

void RealTimeConnectQueryClose(benchmark::State& state) {
    connectQueryClose(state, firmwarePort(ClockMode::real_time));
}
BENCHMARK(RealTimeConnectQueryClose)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A setting with its query in one message: between two frequencies, each
// setting retunes and waits for the synthesizer; at one frequency nothing is
// written and nothing waits.
void RealTimeSettingRoundTrip(benchmark::State& state, bool retune) {
    std::uint32_t frequency = 100'000'000;
    roundTrips(state, firmwarePort(ClockMode::real_time), [&] {
        if (retune) frequency = frequency == 100'000'000 ? 100'001'000 : 100'000'000;
        return "FREQ " + std::to_string(frequency) + ";FREQ?\n";
    });
}
BENCHMARK_CAPTURE(RealTimeSettingRoundTrip, Retune, true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RealTimeSettingRoundTrip, SameFrequency, false)->UseRealTime()->Unit(benchmark::kMicrosecond);

// FRONTEND 1's own waits: a small step (the same divider
// and band, at most 10 MHz) settles for 1,000 us; a large one locks for
// 2,000 us first.
constexpr auto kSmallStepWait = std::chrono::microseconds(1000);
constexpr auto kLargeStepWait = std::chrono::microseconds(3000);

// A distinct frequency each time, 1 kHz further (small steps) or across
// 1 GHz and back (large steps).
void RealTimeDistinctSettings(benchmark::State& state, bool large) {
    std::uint32_t step = 0;
    roundTrips(state, firmwarePort(ClockMode::real_time), [&] {
        ++step;
        const std::uint32_t frequency = 100'000'000 + 1000 * step + (large && step % 2 == 0 ? 1'000'000'000 : 0);
        return "FREQ " + std::to_string(frequency) + ";FREQ?\n";
    });
}
BENCHMARK_CAPTURE(RealTimeDistinctSettings, SmallStep, false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RealTimeDistinctSettings, LargeStep, true)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The reference of a setting: the echo server's round trip and the settle
// wait of the step, and nothing else.
void SettleWaitReference(benchmark::State& state, bool large) {
    const std::string message = "FREQ 100000000;FREQ?\n";
    roundTrips(state, echoServer().port(), [&] {
        std::this_thread::sleep_for(large ? kLargeStepWait : kSmallStepWait);
        return message;
    });
}
BENCHMARK_CAPTURE(SettleWaitReference, SmallStep, false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SettleWaitReference, LargeStep, true)->UseRealTime()->Unit(benchmark::kMicrosecond);

void FastSettingAndQueryRoundTrip(benchmark::State& state) {
    std::uint32_t frequency = 100'000'000;
    roundTrips(state, firmwarePort(ClockMode::fast), [&] {
        frequency = frequency == 100'000'000 ? 100'001'000 : 100'000'000;
        return "FREQ " + std::to_string(frequency) + ";FREQ?\n";
    });
}
BENCHMARK(FastSettingAndQueryRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

constexpr int kBurstSettings = 1000;

void FastBurstOfSettingsInOneMessage(benchmark::State& state) {
    std::string burst;
    for (int i = 0; i < kBurstSettings; ++i) burst += "FREQ " + std::to_string(100'000'000 + 1000 * i) + ";";
    burst += "FREQ?\n";
    roundTrips(state, firmwarePort(ClockMode::fast), [&] { return burst; });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBurstSettings);
}
BENCHMARK(FastBurstOfSettingsInOneMessage)->UseRealTime()->Unit(benchmark::kMillisecond);

// The console's report, followed by each real-time query's rate beside the
// echo server's for the same line. Repetitions add up, so that on a busy
// host (--benchmark_repetitions with --benchmark_enable_random_interleaving)
// both sides are measured over the same stretch of time.
void printRatio(const RateReporter& reporter, const std::string& what, const std::string& firmware,
                const std::string& echo) {
    if (!reporter.ran(echo) || !reporter.ran(firmware)) return;
    std::printf("%-24s firmware %8.0f, echo server %8.0f a second: %.2f of the echo server\n", what.c_str(),
                reporter.rate(firmware), reporter.rate(echo), reporter.rate(firmware) / reporter.rate(echo));
}

void printRoundTripRatios(const RateReporter& reporter) {
    for (const std::string query : {"*IDN?", "FREQ?"}) {
        printRatio(reporter, query + " round trips", "RealTimeQueryRoundTrip/" + query + "/real_time",
                   "EchoServerRoundTrip/" + query + "/real_time");
    }
    printRatio(reporter, "connect, *IDN?, close", "RealTimeConnectQueryClose/real_time",
               "EchoServerConnectQueryClose/real_time");
    for (const char* step : {"SmallStep", "LargeStep"}) {
        const std::string reference = std::string("SettleWaitReference/") + step + "/real_time";
        const std::string firmware = std::string("RealTimeDistinctSettings/") + step + "/real_time";
        if (!reporter.ran(reference) || !reporter.ran(firmware)) continue;
        std::printf("%s settings: firmware %6.0f, settle waits alone %6.0f a second: %.2f of the reference\n", step,
                    reporter.rate(firmware), reporter.rate(reference), reporter.rate(firmware) / reporter.rate(reference));
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter(printRoundTripRatios, benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    runningFirmware.reset();
    benchmark::Shutdown();
    return 0;
}
