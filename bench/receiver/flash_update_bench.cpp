// Bytes programmed per second through the whole loader protocol: a host
// peer sends program packets over a pseudo-terminal to the loader, which
// programs the simulated flash chips. The loader works in its own thread,
// so rates are taken over wall-clock time.

#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "flashloader/host_peer.h"
#include "flashloader/loader.h"
#include "flashloader/loader_board.h"
#include "platform/bootmon/host_services.h"

namespace {

const board::NorChipType& chips() { return *board::find_nor_chip(0x22DA); }

constexpr std::uint32_t firmware_end = 0xF8200000;

// The loader running in its own thread, with a host peer at the far end of
// its pseudo-terminal.
class LoaderOverPty {
public:
    LoaderOverPty()
        : memory_(board::NorFlashBank::bank_size(chips()), 0xFF), board_(chips(), memory_) {
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&host_, &device_, nullptr, &raw, nullptr) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        channel_.emplace(device_, device_);
        services_ = bootmon::host_service_vector(*channel_, "/dev/null");
        thread_ = std::thread([this] {
            try {
                flashloader::loader_main(services_, board_.bus());
            } catch (const bootmon::ChannelClosed&) {
            }
        });
        peer_.emplace(host_);
        peer_->connect();
    }

    flashloader::LoaderPeer& peer() { return *peer_; }

    ~LoaderOverPty() {
        ::close(host_);
        thread_.join();
        ::close(device_);
    }

private:
    std::vector<std::uint8_t> memory_;
    flashloader::LoaderBoard board_;
    int host_ = -1;
    int device_ = -1;
    std::optional<bootmon::ByteChannel> channel_;
    bootmon::ServiceVector services_;
    std::thread thread_;
    std::optional<flashloader::LoaderPeer> peer_;
};

std::vector<std::uint8_t> image_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    return bytes;
}

// Full program packets of 63 words; the flash is erased again, outside the
// timing, whenever the firmware region is full.
void BM_ProgramPackets(benchmark::State& state) {
    LoaderOverPty loader;
    const auto packet = image_bytes(flashloader::LoaderPeer::max_program_bytes);
    loader.peer().erase();
    std::uint32_t address = flashloader::firmware_start;
    for (auto _ : state) {
        if (address + packet.size() > firmware_end) {
            state.PauseTiming();
            loader.peer().erase();
            address = flashloader::firmware_start;
            state.ResumeTiming();
        }
        loader.peer().program(address, packet);
        address += static_cast<std::uint32_t>(packet.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packet.size()));
}
BENCHMARK(BM_ProgramPackets)->UseRealTime();

// A whole update of an image of the given size: erase, program, checksum.
void BM_WholeUpdate(benchmark::State& state) {
    LoaderOverPty loader;
    const auto image = image_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        loader.peer().update(flashloader::firmware_start, image);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WholeUpdate)->Arg(256 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
