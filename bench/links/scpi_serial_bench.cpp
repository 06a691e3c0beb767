// SCPI round trips over the serial line's pseudo-terminal against the same
// over loopback TCP, in one run of the whole firmware in real time (the
// clock users get), beside a plain echo over a pseudo-terminal pair of the
// host: each iteration sends the same kind of message on each connection in turn and
// waits for its answer. Two kinds: a query (FREQ?), where the connections'
// own costs show, and a setting with its query that retunes the receiver
// on both connections alike (each sends a frequency other than the one the
// other has just set). Reports each rate and the serial line's share of
// the TCP rate and of the plain echo's.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "links/serial/serial_port.h"
#include "receiver/listener/listener_table.h"
#include "remote/listener/default_listener.h"
#include "remote/session/session_reader.h"
#include "tests/system/firmware_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
using net::testing::TcpClient;

std::string serialTerminal(programs::testing::FirmwareRunner& firmware) {
    std::string name;
    firmware.inFirmware([&] {
        const receiver::ListenerTable& table = receiver::GetListenerTable();
        for (std::int32_t slot = 1; slot < table.used && name.empty(); ++slot) {
            const auto* session = dynamic_cast<const remote::CDefaultListener*>(table.slots[static_cast<std::size_t>(slot)]);
            if (session == nullptr || session->GetReader() == nullptr) continue;
            if (const links::CSerialPort* port = session->GetReader()->GetSerialChannel()) name = port->TerminalName();
        }
    });
    return name;
}

// The terminal's side in raw mode: a line out, a line back.
class Terminal {
public:
    explicit Terminal(const std::string& name) : fd_(::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        termios mode{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(fd_, TCSANOW, &mode);
        }
    }
    ~Terminal() {
        if (fd_ >= 0) ::close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool open() const { return fd_ >= 0; }
    // Reads what comes, as a user's program does, until a line is whole.
    std::string ask(const std::string& line) {
        if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        std::size_t end = std::string::npos;
        while ((end = pending_.find('\n')) == std::string::npos) {
            pollfd ready{fd_, POLLIN, 0};
            std::array<char, 256> piece{};
            if (::poll(&ready, 1, 10000) <= 0) return {};
            const ssize_t got = ::read(fd_, piece.data(), piece.size());
            if (got <= 0) return {};
            pending_.append(piece.data(), static_cast<std::size_t>(got));
        }
        std::string answer = pending_.substr(0, end + 1);
        pending_.erase(0, end + 1);
        return answer;
    }

private:
    int fd_;
    std::string pending_;
};

// The reference: a pseudo-terminal pair whose master side a thread of the
// host answers as little as it can, with a blocking read and, for each
// line, "100000000" and CR LF in one write, so that a Terminal on its
// other side measures what the host's pseudo-terminals cost a round trip.
class PtyEcho {
public:
    PtyEcho() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0) {
            return;
        }
        name_ = name;
        thread_ = std::thread([this] { serve(); });
    }
    // The thread ends once no terminal holds the other side open.
    ~PtyEcho() {
        if (thread_.joinable()) thread_.join();
        ::close(master_);
    }
    PtyEcho(const PtyEcho&) = delete;
    PtyEcho& operator=(const PtyEcho&) = delete;

    const std::string& name() const { return name_; }

private:
    void serve() {
        constexpr std::string_view kAnswer = "100000000\r\n";
        std::array<char, 4096> piece{};
        for (;;) {
            const ssize_t got = ::read(master_, piece.data(), piece.size());
            if (got <= 0) return;
            for (ssize_t i = 0; i < got; ++i) {
                if (piece[static_cast<std::size_t>(i)] == '\n' &&
                    ::write(master_, kAnswer.data(), kAnswer.size()) != static_cast<ssize_t>(kAnswer.size())) {
                    return;
                }
            }
        }
    }

    int master_ = -1;
    std::string name_;
    std::thread thread_;
};

// The message of iteration `n` on connection `side` (0 serial, 1 TCP).
std::string message(bool retune, std::int64_t n, int side) {
    if (!retune) return "FREQ?\n";
    constexpr std::array<const char*, 3> kFrequencies = {"100000000", "100001000", "100002000"};
    return std::string("FREQ ") + kFrequencies[static_cast<std::size_t>((2 * n + side) % 3)] + ";FREQ?\n";
}

void SerialAgainstTcpRoundTrips(benchmark::State& state) {
    const bool retune = state.range(0) != 0;
    PtyEcho echo;
    Terminal reference(echo.name());
    programs::testing::FirmwareRunner firmware("scpi_serial_bench", programs::DefaultRack(),
                                               ose::host::ClockMode::real_time);
    firmware.run([&] {
        TcpClient client;
        const bool connected = firmware.connectScpi(client);
        firmware.awaitReceiverRunning();
        Terminal terminal(serialTerminal(firmware));
        if (!connected || !terminal.open() || !reference.open()) {
            state.SkipWithError("a connection did not open");
            for (auto _ : state) {
            }
            return;
        }
        // The first exchange of each waits for the receiver's start to end.
        terminal.ask("*OPC?\n");
        client.send("*OPC?\n");
        client.readLine();
        Clock::duration serial{};
        Clock::duration tcp{};
        Clock::duration pty{};
        std::int64_t n = 0;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(terminal.ask(message(retune, n, 0)));
            const Clock::time_point serialDone = Clock::now();
            client.send(message(retune, n, 1));
            benchmark::DoNotOptimize(client.readLine());
            const Clock::time_point tcpDone = Clock::now();
            benchmark::DoNotOptimize(reference.ask(message(retune, n, 0)));
            serial += serialDone - start;
            tcp += tcpDone - serialDone;
            pty += Clock::now() - tcpDone;
            ++n;
        }
        const auto perSecond = [&](Clock::duration spent) {
            return static_cast<double>(state.iterations()) / std::chrono::duration<double>(spent).count();
        };
        state.counters["serial_per_s"] = perSecond(serial);
        state.counters["tcp_per_s"] = perSecond(tcp);
        state.counters["pty_echo_per_s"] = perSecond(pty);
        state.counters["serial_to_tcp"] = perSecond(serial) / perSecond(tcp);
        state.counters["serial_to_pty_echo"] = perSecond(serial) / perSecond(pty);
    });
}
BENCHMARK(SerialAgainstTcpRoundTrips)->ArgName("retune")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
