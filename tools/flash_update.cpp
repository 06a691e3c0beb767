// flash_update: sends a firmware image to the flash update loader and
// checks it: erase, program packet by packet, compare the loader's sum
// with the image's, and start the firmware if asked. Whatever can be found
// wrong before the erase (an empty image, an image that does not fit the
// loader's flash) is refused before anything is erased.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "flashloader/host_peer.h"
#include "flashloader/loader.h"
#include "programs/command_line.h"

namespace {

constexpr const char* usage = R"(Usage: flash_update [--address ADDRESS] [--run] TERMINAL IMAGE
Sends IMAGE to the flash update loader on TERMINAL: a serial line, the
pseudo-terminal that 'flashloader --channel pty' names, or - for standard
input and output (as under socat). The firmware region is erased, the image
programmed from ADDRESS (default 0xF8020000) and its checksum compared.
Before the erase the loader is asked whether the image fits its flash.
  --run    start the firmware afterwards.
Exit status: 0 done, 1 failed or refused (the message says why).
)";

// An erased word, four bytes of 0xFF, sums to this.
constexpr std::uint16_t erased_word_sum = 4 * 0xFF;

struct Options {
    std::uint32_t address = flashloader::firmware_start;
    bool run = false;
    std::string terminal;
    std::string image;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "flash_update: %s\n", message.c_str());
    std::exit(1);
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// The loader programs whole words at or above the firmware region's start.
std::uint32_t parse_address(const std::string& text) {
    char* end = nullptr;
    const unsigned long long address = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || address > 0xFFFFFFFF) {
        fail("--address " + text + ": not an address");
    }
    if (address % 4 != 0 || address < flashloader::firmware_start) {
        fail("--address " + text + ": the image must start at a multiple of 4 at or above " +
             hex(flashloader::firmware_start));
    }
    return static_cast<std::uint32_t>(address);
}

Options parse_options(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--run") {
            options.run = true;
        } else if (argument == "--address") {
            if (i + 1 >= argc) {
                fail("--address needs an address");
            }
            options.address = parse_address(argv[++i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            fail("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        fail("needs a TERMINAL and an IMAGE (see flash_update --help)");
    }
    options.terminal = positional[0];
    options.image = positional[1];
    return options;
}

std::vector<std::uint8_t> read_image(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        fail("cannot read " + path);
    }
    std::vector<std::uint8_t> image(std::istreambuf_iterator<char>(file), {});
    if (image.empty()) {
        fail(path + " is empty: nothing to program, nothing erased");
    }
    return image;
}

// A terminal passes every byte unchanged only in raw mode.
int open_terminal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot open " + path);
    }
    termios mode{};
    if (::tcgetattr(fd, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(fd, TCSANOW, &mode);
    }
    return fd;
}

// The image, padded to whole words, must lie in the loader's flash.
void check_fit(flashloader::LoaderPeer& peer, const Options& options, std::size_t size) {
    const std::uint64_t last = std::uint64_t{options.address} + (size + 3) / 4 * 4 - 1;
    if (last > 0xFFFFFFFF || !peer.holds(static_cast<std::uint32_t>(last))) {
        fail(options.image + " (" + std::to_string(size) + " bytes from " + hex(options.address) +
             ") does not fit the loader's flash, which has no byte at " + hex(last) + "; nothing erased");
    }
}

// The loader starts the firmware only when its entry word is programmed;
// over an erased one it would stop for good, so it is not asked.
void start_firmware(flashloader::LoaderPeer& peer) {
    if (peer.checksum(flashloader::firmware_start, flashloader::firmware_start + 4) == erased_word_sum) {
        fail("not started: the firmware's entry word at " + hex(flashloader::firmware_start) +
             " is erased, so the loader would stop; it waits for commands");
    }
    peer.run();
    std::fprintf(stderr, "flash_update: the loader started the firmware at %s\n",
                 hex(flashloader::firmware_start).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (programs::asks_for_help(argc, argv)) {
        std::fputs(usage, stdout);
        return 0;
    }
    const Options options = parse_options(argc, argv);
    const std::vector<std::uint8_t> image = read_image(options.image);
    const bool standard_streams = options.terminal == "-";
    const int input = standard_streams ? STDIN_FILENO : open_terminal(options.terminal);
    const int output = standard_streams ? STDOUT_FILENO : input;
    try {
        flashloader::LoaderPeer peer(input, output);
        peer.connect();
        std::fprintf(stderr, "flash_update: loader version %u\n", static_cast<unsigned>(peer.version()));
        check_fit(peer, options, image.size());
        peer.update(options.address, image);
        std::fprintf(stderr, "flash_update: %zu bytes programmed at %s and checked\n", image.size(),
                     hex(options.address).c_str());
        if (options.run) {
            start_firmware(peer);
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
    return 0;
}
