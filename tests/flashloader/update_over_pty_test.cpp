// A host peer updates the firmware through the whole loader: the boot
// monitor's byte channel on a pseudo-terminal, the flash chips in a file.

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "flashloader/host_peer.h"
#include "flashloader/loader.h"
#include "flashloader/loader_board.h"
#include "flashloader/pictures.h"
#include "platform/board/memory/host_file_memory.h"
#include "platform/bootmon/host_services.h"
#include "platform/bootmon/picture_output.h"
#include "tests/support/temporary_folder.h"

namespace {

using flashloader::firmware_start;
using Bytes = std::vector<std::uint8_t>;

// The file's size and the board both come from this one type, so they agree.
const board::NorChipType& chips() { return *board::find_nor_chip(0x22DA); }

Bytes read_file(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty result.
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One run of the loader, from start until the host link closes.
class LoaderRun {
public:
    // The board works on the memory's bytes, so memory_ has to be declared and built before
    // board_. The value 0xFF fills a new file; an existing one keeps its content, on which a
    // second run over the same file relies.
    LoaderRun(const std::filesystem::path& flash_file, const std::filesystem::path& picture_file)
        : memory_(flash_file, board::NorFlashBank::bank_size(chips()), 0xFF), board_(chips(), memory_.bytes()) {
        // Raw mode passes every byte unchanged. A terminal in its usual mode would echo input,
        // translate line ends and act on control characters, which would spoil binary data.
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&host_, &device_, nullptr, &raw, nullptr) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        // The channel can be made only once openpty has given a descriptor, hence the optional.
        // The same descriptor serves for reading and writing.
        channel_.emplace(device_, device_);
        services_ = bootmon::host_service_vector(*channel_, picture_file);
    }

    // The order matters: closing the host end makes a loader that is still waiting for bytes leave
    // with ChannelClosed, so the join can return. The device end is closed last because the thread
    // uses it until then.
    ~LoaderRun() {
        ::close(host_);
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(device_);
    }

    std::span<std::uint8_t> flash() { return memory_.bytes(); }
    int host() const { return host_; }

    void start() {
        thread_ = std::thread([this] {
            try {
                // A closed link is a normal way to end and leaves end_ empty. Uncaught, the
                // exception would leave the thread function and terminate the whole test program.
                end_ = flashloader::loader_main(services_, board_.bus());
            } catch (const bootmon::ChannelClosed&) {
            }
        });
    }

    // The join orders the thread's write to end_ before this read, so no lock is needed. Call it
    // once after start(), when the loader is due to end by itself; the destructor then finds
    // nothing left to join.
    std::optional<flashloader::LoaderEnd> wait_for_end() {
        thread_.join();
        return end_;
    }

private:
    board::HostFileMemory memory_;
    flashloader::LoaderBoard board_;
    int host_ = -1;
    int device_ = -1;
    std::optional<bootmon::ByteChannel> channel_;
    bootmon::ServiceVector services_;
    std::thread thread_;
    std::optional<flashloader::LoaderEnd> end_;
};

class UpdateOverPty : public testing::Test {
protected:

    Bytes image_of(std::size_t size) {
        // The fixed seed gives the same bytes in every run, so a failure can be repeated.
        std::mt19937 random(1234);
        Bytes image(size);
        for (std::uint8_t& byte : image) {
            byte = static_cast<std::uint8_t>(random());
        }
        return image;
    }

    test_support::TemporaryFolder folder{"flashloader_pty"};
    const std::filesystem::path flash_file = folder / "board.flash";
    const std::filesystem::path picture_file = folder / "display.pbm";
};

TEST_F(UpdateOverPty, AHostPeerProgramsAnImageOfSeveralSectorsChecksItAndStartsIt) {
    const Bytes image = image_of(300 * 1024 + 6);  // three bus sectors and a bit, not whole words
    const Bytes boot_monitor(0x20000, 0x5A);
    {
        LoaderRun run(flash_file, picture_file);
        // Written straight into the flash memory before the loader's thread exists, so nothing
        // else touches it meanwhile.
        std::copy(boot_monitor.begin(), boot_monitor.end(), run.flash().begin());
        run.start();
        flashloader::LoaderPeer peer(run.host());
        peer.connect();
        EXPECT_EQ(peer.version(), flashloader::loader_version);
        peer.update(firmware_start, image);
        peer.run();
        EXPECT_EQ(run.wait_for_end(), flashloader::LoaderEnd::firmware_started);
    }

    const Bytes flash = read_file(flash_file);
    ASSERT_EQ(flash.size(), board::NorFlashBank::bank_size(chips()));
    EXPECT_TRUE(std::equal(boot_monitor.begin(), boot_monitor.end(), flash.begin()));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin() + 0x20000));
    // The image takes 307206 bytes from 0x20000, so everything from offset 0x6B006 to the end must
    // still be erased.
    EXPECT_TRUE(std::all_of(flash.begin() + 0x20000 + static_cast<std::ptrdiff_t>(image.size()), flash.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));

    bootmon::write_pbm_file(folder / "expected.pbm", flashloader::updating_picture());
    EXPECT_EQ(read_file(picture_file), read_file(folder / "expected.pbm"));
}

TEST_F(UpdateOverPty, AProgrammedImageSurvivesUntilTheNextRun) {
    const Bytes image = image_of(4096);
    {
        LoaderRun run(flash_file, picture_file);
        run.start();
        flashloader::LoaderPeer peer(run.host());
        peer.connect();
        // No run request follows: leaving the block closes the link, which ends this loader and
        // releases the file for the next one.
        peer.update(firmware_start, image);
    }
    LoaderRun again(flash_file, picture_file);
    again.start();
    flashloader::LoaderPeer peer(again.host());
    peer.connect();
    // The sum of 4096 bytes can reach 1044480, so the cast keeps its low 16 bits for the
    // comparison. The end address passed below is the first one after the image.
    const auto sum = static_cast<std::uint16_t>(std::accumulate(image.begin(), image.end(), 0U));
    EXPECT_EQ(peer.checksum(firmware_start, firmware_start + 4096), sum);
    peer.run();
    EXPECT_EQ(again.wait_for_end(), flashloader::LoaderEnd::firmware_started);
}

TEST_F(UpdateOverPty, ThePeerReportsALoaderThatHasStopped) {
    LoaderRun run(flash_file, picture_file);
    run.start();
    // The short time keeps the test quick, since its last call has to give up on an answer that
    // never comes.
    flashloader::LoaderPeer peer(run.host(), std::chrono::milliseconds(200));
    peer.connect();
    peer.run();  // over an erased firmware: 'A', then nothing more
    EXPECT_EQ(run.wait_for_end(), flashloader::LoaderEnd::stopped);
    // The loader's thread has ended but the device end is still open, so the request goes
    // unanswered instead of meeting a closed link.
    EXPECT_THROW(peer.version(), flashloader::PeerError);
}

}  // namespace
