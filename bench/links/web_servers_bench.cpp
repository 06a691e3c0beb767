// The web servers against Python's http.server serving the same bytes in
// the same run: downloads of ovs.jar (the built-in volume) and of a large
// file of the RAM volume with curl, and display pictures per second over
// raw sockets. Each iteration times the firmware and the reference alike;
// the counters give both rates and their ratio (firmware / reference).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/files/built_in_volume.h"
#include "links/file_store/file_volume.h"
#include "tests/system/firmware_runner.h"
#include "tests/support/temporary_folder.h"

namespace {

using net::testing::TcpClient;
using Clock = std::chrono::steady_clock;

// Both servers answer this many downloads in each iteration, and the MB/s figures multiply the
// file size by it, so changing it keeps the rates comparable.
constexpr int kDownloadsPerRun = 20;
constexpr std::size_t kRamFileBytes = 170'000;
// The fewest bytes, 2247 in all, that the firmware's answer must bring to count as whole; 2110 is
// also the size of the file written for the reference.
constexpr std::size_t kPictureAnswer = 137 + 2110;

// Looks the name up entry by entry in the volume's directory and copies the bytes out; a name that
// is not found gives an empty string.
std::string builtInFile(const std::string& name) {
    const std::span<const std::uint8_t> image = romdata::BuiltInVolumeImage();
    for (std::size_t entry = 0; entry < links::kDirectoryEntries; ++entry) {
        const links::FileDirectoryEntry found = links::FileDirectoryEntry::Read(&image[entry * links::kDirectoryEntryBytes]);
        if (name == found.name) {
            // Offsets in the directory count from kDataOffset: an entry with offset 100 and size
            // 50 yields the image bytes from kDataOffset + 100 up to, but not including,
            // kDataOffset + 150.
            return {image.begin() + static_cast<std::ptrdiff_t>(links::kDataOffset + found.offset),
                    image.begin() + static_cast<std::ptrdiff_t>(links::kDataOffset + found.offset + found.size)};
        }
    }
    return {};
}

// Python's http.server on a loopback port, serving a folder.
class ReferenceServer {
public:
    // The port is chosen before the fork, so the child can put it on its command line and the
    // parent can hand it out through port().
    explicit ReferenceServer(const std::filesystem::path& folder) : port_(net::testing::freeHostPort()) {
        pid_ = ::fork();
        // In the child, output goes to /dev/null to keep the server's request log out of the
        // benchmark table. A successful execl does not return, so the _exit is reached only when
        // Python could not be started.
        if (pid_ == 0) {
            ::freopen("/dev/null", "w", stderr);
            ::freopen("/dev/null", "w", stdout);
            ::execl("/usr/bin/python3", "python3", "-m", "http.server", std::to_string(port_).c_str(), "--bind",
                    "127.0.0.1", "--directory", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        TcpClient probe;
        probe.connect(port_);
    }
    ~ReferenceServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_;
    pid_t pid_ = -1;
};

// Seconds that curl takes to download the path kDownloadsPerRun times.
double curlSeconds(std::uint16_t port, const std::string& path) {
    // One curl process fetches all the URLs, so its start-up cost is spread over 20 downloads.
    // Each URL needs its own -o, or its body would go to standard output.
    std::string command = "curl -s";
    for (int i = 0; i < kDownloadsPerRun; ++i) {
        command += " -o /dev/null http://127.0.0.1:" + std::to_string(port) + path;
    }
    const Clock::time_point start = Clock::now();
    // The time includes starting the shell and curl, alike for both servers. The -1 is what
    // sideBySide recognises as a failed download.
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for one request over a raw connection, read until the server
// closes it; -1 when fewer than `bytes` came.
double pictureSeconds(std::uint16_t port, const std::string& path, std::size_t bytes) {
    const Clock::time_point start = Clock::now();
    // Connecting after the clock has started makes the connection set-up part of the picture's
    // time.
    TcpClient client(port);
    // HTTP/1.0 without a keep-alive header lets the server's close mark the end of the answer, so
    // no length header has to be parsed.
    client.send("GET " + path + " HTTP/1.0\r\n\r\n");
    client.closedByPeer();
    const bool whole = client.readFor(0).size() >= bytes;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return whole ? seconds : -1;
}

// Both times must cover the same units, which then cancel in the ratio: 3.4 MB in 2 s against 1 s
// gives 1.7 and 3.4 MB/s, a ratio of 0.5.
void report(benchmark::State& state, double firmwareSeconds, double referenceSeconds, double units,
            const char* unit) {
    state.counters[std::string("firmware ") + unit] = units / firmwareSeconds;
    state.counters[std::string("reference ") + unit] = units / referenceSeconds;
    state.counters["ratio"] = referenceSeconds / firmwareSeconds;
}

// Boots the firmware with the reference beside it; `measure` answers the
// firmware's and the reference's seconds of one iteration.
template <typename Prepare, typename Measure>
void sideBySide(benchmark::State& state, const Prepare& prepare, const Measure& measure, double unitsPerIteration,
                const char* unit) {
    // Declared first and so destroyed last, after the firmware and the reference that serves from
    // it.
    const test_support::TemporaryFolder folder("web_servers_bench");
    programs::testing::FirmwareRunner firmware("web_servers_bench");
    firmware.run([&] {
        firmware.awaitReceiverRunning();
        // The files are put in place once the receiver runs, because preparing may need its SCPI
        // connection, and before any timing begins.
        prepare(firmware, folder.path());
        const ReferenceServer reference(folder.path());
        double firmwareTotal = 0;
        double referenceTotal = 0;
        for (auto _ : state) {
            const auto [mine, theirs] = measure(firmware, reference);
            if (mine < 0 || theirs < 0) {
                // SkipWithError does not leave the loop by itself, hence the break.
                state.SkipWithError("a download failed");
                break;
            }
            firmwareTotal += mine;
            referenceTotal += theirs;
            // Only the firmware's time becomes the benchmark's own time; the reference shows up in
            // the counters alone.
            state.SetIterationTime(mine);
        }
        report(state, firmwareTotal, referenceTotal, unitsPerIteration * static_cast<double>(state.iterations()), unit);
    });
}

// The temporary stream closes at the end of the statement, so the file is flushed before a server
// is asked for it.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The firmware already holds this file in its built-in volume, so only the reference needs a copy
// in the folder.
void DownloadOvsJar(benchmark::State& state) {
    const std::string archive = builtInFile("ovs.jar");
    sideBySide(
        state, [&](auto&, const std::filesystem::path& folder) { writeFile(folder / "ovs.jar", archive); },
        [](auto& firmware, const ReferenceServer& reference) {
            // Braces evaluate their elements from left to right, so the firmware's downloads
            // finish before the reference's begin and the two do not compete.
            return std::pair{curlSeconds(firmware.webHostPort(), "/ovs.jar"), curlSeconds(reference.port(), "/ovs.jar")};
        },
        static_cast<double>(archive.size() * kDownloadsPerRun) / 1e6, "MB/s");
}
BENCHMARK(DownloadOvsJar)->UseManualTime()->Unit(benchmark::kMillisecond);

void DownloadRamFile(benchmark::State& state) {
    std::string content(kRamFileBytes, '\0');
    // The cast keeps the low byte, so the pattern repeats every 256 bytes: index 20 gives 260,
    // stored as 4.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13);
    sideBySide(
        state,
        [&](auto& firmware, const std::filesystem::path& folder) {
            TcpClient scpi;
            firmware.connectScpi(scpi);
            // The #6 announces a six-digit length, here 170000, so kRamFileBytes must stay between
            // 100000 and 999999. The length lets the data contain newline bytes, which this
            // pattern does.
            scpi.send("MMEM:DATA 'big.bin',#6" + std::to_string(content.size()) + content + ";:SYST:ERR?\n");
            // The error query gives the command a reply to wait for before the setup goes on; its
            // text is not examined.
            scpi.readLine(20000);
            writeFile(folder / "big.bin", content);
        },
        [](auto& firmware, const ReferenceServer& reference) {
            return std::pair{curlSeconds(firmware.webHostPort(), "/big.bin"), curlSeconds(reference.port(), "/big.bin")};
        },
        static_cast<double>(kRamFileBytes * kDownloadsPerRun) / 1e6, "MB/s");
}
BENCHMARK(DownloadRamFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference serves a picture of the same size from a file.
void DisplayPictures(benchmark::State& state) {
    // Only the size of the reference's file matters here, so it is filled with one repeated
    // letter.
    sideBySide(
        state, [](auto&, const std::filesystem::path& folder) { writeFile(folder / "Test.bmp", std::string(2110, 'p')); },
        [](auto& firmware, const ReferenceServer& reference) {
            return std::pair{pictureSeconds(firmware.pictureHostPort(), "/Test.bmp", kPictureAnswer),
                             pictureSeconds(reference.port(), "/Test.bmp", 2110)};
        },
        1.0, "pictures/s");
}
BENCHMARK(DisplayPictures)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
