// The firmware program: boots the kernel stand-in with the receiver's start
// process and runs until SIGINT or SIGTERM.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kernel/startup/system_startup.h"
#include "platform/board/battery_ram.h"
#include "platform/board/front_panel_port.h"
#include "platform/net/host_binding.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"

namespace {

constexpr const char* usage =
    "usage: firmware [options]\n"
    "Runs the monitoring receiver's firmware on the simulated board.\n"
    "\n"
    "options:\n"
    "  --clock real|fast   real: time follows the wall clock (default);\n"
    "                      fast: time jumps ahead whenever nothing is ready\n"
    "  --nvram PATH        the file that keeps the non-volatile memory over a\n"
    "                      restart (default: firmware.nvram)\n"
    "  --rack FILE         the rack description: which modules are fitted and\n"
    "                      what their identification memories hold (default:\n"
    "                      the fully equipped receiver)\n"
    "  --deadlock-watchdog SECONDS\n"
    "                      report a deadlock and stop when for SECONDS of the\n"
    "                      firmware's time only interrupts and the tick's work\n"
    "                      have run while processes wait for one another\n"
    "                      (default 30; 0: off)\n"
    "  --scpi-bind ADDRESS the host address the SCPI server listens on\n"
    "                      (default 0.0.0.0: every address of the host; nobody\n"
    "                      logs in on the SCPI port, so 127.0.0.1 keeps it to\n"
    "                      this machine)\n"
    "  --scpi-port PORT    the host port that stands for the receiver's SCPI\n"
    "                      port 5555 (default 5555 itself; a port set with\n"
    "                      SYST:COMM:LAN:PORT is used as it stands)\n"
    "  --scene FILE        the signal scene: the carriers and the noise at the\n"
    "                      antenna (default: a handful of carriers across the\n"
    "                      range)\n"
    "  --trace-byte-bus    print every transfer on the byte bus to the analog\n"
    "                      modules (device, bytes written <- or read ->) on\n"
    "                      standard error\n"
    "  --help              show this text\n";

struct Options {
    ose::host::ClockMode clock = ose::host::ClockMode::real_time;
    std::string nvram = "firmware.nvram";
    std::string rack;   // empty: the fully equipped receiver
    std::string scene;  // empty: the default scene
    std::uint64_t deadlock_watchdog_s = 30;
    bool traceByteBus = false;
    std::uint32_t scpiAddress = INADDR_ANY;  // host byte order
    std::uint16_t scpiPort = 0;              // 0: the receiver's own port
};

// The receiver's remote-control port as it stands with fresh
// non-volatile memory.
constexpr std::uint16_t kReceiverScpiPort = 5555;

bool parseAddress(const char* text, std::uint32_t& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, text, &parsed) != 1) return false;
    address = ntohl(parsed.s_addr);
    return true;
}

bool parsePort(const char* text, std::uint16_t& port) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// A whole number of seconds that the kernel's microsecond clock can hold.
bool parse_seconds(std::string_view text, std::uint64_t& seconds) {
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return failure == std::errc{} && end == text.data() + text.size() && seconds <= UINT64_MAX / 1'000'000;
}

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--clock" && i + 1 < argc) {
            const std::string_view mode = argv[++i];
            if (mode != "real" && mode != "fast") return false;
            options.clock = mode == "fast" ? ose::host::ClockMode::fast : ose::host::ClockMode::real_time;
        } else if (argument == "--nvram" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.nvram = argv[++i];
        } else if (argument == "--rack" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.rack = argv[++i];
        } else if (argument == "--deadlock-watchdog" && i + 1 < argc) {
            if (!parse_seconds(argv[++i], options.deadlock_watchdog_s)) return false;
        } else if (argument == "--scpi-bind" && i + 1 < argc) {
            if (!parseAddress(argv[++i], options.scpiAddress)) return false;
        } else if (argument == "--scpi-port" && i + 1 < argc) {
            if (!parsePort(argv[++i], options.scpiPort)) return false;
        } else if (argument == "--scene" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.scene = argv[++i];
        } else if (argument == "--trace-byte-bus") {
            options.traceByteBus = true;
        } else {
            return false;
        }
    }
    return true;
}

void on_host_signal(int) { kernel::requestShutdown(); }

// The battery-backed RAM in its host file; tells the operator when the
// file held nothing of an earlier run, so the values start from defaults.
std::optional<board::BatteryRam> open_nvram(const std::string& path) {
    try {
        std::optional<board::BatteryRam> ram(std::in_place, path);
        if (ram->file_state() != board::BatteryRam::FileState::kept) {
            std::printf("firmware: non-volatile memory %s rebuilt from defaults\n", path.c_str());
        }
        return ram;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return std::nullopt;
    }
}

std::optional<board::RackDescription> readRack(const std::string& path) {
    try {
        return path.empty() ? programs::DefaultRack() : board::readRackFile(path);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return std::nullopt;
    }
}

std::optional<board::SignalScene> readScene(const std::string& path) {
    try {
        return path.empty() ? programs::DefaultScene() : board::readSceneFile(path);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "firmware: %s\n", failure.what());
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::optional<board::RackDescription> rack = readRack(options.rack);
    if (!rack) return 1;
    std::optional<board::SignalScene> scene = readScene(options.scene);
    if (!scene) return 1;
    std::optional<board::BatteryRam> nvram = open_nvram(options.nvram);
    if (!nvram) return 1;
    net::host::SetListenAddress(options.scpiAddress);
    if (options.scpiPort != 0) net::host::MapPort(kReceiverScpiPort, options.scpiPort);
    ose::host::Kernel kernel({.clock = options.clock, .deadlock_watchdog_us = options.deadlock_watchdog_s * 1'000'000});
    programs::FirmwareBoard board(*rack, std::move(*scene));
    if (options.traceByteBus) board.TraceByteBus();
    programs::InstallKernelErrorHook();
    board::FrontPanelPort front_panel;
    std::signal(SIGINT, on_host_signal);
    std::signal(SIGTERM, on_host_signal);
    const kernel::FirmwareLayers layers = programs::firmwareLayers();
    const auto start = [&] { kernel::startProcessBody(front_panel.uart, *nvram, board.board().bus(), layers); };
    programs::StartStaticProcesses(start);
    const ose::host::RunResult result = kernel.run();
    switch (result.outcome) {
        case ose::host::RunOutcome::exit_requested:
            std::printf("firmware: stopped\n");
            return result.exit_code;
        case ose::host::RunOutcome::all_ended:
            std::printf("firmware: every process has ended\n");
            return 0;
        case ose::host::RunOutcome::deadlock:
        case ose::host::RunOutcome::fatal_error:
            std::fprintf(stderr, "firmware: %s\n", result.report.c_str());
            return 1;
    }
    return 1;
}
