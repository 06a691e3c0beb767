// The firmware program: boots the kernel stand-in with the receiver's start
// process and runs until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "data/stored_sequences.h"
#include "extension/framework_modules.h"
#include "kernel/system_startup.h"
#include "platform/board/front_panel_port.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace {

constexpr const char* usage =
    "usage: firmware [options]\n"
    "Runs the monitoring receiver's firmware on the simulated board.\n"
    "\n"
    "options:\n"
    "  --clock real|fast   real: time follows the wall clock (default);\n"
    "                      fast: time jumps ahead whenever nothing is ready\n"
    "  --help              show this text\n";

struct Options {
    ose::host::ClockMode clock = ose::host::ClockMode::real_time;
};

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--clock" && i + 1 < argc) {
            const std::string_view mode = argv[++i];
            if (mode != "real" && mode != "fast") return false;
            options.clock = mode == "fast" ? ose::host::ClockMode::fast : ose::host::ClockMode::real_time;
        } else {
            return false;
        }
    }
    return true;
}

void on_host_signal(int) { kernel::requestShutdown(); }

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
    ose::host::Kernel kernel({.clock = options.clock});
    board::FrontPanelPort front_panel;
    std::signal(SIGINT, on_host_signal);
    std::signal(SIGTERM, on_host_signal);
    const kernel::FirmwareLayers layers{extension::registerFrameworkModules, &romdata::kStoredSequences};
    const ose::PROCESS starter = ose::create_process(
        ose::ProcessType::prioritized, "example", [&] { kernel::startProcessBody(front_panel.uart, layers); }, 8192,
        1);
    ose::start(starter);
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
