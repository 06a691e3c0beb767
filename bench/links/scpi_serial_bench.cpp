// SCPI round trips over the serial line's pseudo-terminal against the same
// over loopback TCP, in one run of the whole firmware (fast virtual time):
// each iteration sends a setting and its query on each connection in turn
// and waits for the answer. Reports both rates and the serial line's share
// of the TCP rate.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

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
    std::string ask(const std::string& line) {
        if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        std::string answer;
        char c = 0;
        while (c != '\n') {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0 || ::read(fd_, &c, 1) != 1) return {};
            answer += c;
        }
        return answer;
    }

private:
    int fd_;
};

void SerialAgainstTcpRoundTrips(benchmark::State& state) {
    programs::testing::FirmwareRunner firmware("scpi_serial_bench");
    firmware.run([&] {
        TcpClient client;
        const bool connected = firmware.connectScpi(client);
        firmware.awaitReceiverRunning();
        Terminal terminal(serialTerminal(firmware));
        if (!connected || !terminal.open()) {
            state.SkipWithError("a connection did not open");
            for (auto _ : state) {
            }
            return;
        }
        Clock::duration serial{};
        Clock::duration tcp{};
        std::uint32_t frequency = 100'000'000;
        for (auto _ : state) {
            frequency = frequency == 100'000'000 ? 100'001'000 : 100'000'000;
            const std::string message = "FREQ " + std::to_string(frequency) + ";FREQ?\n";
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(terminal.ask(message));
            const Clock::time_point middle = Clock::now();
            client.send(message);
            benchmark::DoNotOptimize(client.readLine());
            serial += middle - start;
            tcp += Clock::now() - middle;
        }
        const auto perSecond = [&](Clock::duration spent) {
            return static_cast<double>(state.iterations()) / std::chrono::duration<double>(spent).count();
        };
        state.counters["serial_per_s"] = perSecond(serial);
        state.counters["tcp_per_s"] = perSecond(tcp);
        state.counters["serial_to_tcp"] = perSecond(serial) / perSecond(tcp);
    });
}
BENCHMARK(SerialAgainstTcpRoundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
