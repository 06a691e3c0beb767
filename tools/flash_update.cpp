// flash_update: sends a firmware image to the flash update loader and
// checks it: erase, program packet by packet, compare the loader's sum
// with the image's, and start the firmware if asked.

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

namespace {

constexpr const char* usage = R"(Usage: flash_update [--address ADDRESS] [--run] TERMINAL IMAGE
Sends IMAGE to the flash update loader on TERMINAL: a serial line, the
pseudo-terminal that 'flashloader --channel pty' names, or - for standard
input and output (as under socat). The firmware region is erased, the image
programmed from ADDRESS (default 0xF8020000) and its checksum compared.
  --run    start the firmware afterwards.
Exit status: 0 done, 1 failed (the message says why).
)";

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

Options parse_options(int argc, char** argv) {
    Options options;
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else if (argument == "--run") {
            options.run = true;
        } else if (argument == "--address" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long address = std::strtoul(argv[++i], &end, 0);
            if (*end != '\0' || address > 0xFFFFFFFF) {
                fail(std::string("not an address: ") + argv[i]);
            }
            options.address = static_cast<std::uint32_t>(address);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        std::fputs(usage, stderr);
        std::exit(1);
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
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    const std::vector<std::uint8_t> image = read_image(options.image);
    const bool standard_streams = options.terminal == "-";
    const int input = standard_streams ? STDIN_FILENO : open_terminal(options.terminal);
    const int output = standard_streams ? STDOUT_FILENO : input;
    try {
        flashloader::LoaderPeer peer(input, output);
        peer.connect();
        std::fprintf(stderr, "flash_update: loader version %u\n", static_cast<unsigned>(peer.version()));
        peer.update(options.address, image);
        std::fprintf(stderr, "flash_update: %zu bytes programmed at 0x%08X and checked\n", image.size(),
                     static_cast<unsigned>(options.address));
        if (options.run) {
            peer.run();
            std::fprintf(stderr, "flash_update: firmware started\n");
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
    return 0;
}
