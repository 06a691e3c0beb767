// Bytes per second from a TCP client to a serial line's pseudo-terminal:
// through the firmware's serial router (the whole firmware in fast virtual
// time, the line on the simulated communication processor behind the
// serial port client and the channel driver), against socat relaying the
// same TCP stream to a pseudo-terminal of its own, in the same run. Each
// iteration sends 64 KiB and waits until all of it has been read at the
// terminal. Reports both rates and the router's share of socat's.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "links/serial/serial_port.h"
#include "links/serial/serial_router.h"
#include "modules/board/board_startup.h"
#include "modules/small/remote_interface_module.h"
#include "tests/support/child_program.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/firmware_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kChunk = 64 * 1024;

int connectTo(std::uint16_t port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

int openTerminal(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (fd >= 0 && ::tcgetattr(fd, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(fd, TCSANOW, &mode);
    }
    return fd;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Sends the chunk on the socket while the terminal reads it; the time until
// the last byte has been read.
Clock::duration transfer(int socket, int terminal, const std::string& chunk) {
    const Clock::time_point start = Clock::now();
    std::thread sender([&] { writeAll(socket, chunk); });
    std::size_t read = 0;
    char piece[8192];
    while (read < chunk.size()) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) break;
        const ssize_t got = ::read(terminal, piece, sizeof piece);
        if (got <= 0) break;
        read += static_cast<std::size_t>(got);
    }
    sender.join();
    return Clock::now() - start;
}

void RouterAgainstSocat(benchmark::State& state) {
    const std::string chunk = [] {
        std::string text;
        while (text.size() < kChunk) text += "the quick brown fox jumps over the lazy dog 0123456789\n";
        text.resize(kChunk);
        return text;
    }();
    // socat: a pseudo-terminal of its own, then a listening port.
    const test_support::TemporaryFolder folder("serial_router_bench");
    const std::filesystem::path link = folder / "line.pty";
    const std::uint16_t socatPort = net::testing::freeHostPort();
    test_support::ChildProgram::Start start;
    start.arguments = {"/usr/bin/socat", "-b65536", "PTY,link=" + link.string() + ",rawer",
                       "TCP-LISTEN:" + std::to_string(socatPort) + ",bind=127.0.0.1,reuseaddr"};
    start.errors = folder / "socat.err";
    test_support::ChildProgram socat(start);

    programs::testing::FirmwareRunner firmware("serial_router_bench");
    const std::uint16_t routerPort = net::testing::freeHostPort();
    net::host::MapPort(links::kSerialRouterPort, routerPort);
    links::SetSerialRouterEnabled(true);
    firmware.run([&] {
        firmware.awaitReceiverRunning();
        std::string lineName;
        firmware.inFirmware([&] {
            auto* module = dynamic_cast<modules::CRemoteInterface*>(
                modules::Hardware().registry.FindByType(modules::ModuleType::serialRemote));
            if (module != nullptr) lineName = links::LineTerminalName(module->GetUnit());
        });
        const int routerLine = openTerminal(lineName);
        const int router = connectTo(routerPort);
        const int socatClient = connectTo(socatPort);
        const int socatLine = openTerminal(link.string());
        char reply[256];
        const bool configured = router >= 0 && writeAll(router, "com1,115200,8,1,n,n,10,v\n") &&
                                ::read(router, reply, sizeof reply) > 0;
        if (!configured || routerLine < 0 || socatClient < 0 || socatLine < 0) {
            state.SkipWithError("a connection did not open");
            for (auto _ : state) {
            }
        } else {
            Clock::duration routed{};
            Clock::duration relayed{};
            for (auto _ : state) {
                routed += transfer(router, routerLine, chunk);
                relayed += transfer(socatClient, socatLine, chunk);
            }
            const auto perSecond = [&](Clock::duration spent) {
                return static_cast<double>(state.iterations() * kChunk) / std::chrono::duration<double>(spent).count();
            };
            state.counters["router_bytes_per_s"] = perSecond(routed);
            state.counters["socat_bytes_per_s"] = perSecond(relayed);
            state.counters["router_to_socat"] = perSecond(routed) / perSecond(relayed);
        }
        for (const int fd : {routerLine, router, socatClient, socatLine}) {
            if (fd >= 0) ::close(fd);
        }
    });
    links::SetSerialRouterEnabled(false);
    socat.signal(SIGTERM);
}
BENCHMARK(RouterAgainstSocat)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
