// flashloader: the flash update loader as a host program. The boot
// monitor's byte link is standard input/output or a pseudo-terminal, its
// display a PBM file or the terminal, and the flash chips live in a file.

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "flashloader/loader.h"
#include "flashloader/loader_board.h"
#include "platform/board/memory/host_file_memory.h"
#include "platform/bootmon/byte_channel.h"
#include "platform/bootmon/host_services.h"
#include "programs/command_line.h"

namespace {

// Exit statuses.
constexpr int firmware_started = 0;
// Also what main returns for an exception that run does not handle itself, so a failure there ends
// with the same status as a bad option.
constexpr int usage_error = 1;
constexpr int loader_stopped = 2;
constexpr int channel_closed = 3;

constexpr const char* usage = R"(Usage: flashloader [options]
Receives a firmware image over a byte channel and programs it into the
simulated flash memory, as the boot monitor's flash update loader.

  --channel stdio|pty    byte channel to the host (default stdio). With pty
                         a new pseudo-terminal is made and its name printed
                         on standard output; the host tool opens it.
  --flash FILE           file holding the flash chips' contents (default
                         flashloader.flash); made and erased if missing.
  --flash-chip CODE      device code of the fitted chips, in hex: 0020,
                         00A4, 22DA, 225B, 22C4 or 2249 (default 22DA).
  --picture FILE|terminal
                         where the display pictures go: a PBM file that is
                         rewritten at each picture, or the terminal
                         (standard error; default).
  --fail erase|program   make every erase or every program operation of
                         the simulated chips fail, to try a host's handling.
  --help                 show this text.

Exit status: 0 the firmware was started (on this host the loader reports
the hand-over and ends), 1 bad options or files, 2 the loader stopped (on
the board only a reset helps), 3 the host closed the byte channel.
)";

// The defaults repeat those stated in the usage text, so the two have to change together.
struct Options {
    bool pseudo_terminal = false;
    std::filesystem::path flash_file = "flashloader.flash";
    std::uint16_t chip = 0x22DA;
    // Empty sends the pictures to the terminal.
    std::optional<std::filesystem::path> picture_file;
    std::optional<board::NorOperation> failing;
};

// Leaves through std::exit and never returns. parse_options depends on that: it dereferences the
// found table entry and reads the next argument right after the checks that call this.
[[noreturn]] void fail_usage(const std::string& message) {
    std::fprintf(stderr, "flashloader: %s\n(see flashloader --help)\n", message.c_str());
    std::exit(usage_error);
}

// Reads the code as hexadecimal; strtoul accepts an optional 0x, so 22DA and 0x22DA give the same
// chip.
std::uint16_t parse_chip(const std::string& value) {
    char* end = nullptr;
    const unsigned long code = std::strtoul(value.c_str(), &end, 16);
    // A character that is not a hex digit stops the parse and leaves end short of the terminator,
    // as the G in 22DG does. The range test has to come before the cast: 122DA would otherwise be
    // cut to 22DA and be taken for a known chip.
    if (value.empty() || *end != '\0' || code > 0xFFFF ||
        board::find_nor_chip(static_cast<std::uint16_t>(code)) == nullptr) {
        fail_usage("--flash-chip " + value +
                   ": no flash chip has that device code (0020, 00A4, 22DA, 225B, 22C4 or 2249)");
    }
    return static_cast<std::uint16_t>(code);
}

// The options that take a value, with what the value must be.
struct ValueOption {
    std::string_view name;
    const char* value;
};
// An option must be listed here to be recognised and also needs its own branch in parse_options;
// without one it would land in the final else and be handled as --fail.
constexpr ValueOption value_options[] = {
    {"--channel", "stdio or pty"},     {"--flash", "a file"},           {"--flash-chip", "a device code"},
    {"--picture", "a file or terminal"}, {"--fail", "erase or program"},
};

// Takes the arguments in pairs of option and value. Each branch assigns its field anew, so when an
// option is repeated the last one counts, and --picture terminal cancels an earlier file.
Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto known = std::find_if(std::begin(value_options), std::end(value_options),
                                        [&](const ValueOption& candidate) { return candidate.name == option; });
        if (known == std::end(value_options)) {
            fail_usage("unknown option " + option);
        }
        if (i + 1 >= argc) {
            fail_usage(option + " needs " + known->value);
        }
        // The next argument is the value whatever it looks like: --flash --picture names a file
        // called --picture. The increment keeps the loop from reading it again as an option.
        const std::string value = argv[++i];
        const auto refuse = [&] { fail_usage(option + " " + value + ": the value must be " + known->value); };
        if (option == "--channel") {
            if (value != "stdio" && value != "pty") refuse();
            options.pseudo_terminal = value == "pty";
        } else if (option == "--flash") {
            if (value.empty()) refuse();
            options.flash_file = value;
        } else if (option == "--flash-chip") {
            options.chip = parse_chip(value);
        } else if (option == "--picture") {
            if (value.empty()) refuse();
            options.picture_file =
                value == "terminal" ? std::nullopt : std::optional<std::filesystem::path>(value);
        } else {
            // Only --fail can get here, since the table lookup has already turned away unknown
            // names.
            if (value != "erase" && value != "program") refuse();
            options.failing = value == "erase" ? board::NorOperation::erase : board::NorOperation::program;
        }
    }
    return options;
}

std::unique_ptr<bootmon::ByteChannel> open_channel(const Options& options) {
    if (!options.pseudo_terminal) {
        return bootmon::ByteChannel::standard_streams();
    }
    auto channel = bootmon::ByteChannel::pseudo_terminal();
    std::printf("%s\n", channel->terminal_name().c_str());
    // Standard output is usually buffered when it is a pipe or file, so without the flush a host
    // tool could wait for the name while the loader waits for the tool.
    std::fflush(stdout);
    return channel;
}

int run(const Options& options) {
    // The lookup is dereferenced unchecked because parse_chip refuses any code for which it finds
    // no chip type.
    const board::NorChipType& chips = *board::find_nor_chip(options.chip);
    // Erased NOR flash reads as 0xFF, so a newly made file looks like blank chips. The memory is
    // declared before the board, which works on its bytes, and therefore outlives it.
    board::HostFileMemory flash_memory(options.flash_file, board::NorFlashBank::bank_size(chips), 0xFF);
    flashloader::LoaderBoard board(chips, flash_memory.bytes());
    if (options.failing) {
        // The mask has one low bit for each chip, so the failure applies to the whole bank: two
        // chips give (1 << 2) - 1 = 3.
        board.flash().fail(*options.failing, (1U << board.flash().chip_count()) - 1);
    }
    const auto channel = open_channel(options);
    const bootmon::ServiceVector services = bootmon::host_service_vector(*channel, options.picture_file);
    // A closed channel is caught here to get its own exit status; other exceptions pass on to
    // main.
    try {
        if (flashloader::loader_main(services, board.bus()) == flashloader::LoaderEnd::firmware_started) {
            std::fprintf(stderr, "flashloader: handing over to the firmware at 0x%08X\n",
                         static_cast<unsigned>(flashloader::firmware_start));
            return firmware_started;
        }
        std::fprintf(stderr, "flashloader: stopped; the board needs a reset\n");
        return loader_stopped;
    } catch (const bootmon::ChannelClosed& closed) {
        std::fprintf(stderr, "flashloader: %s\n", closed.what());
        return channel_closed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for before parsing because --help is not in the option table and
    // parse_options would refuse it as unknown.
    if (programs::asks_for_help(argc, argv)) {
        std::fputs(usage, stdout);
        return 0;
    }
    const Options options = parse_options(argc, argv);
    // A host that goes away shows up as ChannelClosed, not as a signal.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flashloader: %s\n", error.what());
        return usage_error;
    }
}
